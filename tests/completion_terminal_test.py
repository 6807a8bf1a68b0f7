#!/usr/bin/env python3
"""The bash completion as a user meets it: keys typed into an interactive
bash on a pseudo-terminal, and the command line that readline makes of them.

Usage: completion_terminal_test.py COMPLETION_SCRIPT SETUP

SETUP says how the completion gets into the shell, which starts with
--norc --noprofile and reads nothing else:
  plain     bash alone (hostcomplete on: "@" cuts words), the script sourced;
  user-dir  the bash-completion package, which loads the script from
            ~/.local/share/bash-completion/completions on the first <Tab>;
  prefix    the package, loading it from a prefix in XDG_DATA_DIRS.
Exits 77 (skipped) when the package is not installed for the last two.

Each case types a line and <Tab> (or M-*, which inserts every completion, so
the set shows on the line too), then a key bound with "bind -x" prints the
line between two marker bytes and clears it.  Nothing waits for a fixed
time: every step reads until its marker comes.
"""

import os
import pty
import re
import select
import shutil
import signal
import sys
import tempfile
import time

PACKAGE = "/usr/share/bash-completion/bash_completion"
SKIPPED = 77
TIMEOUT = 60  # seconds for one answer, however loaded the machine is

PROMPT = "kovra-test$ "
TAB = "\t"
ALL = "\x1b*"  # M-*: insert-completions
LINE_START, RIGHT = "\x01", "\x06"  # C-a, C-f
SHOW_LINE = "\x18\x0c"  # C-x C-l, bound below
LINE_MARK = re.compile(rb"\x1e(.*?)\x1f", re.S)

# (keys typed after "kovra ", the line readline makes of them).  The files
# are those that make_fixture creates; ~ is the shell's HOME.
CASES = [
    # Options, before "--": every letter, the layouts, glued values.
    (f"-{ALL}", "-- --help --version -0 -\\? -a -a- -c -e -f -f- -g -i -i- -j -j- -k -k- -l -m -m- -n -o -q -r -s -t -u -v -v- -w -w- "
                "-x -x0 -x1 -x2 -x3 -x4 "),
    (f"-?{TAB}", "-\\? "),
    (f"-q{TAB}", "-q "),
    (f"-n{TAB}", "-n "),
    (f"-m{ALL}", "-m -m- "),
    (f"-v-{TAB}", "-v- "),
    (f"-x{ALL}", "-x -x0 -x1 -x2 -x3 -x4 "),
    (f"-x3{TAB}", "-x3 "),
    (f"-x7{TAB}", "-x7"),
    (f"-X{ALL}", "-X -X0 -X1 -X2 -X3 -X4 "),
    (f"-r{TAB}", "-r "),
    (f"-r*.c,*.h{TAB}", "-r*.c,*.h"),
    (f"-g{TAB}", "-g "),
    (f"-j{ALL}", "-j -j- "),
    (f"-U{TAB}", "-U "),
    (f"-0{TAB}", "-0 "),
    (f"--he{TAB}", "--help "),
    (f"--v{TAB}", "--version "),
    (f"--{ALL}", "-- --help --version "),
    (f"+{TAB}", "++ "),
    (f"-z{TAB}", "-z"),
    (f"foo m{TAB}", "foo m"),
    # -o and the report's file name glued to it.
    (f"-om{ALL}", "-omain.c -omy\\ file.c "),
    (f"-omy{TAB}", "-omy\\ file.c "),
    (f"-tmy{TAB}", "-tmy\\ file.c "),
    (f"-Osr{TAB}", "-Osrc/"),
    (f"-osrc/{TAB}", "-osrc/x.c "),
    (f"-o~/fx/ma{TAB}", "-o{home}/fx/main.c "),
    (f"-ssrc/{TAB}", "-ssrc/x.c "),
    (f"foo -- -om{TAB}", "foo -- -om"),
    # Response files, before and after "--".
    (f"@wo{TAB}", "@words.rsp "),
    (f"@{ALL}", "@+plus @-dash @a:b.c @main.c @my\\ file.c @src/ @words.rsp @x@y.c "),
    (f"@s{TAB}", "@src/"),
    (f"@src/{TAB}", "@src/x.c "),
    (f"@my{TAB}", "@my\\ file.c "),
    (f"@'my {TAB}", "@'my file.c' "),
    (f"@~/fx/wo{TAB}", "@{home}/fx/words.rsp "),
    (f"foo -- @wo{TAB}", "foo -- @words.rsp "),
    (f"foo -- a.c @x{TAB}", "foo -- a.c @x@y.c "),
    (f"foo @m{ALL}", "foo @main.c @my\\ file.c "),
    # File names after "--", folders for -r, "++" back to words.
    (f"foo -- m{ALL}", "foo -- main.c my\\ file.c "),
    (f"foo -- my{TAB}", "foo -- my\\ file.c "),
    (f"foo -- my\\ f{TAB}", "foo -- my\\ file.c "),
    (f'foo -- "my f{TAB}', 'foo -- "my file.c" '),
    (f"-r foo -- s{TAB}", "-r foo -- src/"),
    (f"foo -- src/{TAB}", "foo -- src/x.c "),
    (f"foo -- -{TAB}", "foo -- -dash "),
    (f"foo -- -x{TAB}", "foo -- -x"),
    (f"foo -- x{TAB}", "foo -- x@y.c "),
    (f"foo -- x@{TAB}", "foo -- x@y.c "),
    (f"foo -- a{TAB}", "foo -- a:b.c "),
    (f"foo -- a:{TAB}", "foo -- a:b.c "),
    (f"foo -- ~/fx/wo{TAB}", "foo -- ~/fx/words.rsp "),
    (f"foo -- +{ALL}", "foo -- ++ +plus "),
    (f"foo -- a.c ++ -v{ALL}", "foo -- a.c ++ -v -v- "),
    (f"foo -- a.c ++ bar m{TAB}", "foo -- a.c ++ bar m"),
    (f"foo -- a.c ++ bar -- ma{TAB}", "foo -- a.c ++ bar -- main.c "),
    (f"foo -- a.c -- ma{TAB}", "foo -- a.c -- main.c "),
    # The cursor inside the line: what stands after it is left alone.
    ("@wo -- a.c" + LINE_START + RIGHT * len("kovra @wo") + TAB, "@words.rsp -- a.c"),
    ("-omy -- a.c" + LINE_START + RIGHT * len("kovra -omy") + TAB, "-omy\\ file.c -- a.c"),
]

# A quiet readline that never asks or pages, and the key that shows the line.
INPUTRC = """\
set bell-style none
set completion-query-items -1
set page-completions off
set enable-bracketed-paste off
set colored-stats off
set completion-ignore-case off
set show-all-if-ambiguous off
"""
SETUP = [
    r"""_show_line() { printf '\036%s\037\n' "$READLINE_LINE"; READLINE_LINE=; READLINE_POINT=0; }""",
    r"""bind -x '"\C-x\C-l": _show_line'""",
]


def make_fixture(folder):
    os.makedirs(os.path.join(folder, "src"))
    for name in ["words.rsp", "main.c", "my file.c", "a:b.c", "x@y.c", "-dash", "+plus",
                 "src/x.c"]:
        open(os.path.join(folder, name), "w").close()


class Terminal:
    """An interactive bash on a pseudo-terminal of its own."""

    def __init__(self, env):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                os.execvpe("bash", ["bash", "--norc", "--noprofile", "-i"], env)
            finally:
                os._exit(127)
        self.output = b""
        self.read_until(re.compile(re.escape(PROMPT.encode())))

    def type(self, keys):
        os.write(self.fd, keys.encode())

    def read_until(self, pattern):
        """Reads until pattern shows in the output; returns its match and
        drops the output up to its end."""
        deadline = time.monotonic() + TIMEOUT
        while True:
            match = pattern.search(self.output)
            if match:
                self.output = self.output[match.end():]
                return match
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                raise TimeoutError(f"no answer in {TIMEOUT} s; the terminal shows "
                                   f"{self.output[-400:]!r}")
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:  # the shell has ended
                chunk = b""
            if not chunk:
                raise EOFError(f"the shell ended; it wrote {self.output[-400:]!r}")
            self.output += chunk

    def line_after(self, keys):
        self.type(keys + SHOW_LINE)
        return self.read_until(LINE_MARK).group(1).decode(errors="replace")

    def query(self, text):
        """Runs printf on the shell's expansion of text; returns it."""
        self.type(f"printf '\\036%s\\037\\n' \"{text}\"\n")
        return self.read_until(LINE_MARK).group(1).decode(errors="replace")

    def command(self, text):
        """Runs a command line and waits until it is done."""
        self.type(text + "; printf '\\036%s\\037\\n' done\n")
        self.read_until(re.compile(rb"\x1edone\x1f"))

    def close(self):
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def main():
    script, setup = os.path.abspath(sys.argv[1]), sys.argv[2]
    if setup != "plain" and not os.path.isfile(PACKAGE):
        print(f"SKIPPED: {PACKAGE} is missing (install Debian's bash-completion)")
        return SKIPPED
    if not shutil.which("bash"):
        print("SKIPPED: no bash on the PATH")
        return SKIPPED

    home = tempfile.mkdtemp(prefix="kovra-completion-")
    try:
        return run_cases(script, setup, home)
    finally:
        shutil.rmtree(home)


def run_cases(script, setup, home):
    started = time.monotonic()
    make_fixture(os.path.join(home, "fx"))
    with open(os.path.join(home, "inputrc"), "w") as f:
        f.write(INPUTRC)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "TERM": "xterm",
           "LC_ALL": "C", "INPUTRC": os.path.join(home, "inputrc"), "PS1": PROMPT,
           "HISTFILE": ""}

    load = f"source '{script}'"
    if setup != "plain":
        if setup == "user-dir":
            completions = os.path.join(home, ".local/share/bash-completion/completions")
        else:
            env["XDG_DATA_DIRS"] = os.path.join(home, "prefix/share") + ":/usr/share"
            completions = os.path.join(home, "prefix/share/bash-completion/completions")
        os.makedirs(completions)
        shutil.copy(script, os.path.join(completions, "kovra"))
        load = f"source '{PACKAGE}'"

    terminal = Terminal(env)
    try:
        for line in SETUP + [load, "cd ~/fx"]:
            terminal.command(line)
        compspec = "$(complete -p kovra 2>/dev/null || echo none)"
        loaded = "complete -F _kovra kovra"
        if setup == "plain":
            # "@" cuts words for readline: the case the completion must handle.
            before = [(compspec, loaded), ("$(shopt -q hostcomplete && echo on)", "on")]
        else:
            before = [(compspec, "none")]  # the package loads it on the first <Tab>
        failures = check_shell(terminal, setup, before)
        failures += check_keys(terminal, setup, home)
        failures += check_shell(terminal, setup, [(compspec, loaded)])
    finally:
        terminal.close()
    total = len(CASES) + len(before) + 1
    print(f"{total} checks in {time.monotonic() - started:.2f} s")
    print(f"completion-{setup}: {total - failures} passed, {failures} failed")
    return 1 if failures else 0


def check_shell(terminal, setup, checks):
    """Compares what the shell expands each text to; returns the failures."""
    failures = 0
    for text, want in checks:
        got = terminal.query(text)
        if got != want:
            failures += 1
            print(f"FAIL ({setup}): {text}: got {got!r}, want {want!r}")
    return failures


def check_keys(terminal, setup, home):
    """Types every case; returns the failures."""
    failures = 0
    for keys, want in CASES:
        keys, want = "kovra " + keys, "kovra " + want.replace("{home}", home)
        got = terminal.line_after(keys)
        if got != want:
            failures += 1
            print(f"FAIL ({setup}): typed {keys!r}\n   got  {got!r}\n   want {want!r}")
    return failures

if __name__ == "__main__":
    sys.exit(main())
