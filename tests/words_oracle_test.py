#!/usr/bin/env python3
"""The word rules held against tools from outside, each a case of its own:

  fold     kovra -i against grep -i -w in the C locale: on a generated
           corpus and on the C headers of /usr/include, the same places
           (file, line, word folded) as many times each.
  utf8     kovra -eUTF-8 against a tokenizer built on Python's own
           identifiers (str.isidentifier): on a generated file of every
           code point that Python's Unicode database knows, in several
           neighbourhoods, and on the .py files of Python's standard
           library, the same places (file, line, byte column, word).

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
# No user's config file changes what kovra does here.
KOVRA_ENV = dict(os.environ, KOVRA_CONFIG="", KOVRA_THREADS="4")


def kovra_places(kovra, args, files, cwd):
    """(file, line, word) -> count from kovra -u -g, the word as given."""
    out = subprocess.run([kovra, "-u", "-g", "-v-"] + args + ["--"] + files, cwd=cwd,
                         stdout=subprocess.PIPE, check=True, env=KOVRA_ENV).stdout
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


def kovra_columns(kovra, args, words, files, cwd):
    """(file, line, column, word) -> count from kovra -u -g, the words given
    in a response file (one per line, as they are)."""
    with tempfile.NamedTemporaryFile("wb", suffix=".words", delete=False) as f:
        f.write(b"".join(w + b"\n" for w in words))
        listed = f.name
    try:
        out = subprocess.run([kovra, "-u", "-g", "-v-"] + args + ["@" + listed, "--"] + files,
                             cwd=cwd, stdout=subprocess.PIPE, check=False, env=KOVRA_ENV).stdout
    finally:
        os.remove(listed)
    places = Counter()
    for line in out.split(b"\n"):
        if line:
            name, number, column, word = line.rsplit(b":", 3)
            places[(name, int(number), int(column), word)] += 1
    return places


def identifier_pattern():
    """A regular expression for the runs of identifier characters, the class
    made from str.isidentifier over every code point: c continues an
    identifier when "a" + c is one."""
    import re
    ranges, start = [], None
    for c in range(0x110001):
        inside = c < 0x110000 and not 0xD800 <= c <= 0xDFFF and ("a" + chr(c)).isidentifier()
        if inside and start is None:
            start = c
        if not inside and start is not None:
            ranges.append((start, c - 1))
            start = None
    body = "".join(re.escape(chr(a)) if a == b else f"{re.escape(chr(a))}-{re.escape(chr(b))}"
                   for a, b in ranges)
    # ASCII first: the class of ranges is slow to test, and most bytes are
    # ASCII.
    return re.compile(f"(?:[A-Za-z0-9_]|(?=[^\\x00-\\x7f])[{body}])+")


def reference_words(pattern, data, keep=None):
    """(line, byte column, word bytes) of every word of data (of those in
    keep, when given): the runs whose first character begins an
    identifier."""
    import bisect
    import re
    text = data.decode("utf-8", "surrogateescape")
    starts = [0] + [m.end() for m in re.finditer("\n", text)]
    found = []
    for m in pattern.finditer(text):
        word = m.group()
        if word[0].isidentifier() and (keep is None or word in keep):
            line = bisect.bisect_right(starts, m.start()) - 1
            column = len(text[starts[line]:m.start()].encode("utf-8", "surrogateescape")) + 1
            found.append((line + 1, column, word.encode("utf-8")))
    return found


def distinct_words(pattern, data):
    text = data.decode("utf-8", "surrogateescape")
    return {w for w in pattern.findall(text) if w[0].isidentifier()}


def every_code_point(path):
    """Every code point that Python's database assigns (no controls, no
    surrogates), each between others and before and after others; returns
    how many code points it leaves out (those of the tables' newer Unicode
    version among them)."""
    import unicodedata
    lines, unknown = [], 0
    for c in range(0x20, 0x110000):
        ch = chr(c)
        if 0xD800 <= c <= 0xDFFF or c == 0x7F or 0x80 <= c < 0xA0:
            continue
        if unicodedata.category(ch) == "Cn":
            unknown += 1
            continue
        lines.append(f"a{ch}b {ch}x y{ch} _{ch} 1{ch}z \u00e9{ch}")
    with open(path, "wb") as f:
        f.write("\n".join(lines).encode("utf-8") + b"\n")
    return unknown


def compare_utf8(kovra, name, files, cwd, pattern, pick=None):
    datas = {}
    for file in files:
        with open(os.path.join(cwd, file), "rb") as f:
            datas[file] = f.read()
    keep = None
    if pick is not None:
        every = set()
        for data in datas.values():
            every |= distinct_words(pattern, data)
        keep = set(pick(sorted(every)))
    want = Counter()
    for file, data in datas.items():
        for number, column, word in reference_words(pattern, data, keep):
            want[(file.encode(), number, column, word)] += 1
    words = sorted({k[3] for k in want} | {w.encode("utf-8") for w in keep or ()})
    got = kovra_columns(kovra, ["-eUTF-8"], words, files, cwd)
    return compare(f"{name} ({len(words)} words)", got, want)


def utf8_identifiers(kovra):
    pattern = identifier_pattern()
    ok = True
    with tempfile.TemporaryDirectory() as tmp:
        unknown = every_code_point(os.path.join(tmp, "points.txt"))
        import unicodedata
        print(f"every code point: {unknown} code points that Python's Unicode database "
              f"({unicodedata.unidata_version}) does not assign left out")
        # The words around each code point show how it was classified;
        # a sample of the words it makes shows that they are found whole.
        def around(words):
            rng = random.Random(29)
            return [w for w in ("a", "b", "x", "y", "z") if w in words] + \
                rng.sample(words, min(20000, len(words)))
        ok &= compare_utf8(kovra, "every code point", ["points.txt"], tmp, pattern, around)
    import sysconfig
    stdlib = sysconfig.get_paths().get("stdlib", "")
    files = sorted(os.path.relpath(os.path.join(d, n), stdlib)
                   for d, _, names in os.walk(stdlib) for n in names if n.endswith(".py")
                   and "site-packages" not in d) if os.path.isdir(stdlib) else []
    # Every sixth file keeps the case within seconds; KOVRA_ORACLE_ALL=1
    # takes them all.
    if os.environ.get("KOVRA_ORACLE_ALL") != "1":
        files = files[::6]
    if not files:
        print("SKIPPED: no Python standard library")
        return SKIP if ok else 1

    def some(words):
        # Every word with a character outside ASCII, the prefixes of such
        # words that are words of their own, and a sample of the others.
        rng = random.Random(31)
        wide = [w for w in words if not w.isascii()]
        plain = [w for w in words if w.isascii()]
        prefixes = {w[:i] for w in wide for i in range(1, len(w))} & set(plain)
        return wide + sorted(prefixes) + rng.sample(plain, min(400, len(plain)))
    ok &= compare_utf8(kovra, f"{stdlib}: {len(files)} files", files, stdlib, pattern, some)
    return 0 if ok else 1


CASES = {"fold": fold_case, "utf8": utf8_identifiers}

if __name__ == "__main__":
    sys.exit(CASES[sys.argv[2]](sys.argv[1]))
