#!/usr/bin/env python3
"""The JSON Lines of -j against two readers and against -g.

    json_lines_test.py KOVRA python|jq

Every line of every report must be one JSON value that Python's json
reads with strict=True (no raw control character in a string) from text
that is strict UTF-8, or, with "jq", one that jq reads to the same value.
The places must be those of the -g report, one for one and in its
order: each place record written back as the line -g gives for it
(NAME:LINE:COLUMN:WORD, with -m a colon and the text) must give the -g
report's bytes.  The word records must count the places that follow
them.  -x3 must hold the same places in file order (by file, then word,
then line and column), and every thread count the bytes of one thread.

The inputs: /usr/include (where it is) with common words and one found
nowhere, and seeded random files whose names hold newlines, quotes,
backslashes, bytes that are no UTF-8 and control bytes, and whose lines
hold the same.  Exit status 77 (skipped) with the reason when jq is
asked for and missing.
"""

import base64
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile

THREADS = [1, 2, 8, 15]
INCLUDE_WORDS = ["size_t", "NULL", "ifdef", "__THROW", "errno", "uint32_t", "va_list",
                 "pthread_t", "kovraNowhere"]
VOCABULARY = ["alpha", "beta", "gamma", "main", "x", "_y1", "Zeta", "nowhere"]


def fail(text):
    print("FAIL:", text)
    sys.exit(1)


def run(kovra, args, threads, cwd):
    """Standard output of a run; args are bytes or text."""
    env = dict(os.environ, KOVRA_THREADS=str(threads), KOVRA_CONFIG="")
    env.pop("KOVRA_MESSAGES", None)
    r = subprocess.run([kovra] + [os.fsencode(a) for a in args], cwd=cwd, env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if r.returncode != 0:
        fail(f"{args[:6]}... at {threads} threads: status {r.returncode}: {r.stderr[:300]!r}")
    return r.stdout


def as_bytes(value):
    """The bytes a JSON value of a name, word or text stands for."""
    if isinstance(value, str):
        return value.encode("utf-8")
    if isinstance(value, dict) and list(value) == ["bytes"]:
        return base64.b64decode(value["bytes"], validate=True)
    fail(f"not a string nor a bytes object: {value!r}")


def records_by_python(report):
    if not report.endswith(b"\n") and report:
        fail("the report does not end in LF")
    records = []
    for number, line in enumerate(report.split(b"\n")[:-1], 1):
        if b"\r" in line:
            fail(f"line {number} holds a CR")
        try:
            records.append(json.loads(line.decode("utf-8", errors="strict"), strict=True))
        except (UnicodeDecodeError, json.JSONDecodeError) as e:
            fail(f"line {number} is no JSON: {e}: {line[:200]!r}")
        if not isinstance(records[-1], dict) or next(iter(records[-1]), None) != "type":
            fail(f"line {number} is no record with its type first: {line[:200]!r}")
    return records


def records_by_jq(report, expected):
    r = subprocess.run(["jq", "-c", "."], input=report, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE)
    if r.returncode != 0:
        fail(f"jq refused the report: {r.stderr[:300]!r}")
    values = [json.loads(line) for line in r.stdout.decode("utf-8").split("\n")[:-1]]
    if values != expected:
        fail(f"jq reads {len(values)} values, Python {len(expected)}, or other values")


def editor_lines(records, keep_lines, line_end):
    """The -g report that the place records stand for (its line end also
    standing for a newline in a name), and a check of the word records'
    counts."""
    out = []
    counted = None
    for record in records:
        if record["type"] == "word":
            if counted is not None and counted[1] != counted[0]["places"]:
                fail(f"{counted[0]} is followed by {counted[1]} places")
            counted = [record, 0]
            continue
        if record["type"] != "place":
            fail(f"a record of an unknown type: {record}")
        if list(record) != ["type", "word", "file", "line", "column"] + ["text"] * keep_lines:
            fail(f"other fields or another order: {record}")
        if counted is None or as_bytes(counted[0]["word"]) != as_bytes(record["word"]):
            fail(f"a place not under its word record: {record}")
        counted[1] += 1
        name = as_bytes(record["file"]).replace(b"\n", line_end)
        line = b"%s:%d:%d:%s" % (name, record["line"], record["column"], as_bytes(record["word"]))
        if keep_lines:
            line += b":" + as_bytes(record["text"])
        out.append(line + line_end)
    if counted is not None and counted[1] != counted[0]["places"]:
        fail(f"{counted[0]} is followed by {counted[1]} places")
    return b"".join(out)


def check(kovra, reader, words, names, cwd, label, file_key, unix=True):
    """-j against -g on one set of words and files, at every thread count;
    file_key(name) orders the files as the file table does.  Without unix,
    the files are read as DOS text and -g ends its lines in CR LF."""
    for keep_lines in (False, True):
        m = ["-m"] if keep_lines else []
        base = ["-u"] * unix + ["-v-"] + m + words + ["--"] + names
        wanted = run(kovra, ["-g"] + base, 1, cwd)
        one = None
        for threads in THREADS:
            report = run(kovra, ["-j"] + base, threads, cwd)
            if one is None:
                one = report
                records = records_by_python(report)
                if reader == "jq":
                    records_by_jq(report, records)
                got = editor_lines(records, keep_lines, b"\n" if unix else b"\r\n")
                if got != wanted:
                    fail(f"{label}{' -m' if keep_lines else ''}: the places differ from -g's "
                         f"({len(got)} bytes against {len(wanted)})")
                places = sum(r["type"] == "place" for r in records)
            elif report != one:
                fail(f"{label}: {threads} threads give other bytes than one thread")
        # Layout 3: the same places by file, then word, then line and column.
        file_order = run(kovra, ["-j", "-x3"] + base, 8, cwd)
        records3 = records_by_python(file_order)
        if reader == "jq":
            records_by_jq(file_order, records3)
        place_records = [r for r in records if r["type"] == "place"]
        # Stable: within a file and word, the places stay in line order.
        by_file = sorted(place_records,
                         key=lambda r: (file_key(as_bytes(r["file"])), as_bytes(r["word"])))
        if [r for r in records3 if r["type"] == "place"] != by_file:
            fail(f"{label}: -x3 does not hold -j's places in file order")
        print(f"{label}{' -m' if keep_lines else ''}{'' if unix else ', DOS text'}: {places} places, {len(one)} bytes, "
              f"threads {THREADS} agree with -g")


def hostile_name(rng, i):
    pieces = ["\n", "\"", "\\", "\x01", "\x1b", "\x7f", "\t", "\r", " ", "\xc3\xa9",
              "\xe8\xa1\xa8", "\xff", "\x95\x5c", "\xc2\x85", "\xed\xa0\x80", "'", ":", "a", "b"]
    name = "".join(rng.choice(pieces) for _ in range(rng.randint(1, 8)))
    # A name of the walk's form would be read as an option or a response
    # file only before --; the index keeps the names apart.
    return (name + f"-{i}.c").encode("latin-1")


def hostile_file(rng):
    words = VOCABULARY + ["\x00", "\x01", "\x1a", "\r", "\t", "\"", "\\", "\xff", "\xc3\xa9",
                          "\xe2\x80\xa8", "\xc2\x9f", " ", " ", " ", "(", ")", "\xe0\x80\xaf"]
    lines = []
    for _ in range(rng.randint(0, 40)):
        lines.append("".join(rng.choice(words) for _ in range(rng.randint(0, 30))))
    text = "\n".join(lines) + rng.choice(["", "\n", "\r\n"])
    return text.encode("latin-1")


def main():
    kovra, reader = os.path.abspath(sys.argv[1]), sys.argv[2]
    if reader == "jq" and shutil.which("jq") is None:
        print("SKIPPED: jq is not installed (the Python reader's test still runs)")
        return 77
    seed = int(os.environ.get("KOVRA_TEST_SEED", random.randrange(1 << 30)))
    print(f"seed {seed} (KOVRA_TEST_SEED={seed} repeats it)")
    rng = random.Random(seed)
    with tempfile.TemporaryDirectory() as folder:
        names = []
        for i in range(60):
            name = hostile_name(rng, i)
            with open(os.path.join(os.fsencode(folder), name), "wb") as f:
                f.write(hostile_file(rng))
            names.append(name)
        position = {name: i for i, name in enumerate(names)}
        for unix in (True, False):
            check(kovra, reader, VOCABULARY, names, folder, "hostile names", position.__getitem__,
                  unix)
    if os.path.isdir("/usr/include"):
        # The walk's order: a folder's entries by their bytes, each
        # sub-folder in its place.
        check(kovra, reader, INCLUDE_WORDS + ["-r"], ["/usr/include"], "/", "/usr/include -r",
              lambda name: name.split(b"/"))
    else:
        print("/usr/include is not there: its part is left out")
    return 0


if __name__ == "__main__":
    sys.exit(main())
