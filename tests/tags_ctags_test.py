#!/usr/bin/env python3
"""-t against Universal Ctags on real trees.

  tags_ctags_test.py KOVRA SOURCE_DIR

On this repository's own sources (a copy), and on /usr/include when it is
there: every definition ctags lists (--fields=+n, its line: field) whose
name is a word on its line is marked at that line by -g, and nothing else
is; the tags without line: fields (the patterns alone) mark the same
places but where the line the pattern holds stands earlier in the file too
(vim's jump takes the first); and the dead code of -l with -t is exactly
the functions whose plain count (-c, without -t) is their number of
definitions.  The README's recipe runs as written in a C tree.  Skipped
(77) where ctags is not Universal Ctags.
"""

import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile

WORD = re.compile(rb"[A-Za-z_][A-Za-z0-9_]*\Z")
ANON = re.compile(rb"__anon[0-9a-f]+\Z")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def run(args, cwd=None):
    env = dict(os.environ, KOVRA_CONFIG="")
    r = subprocess.run(args, cwd=cwd, capture_output=True, env=env)
    return r


def read_tags(path):
    """(name, file, line or None, pattern) for every tag line."""
    tags = []
    with open(path, "rb") as f:
        for line in f:
            if line.startswith(b"!_TAG_"):
                continue
            fields = line.rstrip(b"\n").split(b"\t")
            name, file = fields[0], fields[1]
            numbers = [x[5:] for x in fields[3:] if x.startswith(b"line:")]
            tags.append((name, file, int(numbers[0]) if numbers else None))
    return tags


def editor_places(output):
    """The places of -g lines: (file, line, word, marked)."""
    places = []
    for line in output.splitlines():
        file, number, _, word = line.rsplit(b":", 3)
        if file.startswith(b"./"):
            file = file[2:]
        places.append((file, int(number), word.rstrip(b"*"), word.endswith(b"*")))
    return places


def marks_against_line_fields(kovra, tags_file, inputs, walk, what):
    """Marks at exactly the lines the line: fields give."""
    r = run([kovra, "-u", "-t" + tags_file, "-g", walk, "--"] + inputs)
    check(r.returncode in (0, 2), "%s: kovra -g ran (%d): %r" % (what, r.returncode, r.stderr[-300:]))
    places = editor_places(r.stdout)
    at = {(f, n, w) for f, n, w, _ in places}
    marked = {(f, n, w) for f, n, w, m in places if m}
    wanted = set()
    for name, file, number in read_tags(tags_file):
        if number is None or not WORD.match(name) or ANON.match(name):
            continue
        if (file, number, name) in at:
            wanted.add((file, number, name))
    # Of the files read (the walk follows no link, as ctags does).
    read = {f for f, _, _, _ in places}
    tagged = [t for t in read_tags(tags_file)
              if WORD.match(t[0]) and not ANON.match(t[0]) and t[1] in read]
    check(len(wanted) > 0.9 * len({(f, n, w) for w, f, n in tagged}),
          "%s: nearly every tag's name is a word on its line (%d of %d)"
          % (what, len(wanted), len(tagged)))
    check(marked == wanted, "%s: marked where the line: fields say (%d missing, %d more): %r %r"
          % (what, len(wanted - marked), len(marked - wanted),
             sorted(wanted - marked)[:5], sorted(marked - wanted)[:5]))
    return marked


def patterns_mark_the_same(kovra, tags_file, inputs, walk, marked_by_lines, what):
    """Without line: fields the patterns mark the same lines, but for a
    line whose text stands earlier in the file (the pattern names that)."""
    r = run([kovra, "-u", "-t" + tags_file, "-g", walk, "--"] + inputs)
    marked = {(f, n, w) for f, n, w, m in editor_places(r.stdout) if m}
    lines_of = {}

    def lines(file):
        if file not in lines_of:
            with open(file, "rb") as f:
                lines_of[file] = f.read().split(b"\n")
        return lines_of[file]

    for file, number, word in marked_by_lines - marked:
        text = lines(file)[number - 1]
        earlier = text in lines(file)[:number - 1]
        check(earlier, "%s: the pattern of %s marks %s:%d, whose line stands earlier"
              % (what, word, file, number) if earlier else
              "%s: the pattern of %s does not mark %s:%d" % (what, word, file, number))
    for file, number, word in marked - marked_by_lines:
        text = lines(file)[number - 1]
        check(any(lines(f)[n - 1] == text and f == file and w == word and n > number
                  for f, n, w in marked_by_lines - marked),
              "%s: the pattern of %s marks %s:%d for a later line alike" % (what, word, file, number))


def dead_code_is_a_plain_count(kovra, tree, tags, walk, what):
    """-l -t against -c without -t: a function is dead when its places
    are as many as its definitions."""
    r = run([kovra, "-u", "-t" + tags, "-l", walk, "--", "."], cwd=tree)
    dead = set(r.stdout.splitlines())
    places = editor_places(run([kovra, "-u", "-t" + tags, "-g", walk, "--", "."], cwd=tree).stdout)
    definitions = collections.Counter(w for _, _, w, m in places if m)
    names = sorted(definitions)
    with open(os.path.join(tree, "names.rsp"), "wb") as f:
        f.write(b"\n".join(names) + b"\n")
    counts = {}
    for line in run([kovra, "-u", "-c", walk, "@names.rsp", "--", "."], cwd=tree).stdout.splitlines():
        word, n, _ = line.split(b"\t")
        counts[word] = int(n)
    expected = {w for w in names if counts.get(w) == definitions[w]}
    check(len(expected) > 0, "%s: some function is dead code" % what)
    check(dead == expected, "%s: -l -t is the plain count's dead code (%d vs %d): %r %r"
          % (what, len(dead), len(expected), sorted(dead - expected)[:5],
             sorted(expected - dead)[:5]))


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    kovra, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    version = subprocess.run(["ctags", "--version"], capture_output=True) \
        if shutil.which("ctags") else None
    if version is None or b"Universal Ctags" not in version.stdout:
        print("SKIPPED: no Universal Ctags (Debian's universal-ctags)")
        return 77
    with tempfile.TemporaryDirectory() as scratch:
        # This repository's sources, copied: ctags -R at the top, as the
        # README says, and kovra's walk of ".".
        tree = os.path.join(scratch, "tree")
        os.makedirs(tree)
        for folder in ("base", "index", "scan", "report", "driver", "tags", "words", "text",
                       "walk", "files", "parallel", "settings", "site"):
            if os.path.isdir(os.path.join(source, folder)):
                shutil.copytree(os.path.join(source, folder), os.path.join(tree, folder))
        walk = "-r*.cc,*.h"
        subprocess.run(["ctags", "-R", "--fields=+n", "-f", "lines.tags"], cwd=tree, check=True)
        subprocess.run(["ctags", "-R", "-f", "patterns.tags"], cwd=tree, check=True)
        os.chdir(tree)
        marked = marks_against_line_fields(kovra, "lines.tags", ["."], walk, "sources")
        patterns_mark_the_same(kovra, "patterns.tags", ["."], walk, marked, "sources")
        # (Here a folder is named tags: the tags file takes another name.)
        subprocess.run(["ctags", "-R", "--languages=C++", "--kinds-C++=f", "-f", "functions.tags"],
                       cwd=tree, check=True)
        dead_code_is_a_plain_count(kovra, tree, "functions.tags", walk, "sources")

        # The README's recipe, as written, in a small C tree.
        c_tree = os.path.join(scratch, "c")
        os.makedirs(os.path.join(c_tree, "lib"))
        files = {
            "main.c": b'#include "lib/util.h"\nint main(void)\n{\n\treturn twice(used_once());\n}\n',
            "lib/util.h": b"int twice(int x);\nint used_once(void);\n",
            "lib/util.c": b'#include "util.h"\nint twice(int x)\n{\n\treturn 2 * x;\n}\n'
                          b"int used_once(void) { return 1; }\n"
                          b"static int helper(void) { return 0; }\nint unused(void) { return 3; }\n",
        }
        for name, text in files.items():
            with open(os.path.join(c_tree, name), "wb") as f:
                f.write(text)
        recipe = "ctags -R --languages=C --kinds-C=f\nkovra -u -t -l '-r*.[ch]' -- .\n"
        r = subprocess.run(["sh", "-c", recipe.replace("kovra ", kovra + " ")], cwd=c_tree,
                           capture_output=True, env=dict(os.environ, KOVRA_CONFIG=""))
        check(r.stdout == b"helper\nmain\nunused\n" and r.returncode == 0,
              "the README's recipe: %r %r %d" % (r.stdout, r.stderr, r.returncode))
        dead_code_is_a_plain_count(kovra, c_tree, "tags", "-r*.[ch]", "C tree")

        # /usr/include, named as ctags named it.
        if os.path.isdir("/usr/include"):
            include = os.path.join(scratch, "include.tags")
            subprocess.run(["ctags", "-R", "--fields=+n", "-f", include, "/usr/include"],
                           check=True, capture_output=True)
            marks_against_line_fields(kovra, include, ["/usr/include"], "-r", "/usr/include")
    print("%d failed" % len(failures) if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
