#!/usr/bin/env python3
"""The walk of kovra -k -r held against git itself (git ls-files --cached
--others --exclude-standard), at 1, 2, 4, 8 and 15 threads:

  rows     fixed cases where kovra once answered otherwise than git: config
           files (include.path, includeIf, an empty core.excludesFile, a
           relative one run from outside the work tree, "~/"), the
           byte-order mark and a NUL in each kind of rules file, named
           classes, "**" glued to a name, a linked work tree whose
           commondir is a newline, and the warning of -u for a .gitignore
           that cannot be read.
  random   seeded random trees, each with random .gitignore files, an
           info/exclude and an excludes file, some files tracked, walked
           from the top and from folders inside (named, and as the
           current folder).  The seed is printed on a failure; give it as
           the third argument to run that tree again.

Usage: git_walk_diff_test.py KOVRA CASE [SEED [ROUNDS]].  Exit status 77
where there is no git.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
THREADS = (1, 2, 4, 8, 15)


class Failure(Exception):
    pass


class World:
    """A home folder, config folders and a work tree, all in one temporary folder."""

    def __init__(self, kovra):
        self.kovra = kovra
        self.root = tempfile.mkdtemp(prefix="kovra-gitwalk-")
        self.home = os.path.join(self.root, "home")
        self.xdg = os.path.join(self.root, "xdg")
        self.repo = os.path.join(self.root, "repo")
        os.makedirs(os.path.join(self.xdg, "git"))
        os.makedirs(self.home)
        self.env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=self.xdg,
                        GIT_CONFIG_NOSYSTEM="1", KOVRA_CONFIG="", LC_ALL="C")
        for name in ("GIT_DIR", "GIT_WORK_TREE", "GIT_CONFIG_GLOBAL", "GIT_INDEX_FILE",
                     "GIT_CONFIG_COUNT", "GIT_CONFIG_SYSTEM"):
            self.env.pop(name, None)
        self.git("init", "-q", self.repo, cwd=self.root)

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def git(self, *args, cwd=None, literal=False):
        env = dict(self.env, GIT_LITERAL_PATHSPECS="1") if literal else self.env
        return subprocess.run(["git"] + list(args), cwd=cwd or self.repo, env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True).stdout

    def write(self, path, data):
        path = os.path.join(self.repo, path) if not os.path.isabs(path) else path
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    def listed(self, cwd, folder="."):
        """What git lists: the files under folder, relative to cwd, but the
        symbolic links, which the walk never takes."""
        out = subprocess.run(["git", "ls-files", "-z", "--cached", "--others",
                              "--exclude-standard", "--", folder], cwd=cwd,
                             env=dict(self.env, GIT_LITERAL_PATHSPECS="1"),
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             check=True).stdout
        return sorted(set(n for n in out.split(b"\0")
                          if n and not os.path.islink(os.path.join(cwd.encode(), n))))

    def walked(self, cwd, folder=".", extra=(), want_stderr=False):
        """What kovra -k -r walks under folder, the same at every thread count
        (an empty walk ends in status 1, as grep's)."""
        first = None
        for threads in THREADS:
            try:
                run = subprocess.run([self.kovra, "-u", "-v-", "-k"] + list(extra) +
                                     ["-r", "-x3", "w", "--", folder], cwd=cwd,
                                     env=dict(self.env, KOVRA_THREADS=str(threads)),
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
            except subprocess.TimeoutExpired:
                raise Failure("the walk of %s at %d threads hangs" % (folder, threads))
            got = (run.returncode, run.stdout, run.stderr)
            if first is None:
                first = got
            elif got != first:
                raise Failure("%d threads walk %s otherwise than one:\n%r\n%r"
                              % (threads, folder, first, got))
        status, out, err = first
        # Status 1 under -u: no file held the word.
        if status not in (0, 1):
            raise Failure("kovra ended with status %d: %r" % (status, err))
        names = []
        # Layout 3: each file's name on a line, its places after a tab.
        for name in out.split(b"\n"):
            if name and not name.startswith(b"\t"):
                names.append(name[2:] if name.startswith(b"./") else name)
        return (sorted(names), err) if want_stderr else sorted(names)

    def compare(self, what, cwd=None, folder="."):
        cwd = cwd or self.repo
        want = self.listed(cwd, folder)
        # "./" keeps a folder named "--" or "++" a name.
        got = self.walked(cwd, folder if folder == "." else "./" + folder)
        if folder != "." and not folder.endswith("/"):
            folder += "/"
        if want != got:
            missing = sorted(set(want) - set(got))
            extra = sorted(set(got) - set(want))
            raise Failure("%s: git lists and kovra does not: %r; kovra walks and git does not "
                          "list: %r" % (what, missing, extra))


def rows(kovra):
    """The fixed cases, each in a world of its own."""
    cases = []

    def case(fn):
        cases.append(fn)
        return fn

    def files(w, *names):
        for n in names:
            w.write(n, b"w\n")

    @case
    def bom_and_nul_in_every_rules_file(w):
        files(w, "a.o", "b.log", "c.tmp", "d.c", "e.x", "sub/f.o")
        w.write(".gitignore", b"\xef\xbb\xbf*.o\n")
        w.write(".git/info/exclude", b"\xef\xbb\xbf*.log\n")
        w.write(os.path.join(w.xdg, "git/ignore"), b"\xef\xbb\xbf*.tmp\n*.x\0junk\n")
        w.compare("a byte-order mark and a NUL")

    @case
    def named_classes_and_glued_stars(w):
        files(w, "5x", "Qy", "qy", "a-b", "ab/c", "ax/y/b", "b", "bq/r", ".ab", ".x/y/ab", "xab")
        w.write(".gitignore", b"[[:digit:]]x\n[[:upper:]]y\n/a**/b\n/.**/ab\n/b**/**\n")
        w.compare("named classes and ** glued to a name")

    @case
    def patterns_that_once_took_hours(w):
        # Each walk must end in milliseconds; walked() gives up after 120 s.
        deep = "/".join(["a"] * 100)
        files(w, "a" * 200, "a" * 199 + "b", deep + "/c", deep + "/b")
        w.write(".gitignore", b"*a*a*a*a*a*a*a*a*b\n**/a/**/a/**/a/**/a/**/b\n")
        w.compare("patterns on which a backtracking matcher runs for hours")
        # git itself does not end on this one: the answer is known.
        files(w, "long/" + "a" * 200, "long/" + "a" * 100)
        w.write("long/.gitignore", b"*a" * 500000 + b"\n" + b"*a" * 200 + b"\n")
        got = w.walked(w.repo, "long")
        if got != [b"long/.gitignore", b"long/" + b"a" * 100]:
            raise Failure("a million-byte line of *a: %r" % [g[:20] for g in got])

    @case
    def escaped_trailing_blanks(w):
        files(w, "e\\", "e\\ ", "f ", "f", "g\\ ")
        w.write(".gitignore", b"e\\\\ \nf\\ \ng\\\\\\ \n")
        w.compare("escaped blanks at a line's end")

    @case
    def include_path_sets_the_excludes_file(w):
        files(w, "a.c", "b.c", "c.c")
        w.write(os.path.join(w.home, ".gitconfig"), b"[include]\n\tpath = inc/one.cfg\n")
        w.write(os.path.join(w.home, "inc/one.cfg"),
                b"[core]\n\texcludesFile = ~/one.ignore\n")
        w.write(os.path.join(w.home, "one.ignore"), b"a.c\n")
        w.compare("include.path in ~/.gitconfig")
        w.write(".git/config", open(os.path.join(w.repo, ".git/config"), "rb").read() +
                b"[include]\n\tpath = local.cfg\n")
        w.write(".git/local.cfg", b"[core]\n\texcludesFile = ../b.ignore\n")
        w.write("b.ignore", b"b.c\n")
        w.compare("include.path in the repository's config, a relative excludes file")

    @case
    def include_if_gitdir_and_onbranch(w):
        files(w, "a.c", "b.c", "c.c")
        w.write(os.path.join(w.home, "inc.cfg"), b"[core]\n\texcludesFile = ~/x.ignore\n")
        w.write(os.path.join(w.home, "x.ignore"), b"a.c\n")
        for condition in (b"gitdir:repo/", b"gitdir:" + w.repo.encode() + b"/.git",
                          b"gitdir/i:REPO/", b"gitdir:nowhere/", b"gitdir:./repo/",
                          b"onbranch:tr*", b"onbranch:none"):
            w.write(os.path.join(w.home, ".gitconfig"),
                    b'[includeIf "' + condition + b'"]\n\tpath = inc.cfg\n')
            w.git("symbolic-ref", "HEAD", "refs/heads/trunk")
            w.compare("includeIf %s" % condition.decode())

    @case
    def empty_excludes_file_turns_the_users_off(w):
        files(w, "a.c", "b.c")
        w.write(os.path.join(w.home, ".gitconfig"), b"[core]\n\texcludesFile = ~/g.ignore\n")
        w.write(os.path.join(w.home, "g.ignore"), b"a.c\n")
        w.write(os.path.join(w.xdg, "git/ignore"), b"b.c\n")
        w.compare("core.excludesFile of ~/.gitconfig")
        w.git("config", "core.excludesFile", "")
        w.compare("an empty core.excludesFile in the repository's config")

    @case
    def system_config_and_git_config_nosystem(w):
        files(w, "a.c", "b.c")
        w.write(os.path.join(w.root, "system.cfg"),
                b"[core]\n\texcludesFile = " + w.root.encode() + b"/system.ignore\n")
        w.write(os.path.join(w.root, "system.ignore"), b"a.c\n")
        w.write(os.path.join(w.xdg, "git/ignore"), b"b.c\n")
        w.env["GIT_CONFIG_SYSTEM"] = os.path.join(w.root, "system.cfg")
        for nosystem in ("1", "0", "false", "yes", ""):
            w.env["GIT_CONFIG_NOSYSTEM"] = nosystem
            w.compare("the system's config, GIT_CONFIG_NOSYSTEM=%s" % nosystem)
        w.env["GIT_CONFIG_GLOBAL"] = os.path.join(w.root, "system.cfg")
        w.compare("GIT_CONFIG_GLOBAL")

    @case
    def worktree_config_and_git_c_settings(w):
        files(w, "a.c", "b.c", "c.c")
        w.write(os.path.join(w.root, "wt.ignore"), b"a.c\n")
        w.write(os.path.join(w.root, "env.ignore"), b"b.c\n")
        w.write(".git/config.worktree",
                b"[core]\n\texcludesFile = " + w.root.encode() + b"/wt.ignore\n")
        w.compare("a config.worktree without extensions.worktreeConfig")
        w.git("config", "extensions.worktreeConfig", "true")
        w.compare("a config.worktree under extensions.worktreeConfig")
        w.env.update(GIT_CONFIG_COUNT="2", GIT_CONFIG_KEY_0="user.name", GIT_CONFIG_VALUE_0="x",
                     GIT_CONFIG_KEY_1="Core.ExcludesFile",
                     GIT_CONFIG_VALUE_1=os.path.join(w.root, "env.ignore"))
        w.compare("core.excludesFile of GIT_CONFIG_KEY_1")

    @case
    def relative_excludes_file_from_outside(w):
        files(w, "a.c", "b.c", "sub/c.c")
        w.write("top.ignore", b"a.c\n")
        w.write(os.path.join(w.root, "top.ignore"), b"b.c\n")
        w.git("config", "core.excludesFile", "top.ignore")
        want = [b"repo/" + n for n in w.listed(w.repo)]
        got = w.walked(w.root, "repo")
        if want != got:
            raise Failure("a relative core.excludesFile run from outside: %r, git %r"
                          % (got, want))
        w.compare("the same from a folder inside", cwd=os.path.join(w.repo, "sub"))

    @case
    def linked_work_tree_and_a_newline_commondir(w):
        files(w, "a.c")
        w.git("add", "a.c")
        w.git("-c", "user.name=t", "-c", "user.email=t@t", "commit", "-q", "-m", "a")
        linked = os.path.join(w.root, "linked")
        w.git("worktree", "add", "-q", linked)
        w.write(os.path.join(linked, "b.o"), b"w\n")
        w.write(os.path.join(linked, "c.c"), b"w\n")
        w.write(".git/info/exclude", b"*.o\n")
        w.compare("a linked work tree", cwd=linked)
        gitdir = open(os.path.join(linked, ".git"), "rb").read().split(b" ", 1)[1].strip()
        w.write(os.path.join(gitdir.decode(), "commondir"), b"\n")
        got = w.walked(linked)
        if got != [b"a.c", b"b.o", b"c.c"]:
            raise Failure("a commondir of a newline: %r" % got)

    @case
    def unreadable_gitignore_warns_under_u(w):
        files(w, "a.c", "b.c", "sub/c.c")
        w.write("target", b"b.c\n")
        os.symlink("../target", os.path.join(w.repo, "sub/.gitignore"))
        w.compare("a .gitignore that is a link")
        names, err = w.walked(w.repo, ".", want_stderr=True)
        want_err = b"kovra: warning: ./sub/.gitignore: Too many levels of symbolic links\n"
        if err != want_err:
            raise Failure("the warning for a .gitignore that is a link: %r" % err)
        run = subprocess.run([w.kovra, "-v-", "-k", "-r", "w", "--", "."], cwd=w.repo,
                             env=w.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if b"symbolic" in run.stdout + run.stderr or run.returncode != 0:
            raise Failure("without -u the walk says nothing: %r" % (run.stdout + run.stderr,))

    @case
    def gitignore_without_permission_warns_as_git(w):
        # Root reads every file: as another user, where that can be had.
        if os.geteuid() != 0 or shutil.which("setpriv") is None:
            return
        files(w, "a.c", "sub/b.c")
        w.write("sub/.gitignore", b"b.c\n")
        os.chmod(os.path.join(w.repo, "sub/.gitignore"), 0)
        for folder, _, names in os.walk(w.root):
            os.chmod(folder, 0o755)
        user = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
        git = subprocess.run(user + ["git", "-c", "safe.directory=*", "ls-files", "--others",
                                     "--exclude-standard"], cwd=w.repo, env=w.env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if git.returncode != 0 or b"sub/b.c" not in git.stdout.split(b"\n"):
            return  # no such user here
        for threads in THREADS:
            run = subprocess.run(user + [w.kovra, "-u", "-v-", "-k", "-r", "-x3", "w", "--", "."],
                                 cwd=w.repo, env=dict(w.env, KOVRA_THREADS=str(threads)),
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            warning = b"kovra: warning: ./sub/.gitignore: Permission denied\n"
            if not run.stderr.startswith(warning) or b"./sub/b.c\n" not in run.stdout:
                raise Failure("a .gitignore without permission at %d threads: %r %r"
                              % (threads, run.stdout, run.stderr))

    failed = 0
    for fn in cases:
        w = World(kovra)
        try:
            fn(w)
        except Failure as f:
            print("FAILED: %s: %s" % (fn.__name__, f))
            failed += 1
        finally:
            w.close()
    return failed


# The random trees: names and patterns from small alphabets, so that the
# patterns often match.
NAME_BYTES = "ab.-_ #![]x1A\\"
PIECES = ["a", "b", "x", ".", "*", "**", "?", "[ab]", "[!a]", "[[:alpha:]]", "[[:digit:]]",
          "[[:upper:]]", "[a-c]", "[]a]", "[a-]", "\\*", "\\#", "\\", "#", "!", " ", "\\ ",
          "-", "a**", "**b", "/", "**/", "/**"]


def random_name(rng):
    while True:
        n = "".join(rng.choice(NAME_BYTES) for _ in range(rng.randint(1, 4)))
        if n not in (".", "..", ".git"):
            return n


def random_pattern(rng, names, paths=()):
    shape = rng.random()
    if shape < 0.2 and paths:
        # A path of the tree below the list's folder, parts made wildcards.
        parts = rng.choice(paths).split("/")
        for i in range(len(parts)):
            if rng.random() < 0.3:
                parts[i] = rng.choice(["*", "**", "?" * len(parts[i]), parts[i][:1] + "*"])
        p = "/".join(parts)
    elif shape < 0.5 and names:
        # A name of the tree with a part made a wildcard.
        p = rng.choice(names)
        if rng.random() < 0.5:
            i = rng.randrange(len(p))
            p = p[:i] + rng.choice(["*", "?", "[ab.]", "**"]) + p[i + 1:]
    else:
        p = "".join(rng.choice(PIECES) for _ in range(rng.randint(1, 4)))
    if rng.random() < 0.3:
        p = rng.choice(["/", "**/", "*/", "a/"]) + p
    if rng.random() < 0.2:
        p += "/"
    if rng.random() < 0.2:
        p = "!" + p
    if rng.random() < 0.1:
        p += "  "
    return p


def random_tree(w, rng):
    folders = [""]
    paths = []
    for _ in range(rng.randint(5, 30)):
        parent = rng.choice(folders)
        name = random_name(rng)
        path = parent + name
        taken = paths + [f[:-1] for f in folders if f]
        if any(p == path or p.startswith(path + "/") or path.startswith(p + "/") for p in taken):
            continue
        if rng.random() < 0.35 and path.count("/") < 3:
            folders.append(path + "/")
            os.makedirs(os.path.join(w.repo, path))
        else:
            paths.append(path)
            w.write(path, b"w\n")
    names = [p.rsplit("/", 1)[-1] for p in paths] + [f[:-1].rsplit("/", 1)[-1]
                                                     for f in folders if f]
    for folder in folders:
        if rng.random() < 0.6:
            below = [p[len(folder):] for p in paths + [f[:-1] for f in folders]
                     if p.startswith(folder) and len(p) > len(folder)]
            lines = [random_pattern(rng, names, below) for _ in range(rng.randint(1, 6))]
            end = b"\r\n" if rng.random() < 0.2 else b"\n"
            w.write(folder + ".gitignore", end.join(l.encode() for l in lines) + end)
    if rng.random() < 0.5:
        w.write(".git/info/exclude", (random_pattern(rng, names) + "\n").encode())
    if rng.random() < 0.5:
        w.write(os.path.join(w.xdg, "git/ignore"), (random_pattern(rng, names) + "\n").encode())
    # Some of the files git lists, tracked.
    untracked = w.listed(w.repo)
    tracked = [n for n in untracked if rng.random() < 0.3 and not n.endswith(b".gitignore")]
    if tracked:
        w.git("add", "--", *[t.decode() for t in tracked], literal=True)
    return [f[:-1] for f in folders if f]


def random_rounds(kovra, seed, rounds):
    failed = 0
    for r in range(rounds):
        tree_seed = seed + r
        rng = random.Random(tree_seed)
        w = World(kovra)
        try:
            folders = random_tree(w, rng)
            w.compare("the top")
            for folder in rng.sample(folders, min(3, len(folders))):
                # git lists nothing under a folder it ignores, where kovra
                # walks a folder named whatever the rules say.
                ignored = subprocess.run(["git", "check-ignore", "-q", "--", folder + "/x"],
                                         cwd=w.repo, env=w.env).returncode == 0
                if ignored:
                    continue
                w.compare("the folder %s named" % folder, folder=folder)
                w.compare("the folder %s as the current one" % folder,
                          cwd=os.path.join(w.repo, folder))
        except Failure as f:
            print("FAILED (seed %d): %s" % (tree_seed, f))
            failed += 1
        finally:
            w.close()
    return failed


def main():
    if shutil.which("git") is None:
        print("SKIPPED: no git")
        return SKIP
    kovra = os.path.abspath(sys.argv[1])
    what = sys.argv[2]
    if what == "rows":
        failed = rows(kovra)
    else:
        seed = int(sys.argv[3]) if len(sys.argv) > 3 else 29000
        rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 60
        failed = random_rounds(kovra, seed, rounds)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
