#!/usr/bin/env python3
"""The README's vim recipe, typed into vim on a pseudo-terminal: kovra as
the program of :grep, a grepformat that reads the column, then :cc 3, and
the cursor must stand on the word of kovra's third line: the file, the
line and the column.  The file of that place begins with a UTF-8
byte-order mark and ends its line in CR LF, which vim takes out of the
buffer as -u takes them out of the columns.

Usage: vim_grep_terminal_test.py KOVRA
Exits 77 (skipped) where there is no vim.
"""

import fcntl
import os
import pty
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time

SKIPPED = 77
TIMEOUT = 60  # seconds, however loaded the machine is


def main():
    vim = shutil.which("vim")
    if vim is None:
        print("SKIPPED: no vim")
        return SKIPPED
    kovra = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "a.c"), "wb") as f:
            f.write(b"int main(void)\n{\n    return init();\n}\n")
        with open(os.path.join(folder, "b.c"), "wb") as f:
            f.write(b"\xef\xbb\xbfstatic int init(void) { return main(); }\r\n")
        args = ["main", "init", "--", "b.c", "a.c"]
        lines = subprocess.run([kovra, "-u", "-g"] + args, cwd=folder, capture_output=True,
                               check=True).stdout.decode().splitlines()
        name, line, column, word = lines[2].split(":")
        if (name, line, column, word) != ("b.c", "1", "32", "main"):
            print("FAILED: kovra's third place is", lines[2])
            return 1
        where = run_vim(vim, kovra, folder, " ".join(args))
        if where is None:
            print("FAILED: vim wrote no answer within %d s" % TIMEOUT)
            return 1
        want = ":".join([name, line, column, word])
        if where != want:
            print("FAILED: the cursor stands at %s, not at %s" % (where, want))
            return 1
    return 0


def run_vim(vim, kovra, folder, grep_args):
    """Types the recipe into vim; gives "file:line:column:word" of the
    cursor after :cc 3, or None."""
    answer = os.path.join(folder, "where")
    pid, terminal = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.environ["TERM"] = "xterm"
        os.execv(vim, [vim, "-N", "-u", "NONE", "-i", "NONE", "-n"])
    fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
    try:
        read_for(terminal, 1.0)
        grepprg = kovra.replace(" ", "\\ ") + "\\ -u\\ -g\\ $*"
        for keys in (":set grepprg=%s\r" % grepprg, ":set grepformat=%f:%l:%c:%m\r"):
            os.write(terminal, keys.encode())
            read_for(terminal, 0.5)
        # The shell's output, and vim's prompt after it.
        os.write(terminal, (":grep %s\r" % grep_args).encode())
        read_until(terminal, b"ENTER", TIMEOUT)
        os.write(terminal, b"\r")
        read_for(terminal, 0.5)
        os.write(terminal, b":cc 3\r")
        read_for(terminal, 0.5)
        os.write(terminal, (":call writefile([expand('%%') . ':' . line('.') . ':' . col('.')"
                            " . ':' . expand('<cword>')], '%s')\r" % answer).encode())
        deadline = time.monotonic() + TIMEOUT
        while not os.path.exists(answer) and time.monotonic() < deadline:
            read_for(terminal, 0.2)
        os.write(terminal, b":qa!\r")
        read_for(terminal, 0.5)
    finally:
        try:
            os.kill(pid, 9)
        except ProcessLookupError:
            pass
        os.waitpid(pid, 0)
        os.close(terminal)
    if not os.path.exists(answer):
        return None
    with open(answer) as f:
        return f.read().strip()


def read_for(fd, seconds):
    """Reads what the terminal shows for that long, so that vim never
    waits on a full terminal."""
    end = time.monotonic() + seconds
    seen = b""
    while (left := end - time.monotonic()) > 0:
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            try:
                seen += os.read(fd, 65536)
            except OSError:
                break
    return seen


def read_until(fd, mark, seconds):
    end = time.monotonic() + seconds
    seen = b""
    while mark not in seen and time.monotonic() < end:
        seen += read_for(fd, 0.1)
    return seen


if __name__ == "__main__":
    sys.exit(main())
