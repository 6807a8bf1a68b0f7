#!/usr/bin/env python3
"""The word rules held against tools from outside, each a case of its own:

  fold     kovra -i against grep -i -w in the C locale: on a generated
           corpus and on the C headers of /usr/include, the same places
           (file, line, word folded) as many times each.

Usage: words_oracle_test.py KOVRA CASE.  Exit status 77 when the outside
tool or the files it reads are missing.
"""
import glob
import os
import random
import shutil
import subprocess
import sys
import tempfile
from collections import Counter

SKIP = 77


def kovra_places(kovra, args, files, cwd):
    """(file, line, word) -> count from kovra -u -g, the word as given."""
    out = subprocess.run([kovra, "-u", "-g", "-v-"] + args + ["--"] + files, cwd=cwd,
                         stdout=subprocess.PIPE, check=True).stdout
    places = Counter()
    for line in out.split(b"\n"):
        if line:
            name, number, _column, word = line.rsplit(b":", 3)
            places[(name, int(number), word)] += 1
    return places


def grep_fold_places(words, files, cwd):
    """The same from LC_ALL=C grep -i -w -o, each match folded to the word given."""
    by_fold = {w.lower(): w for w in words}
    cmd = ["grep", "-a", "-H", "-n", "-o", "-i", "-w"]
    for w in words:
        cmd += ["-e", w.decode()]
    out = subprocess.run(cmd + ["--"] + files, cwd=cwd, stdout=subprocess.PIPE,
                         env=dict(os.environ, LC_ALL="C")).stdout
    places = Counter()
    for line in out.split(b"\n"):
        if line:
            name, number, match = line.rsplit(b":", 2)
            places[(name, int(number), by_fold[match.lower()])] += 1
    return places


def generated_corpus(path):
    """Lines of letters in both cases, digits, "_" and separators, high bytes too."""
    rng = random.Random(23)
    pieces = [b"ab", b"Ab", b"AB", b"aB", b"a_b", b"A_B", b"x1", b"X1", b"1ab", b"_", b"__",
              b"Zz", b"zZ", b"q"]
    seps = [b" ", b"\t", b".", b",", b"(", b"\x80", b"\xe9", b"-", b"$", b"@"]
    with open(path, "wb") as f:
        for _ in range(20000):
            parts = []
            for _ in range(rng.randrange(0, 12)):
                parts.append(rng.choice(pieces))
                if rng.randrange(3):
                    parts.append(rng.choice(seps))
            f.write(b"".join(parts) + b"\n")


def compare(name, got, want):
    if got == want:
        print(f"{name}: {sum(want.values())} places agree")
        return True
    for key in sorted(set(got) | set(want))[:20]:
        if got[key] != want[key]:
            print(f"{name}: {key!r} kovra {got[key]}, oracle {want[key]}")
    return False


def fold_case(kovra):
    if shutil.which("grep") is None:
        print("SKIPPED: no grep")
        return SKIP
    ok = True
    with tempfile.TemporaryDirectory() as tmp:
        generated_corpus(os.path.join(tmp, "corpus.txt"))
        words = [b"ab", b"A_B", b"x1", b"ZZ", b"q", b"_", b"__"]
        ok &= compare("generated", kovra_places(kovra, ["-i"] + [w.decode() for w in words],
                                                ["corpus.txt"], tmp),
                      grep_fold_places(words, ["corpus.txt"], tmp))
    headers = sorted(glob.glob("/usr/include/*.h"))
    if not headers:
        print("SKIPPED: no /usr/include/*.h")
        return SKIP if ok else 1
    words = [b"Int", b"CHAR", b"Size_T", b"define", b"EXTERN", b"__attribute__", b"Null",
             b"errno", b"FILE", b"Struct", b"u_int8_t", b"const", b"__THROW", b"Restrict"]
    ok &= compare("/usr/include/*.h",
                  kovra_places(kovra, ["-i"] + [w.decode() for w in words], headers, "/"),
                  grep_fold_places(words, headers, "/"))
    return 0 if ok else 1


CASES = {"fold": fold_case}

if __name__ == "__main__":
    sys.exit(CASES[sys.argv[2]](sys.argv[1]))
