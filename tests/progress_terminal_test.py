#!/usr/bin/env python3
"""The progress of -u as a user sees it: standard error on a pseudo-terminal
of 40 columns, standard output in a pipe.

Usage: progress_terminal_test.py KOVRA

With -u and neither -v nor -v-, one line is drawn on the terminal and
redrawn in place ("\\r", the text, erase to the end of the line), never
wider than the terminal, at most about ten times a second, and erased when
the scan ends: no newline reaches the terminal, and the report on standard
output is the bytes of a run with -v-, at one thread and at four; so with
-j, without -u.  -v still
writes a line per file; a message during the scan comes on a line of its
own, after the progress line is erased.
"""

import fcntl
import os
import pty
import re
import select
import struct
import subprocess
import sys
import tempfile
import termios
import time

COLUMNS = 40
ERASE = b"\r\x1b[K"
DRAW = re.compile(rb"\r([^\r\n]+)\x1b\[K")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what)


def run(args, folder, threads):
    """Runs kovra with standard error on a terminal; gives the status,
    standard output, what the terminal got and the seconds taken."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, COLUMNS, 0, 0))
    # No newline translation: the bytes as kovra writes them.
    attrs = termios.tcgetattr(slave)
    attrs[1] &= ~termios.OPOST
    termios.tcsetattr(slave, termios.TCSANOW, attrs)
    env = dict(os.environ, KOVRA_THREADS=str(threads), LC_ALL="C")
    env.pop("KOVRA_MESSAGES", None)
    start = time.monotonic()
    child = subprocess.Popen(args, cwd=folder, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=slave, env=env)
    os.close(slave)
    out, err = b"", b""
    streams = {child.stdout.fileno(): "out", master: "err"}
    while streams:
        ready, _, _ = select.select(list(streams), [], [], 60)
        if not ready:
            child.kill()
            failures.append("no answer within a minute: %s" % args)
            break
        for fd in ready:
            try:
                data = os.read(fd, 65536)
            except OSError:  # the terminal's last side closed
                data = b""
            if not data:
                del streams[fd]
            elif streams[fd] == "out":
                out += data
            else:
                err += data
    status = child.wait()
    os.close(master)
    return status, out, err, time.monotonic() - start


def main():
    kovra = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as folder:
        os.mkdir(os.path.join(folder, "src"))
        names = []
        for i in range(3000):
            name = "src/file_with_a_long_name_%04d.c" % i
            with open(os.path.join(folder, name), "w") as f:
                f.write("int main(void) { return %d; }\n" % i * 20)
            names.append(name)
        with open(os.path.join(folder, "list"), "w") as f:
            f.write("\n".join(names) + "\n")
        words = ["-u", "-g", "main", "return"]

        for threads in (1, 4):
            _, quiet, nothing, _ = run([kovra, "-v-"] + words + ["--", "@list"], folder, threads)
            check(nothing == b"", "-v- writes nothing on the terminal")
            status, out, err, seconds = run([kovra] + words + ["--", "@list"], folder, threads)
            where = " (%d threads)" % threads
            check(status == 0, "status 0" + where)
            check(out == quiet, "the report is that of -v-" + where)
            draws = DRAW.findall(err)
            check(len(draws) >= 1, "the line is drawn" + where)
            check(all(len(d) < COLUMNS for d in draws), "the line fits the terminal" + where)
            check(all(re.match(rb"\d+/3000  \d+\.\d MB  ", d) for d in draws),
                  "files done of named, megabytes read" + where)
            check(err.endswith(ERASE), "the line is erased at the end" + where)
            check(b"\n" not in err, "no newline on the terminal" + where)
            check(len(draws) <= 2 + 10 * seconds,
                  "%d drawings in %.2f s%s" % (len(draws), seconds, where))

        # -j without -u: its progress is the one line of -u, on the
        # terminal, and standard output holds the records alone.
        _, quiet, _, _ = run([kovra, "-j", "-v-", "main", "--", "@list"], folder, 4)
        status, out, err, _ = run([kovra, "-j", "main", "--", "@list"], folder, 4)
        check(status == 0 and out == quiet, "-j: the records of -v-")
        check(len(DRAW.findall(err)) >= 1 and err.endswith(ERASE) and b"\n" not in err,
              "-j: the line of -u on the terminal")

        # Names that hold terminal commands: C1 controls in UTF-8 (CSI,
        # OSC 52, which writes the clipboard, and ST), the same bytes raw,
        # ESC and BEL: the line shows each as "?", and the terminal gets
        # no byte of them.
        hostile = [(b"a\xc2\x9b2J.c", b"a?2J.c"),
                   (b"\xc2\x9d52;c;eA==\xc2\x9c.c", b"?52;c;eA==?.c"),
                   (b"\x9b2J\x9d52;c;eA==\x9c.c", b"?2J?52;c;eA==?.c"),
                   (b"\x1b]52;c;eA==\x07.c", b"?]52;c;eA==?.c")]
        for raw, shown in hostile:
            with open(os.path.join(folder.encode(), b"src", raw), "w") as f:
                f.write("int main;\n")
            for threads in (1, 4):
                where = " (%r, %d threads)" % (raw, threads)
                status, _, err, _ = run([kovra, "-u", "main", "--", b"src/" + raw, names[0]],
                                        folder, threads)
                draws = DRAW.findall(err)
                check(status == 0 and len(draws) >= 1, "the line is drawn" + where)
                check(len(draws) >= 1 and draws[0].endswith(b"src/" + shown),
                      "the name shows with ? for its controls" + where)
                drawn = b"".join(draws)
                check(all(0x20 <= b < 0x7F for b in drawn),
                      "no control and no byte above ASCII reaches the terminal" + where)

        _, _, lines, _ = run([kovra, "-u", "-v", "main", "--", "src/file_with_a_long_name_0000.c"],
                             folder, 1)
        check(lines == b"[src/file_with_a_long_name_0000.c]\n", "-v asks for a line per file")

        status, _, err, _ = run([kovra, "-u", "main", "--", names[0], "missing.c"], folder, 1)
        check(status == 2, "a missing file is an error")
        check(re.fullmatch(rb"\r[^\r\n]+\x1b\[K\r\x1b\[K[^\r\n]*missing\.c[^\r\n]*\n", err)
              is not None,
              "the message comes after the line is erased: %r" % err)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
