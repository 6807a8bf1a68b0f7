#!/usr/bin/env python3
"""Runs the examples of README.md and of the manual page, kovra.1, and
compares what they show with what a run gives.

    examples_test.py KOVRA SOURCE_DIR

An example block is a code block of the README (indented or fenced) or an
.EX block of the manual page.  In a block, a line "$ COMMAND" is a command
followed by the output it shows, up to the next "$" line; the test runs
it and compares that output with the run's standard output and standard
error together, as a terminal shows them, every CR dropped (the pages show
the output through tr -d '\\r').  "$ cat FILE" of a file the example has
not made shows the file the example starts from: the test writes it.  A
block without "$" lines is a list of commands: each must end with status
0 and write nothing on standard error.  Lines that are no shell command
(vim's ":set", Emacs' "(setq", the cmake builds, a browser opened) are
passed over, and so are lines of output shown without a prompt; so are
the manual page's blocks outside EXAMPLES that show no output.

Every block runs in a fresh folder of its own holding the example files
(examples/, hello.c and util.c beside it, the same under src/, a file
list, a word list, a tags file of Universal Ctags when there is a ctags)
with HOME there and no config file but the one an example writes.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

KOVRA, SOURCE = sys.argv[1], sys.argv[2]

# Lines of a block that are not run: editor commands, the builds and the
# install, which the CI runs as the README gives them, and what opens a
# browser.
NOT_SHELL = re.compile(r"^(:|\(setq|cmake |export |source |vim )|xdg-open")


def readme_blocks(text):
    """The README's code blocks, each a list of lines."""
    blocks, lines = [], text.split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("```"):
            j = i + 1
            while j < len(lines) and not lines[j].startswith("```"):
                j += 1
            blocks.append(lines[i + 1:j])
            i = j + 1
            continue
        # An indented block begins after an empty line (not inside a list).
        if line.startswith("    ") and i > 0 and lines[i - 1] == "":
            j = i
            block = []
            while j < len(lines) and (lines[j].startswith("    ") or lines[j] == ""):
                block.append(lines[j][4:])
                j += 1
            while block and block[-1] == "":
                block.pop()
            blocks.append(block)
            i = j
            continue
        i += 1
    return blocks


GROFF_NAMED = {"aq": "'", "dq": '"', "ss": "\u00df", ":o": "\u00f6", ":u": "\u00fc",
               "'e": "\u00e9", "rs": "\\"}


def from_groff(line):
    def named(m):
        name = m.group(1) or m.group(2)
        if name.startswith("u") and len(name) == 5:
            return chr(int(name[1:], 16))
        return GROFF_NAMED[name]

    simple = {"-": "-", "&": "", "e": "\\", "t": "\t"}
    return re.sub(r"\\(?:\((..)|\[([^\]]+)\]|([-&et]))",
                  lambda m: simple[m.group(3)] if m.group(3) else named(m), line)


def manual_blocks(text):
    """The .EX blocks of the manual page: (in EXAMPLES, lines)."""
    blocks, section, block = [], "", None
    for line in text.split("\n"):
        if line.startswith(".SH "):
            section = line[4:].strip('"')
        elif line == ".EX":
            block = []
        elif line == ".EE":
            blocks.append((section == "EXAMPLES", block))
            block = None
        elif block is not None and not line.startswith("."):
            block.append(from_groff(line))
    return blocks


def make_folder(path):
    examples = os.path.join(SOURCE, "examples")
    shutil.copytree(examples, os.path.join(path, "examples"),
                    ignore=shutil.ignore_patterns("*.___"))
    os.makedirs(os.path.join(path, "src", "sub"))
    for name in ("hello.c", "util.c"):
        shutil.copy(os.path.join(examples, name), path)
        shutil.copy(os.path.join(examples, name), os.path.join(path, "src"))
    with open(os.path.join(path, "src", "sub", "init.c"), "w") as f:
        f.write("void init(void) { }\n")
    shutil.copy(os.path.join(examples, "hello.c"), os.path.join(path, "my file.c"))
    with open(os.path.join(path, "list"), "w") as f:
        f.write("src/hello.c\nsrc/sub/init.c\nsrc/util.c\n")
    with open(os.path.join(path, "words"), "w") as f:
        f.write("greet\nmain\nnever_called\n")
    with open(os.path.join(path, "functions"), "w") as f:
        f.write("greet twice unused\n")
    os.makedirs(os.path.join(path, "home"))
    os.makedirs(os.path.join(path, "build"))
    os.symlink(KOVRA, os.path.join(path, "build", "kovra"))
    bin_dir = os.path.join(path, ".bin")
    os.makedirs(bin_dir)
    os.symlink(KOVRA, os.path.join(bin_dir, "kovra"))
    quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
    if shutil.which("git"):
        subprocess.run(["git", "init", "-q", "."], cwd=path, check=True, **quiet)
        subprocess.run(["git", "add", "src"], cwd=path, check=True, **quiet)
    if shutil.which("ctags"):
        # The tags of the two example files, as -t reads them.
        subprocess.run(["ctags", "hello.c", "util.c"], cwd=path, check=True, **quiet)
    return bin_dir


def make_rich_tags(path):
    """A tags file as Universal Ctags writes it for a tree like git's: C
    functions beside Markdown headings and diff hunks, whose names look
    like options, "--" and response files."""
    quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
    examples = os.path.join(SOURCE, "examples")
    tagged = os.path.join(path, ".tagged")
    os.makedirs(tagged)
    shutil.copy(os.path.join(SOURCE, "README.md"), tagged)
    for name in ("hello.c", "util.c"):
        shutil.copy(os.path.join(examples, name), tagged)
    with open(os.path.join(tagged, "odd.md"), "w") as f:
        f.write("# --\n\ntext\n\n## -x3 and @list\n\n## ; not a comment\n")
    with open(os.path.join(tagged, "new.diff"), "w") as f:
        f.write("diff --git a/new.c b/new.c\n--- /dev/null\n+++ b/new.c\n"
                "@@ -0,0 +1,2 @@\n+int main(void)\n+{ return 0; }\n")
    subprocess.run(["ctags", "-R", "-f", os.path.join(path, "tags"), "."], cwd=tagged,
                   check=True, **quiet)


def environment(path, bin_dir):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("KOVRA_") and k not in ("XDG_CONFIG_HOME", "LANGUAGE")}
    env.update(HOME=os.path.join(path, "home"), PATH=bin_dir + os.pathsep + env["PATH"],
               LC_ALL="C.UTF-8", LANG="C.UTF-8")
    env.pop("LC_MESSAGES", None)
    return env


def is_command(line, env):
    """Whether a line of a block without prompts is a command (its first
    word, after any NAME=VALUE, a program), not output shown after one."""
    words = [w for w in line.split() if not re.match(r"^[A-Za-z_]+=", w)]
    return bool(words) and (words[0] == "build/kovra" or
                            shutil.which(words[0], path=env["PATH"]) is not None)


def run(command, path, env):
    return subprocess.run(["bash", "-o", "pipefail", "-c", command], cwd=path, env=env,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=60)


def run_block(where, lines, failures):
    with tempfile.TemporaryDirectory() as path:
        bin_dir = make_folder(path)
        env = environment(path, bin_dir)
        prompted = any(line.startswith("$ ") for line in lines)
        if any("cut -f1 tags" in line for line in lines) and shutil.which("ctags"):
            make_rich_tags(path)
        if not prompted:
            # A line that ends in a pipe or a backslash goes on in the next.
            commands = []
            for line in lines:
                if commands and re.search(r"(\||\\|&&)$", commands[-1]):
                    commands[-1] = commands[-1].rstrip("\\") + " " + line.strip()
                else:
                    commands.append(line.strip())
            for command in commands:
                if not command or NOT_SHELL.search(command) or not is_command(command, env):
                    continue
                if "tags" in command.split() and not os.path.exists(os.path.join(path, "tags")):
                    print("SKIPPED (no ctags): " + command)
                    continue
                r = run(command, path, env)
                if r.returncode != 0 or r.stderr:
                    failures.append("%s: %s\n  status %d, standard error:\n%s" % (
                        where, command, r.returncode, r.stderr.decode(errors="replace")))
            return
        i = 0
        while i < len(lines):
            if not lines[i].startswith("$ "):
                i += 1
                continue
            command = lines[i][2:]
            j = i + 1
            while j < len(lines) and not lines[j].startswith("$ "):
                j += 1
            shown = "".join(line + "\n" for line in lines[i + 1:j])
            i = j
            words = command.split()
            if len(words) == 2 and words[0] == "cat":
                target = os.path.expanduser(words[1].replace("~", env["HOME"], 1))
                if not os.path.exists(os.path.join(path, target)):
                    os.makedirs(os.path.dirname(os.path.join(path, target)), exist_ok=True)
                    with open(os.path.join(path, target), "w") as f:
                        f.write(shown)
                    continue
            # A comment after the command is the shell's.
            r = subprocess.run(["bash", "-o", "pipefail", "-c", command + " 2>&1"], cwd=path,
                               env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, timeout=60)
            got = r.stdout.decode(errors="replace").replace("\r", "")
            if got != shown:
                failures.append("%s: %s\n  shown:\n%s  a run gives:\n%s" % (
                    where, command, shown, got))


def main():
    failures = []
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        for n, block in enumerate(readme_blocks(f.read())):
            run_block("README.md, block %d" % (n + 1), block, failures)
    with open(os.path.join(SOURCE, "kovra.1"), encoding="utf-8") as f:
        for n, (in_examples, block) in enumerate(manual_blocks(f.read())):
            shows_output = any(line.startswith("$ ") for line in block) and any(
                line and not line.startswith("$ ") for line in block)
            if in_examples or shows_output:
                run_block("kovra.1, block %d" % (n + 1), block, failures)
    for failure in failures:
        print(failure)
    print("%d example(s) differ from a run" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
