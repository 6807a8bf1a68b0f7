// Whole-program runs of the word rules: case folded (-i), extra word
// characters (-w), the text's encoding (-e).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness.h"

namespace {

const Files pascal = {{"p.pas",
    "program Hello;\r\nbegin\r\n  WriteLn('Hi'); writeln;\r\n  WRITELN\r\nEND.\r\n"}};

// Folding decides which words match, while the output keeps the spelling given on the command
// line. The headings come in byte order of that spelling, so WriteLn stands before begin, as 'W'
// is 0x57 and 'b' 0x62.
TEST(WordsCli, FoldedCase)
{
    run_cases(
        {
            {"every spelling, under the word as given",
                {"-i", "WriteLn", "begin", "nothing", "--", "p.pas"},
                "[p.pas]\r\n; WriteLn\r\n\tp.pas\t     3\r\n\tp.pas\t     3\r\n\tp.pas\t     4\r\n"
                "; begin\r\n\tp.pas\t     2\r\n; nothing\r\n",
                0},
            {"without -i case counts", {"WriteLn", "end", "--", "p.pas"},
                "[p.pas]\r\n; WriteLn\r\n\tp.pas\t     3\r\n; end\r\n", 0},
            {"-i- turns it off again", {"-i", "-i-", "WriteLn", "end", "--", "p.pas"},
                "[p.pas]\r\n; WriteLn\r\n\tp.pas\t     3\r\n; end\r\n", 0},
            {"a later spelling is a duplicate",
                {"-i", "WriteLn", "writeln", "WRITELN", "writeln", "--", "p.pas"},
                dos("writeln     \t     0 : writeln が多重定義かも\n"
                    "WRITELN     \t     0 : WRITELN が多重定義かも\n"
                    "writeln     \t     0 : writeln が多重定義かも\n") +
                    "[p.pas]\r\n; WriteLn\r\n\tp.pas\t     3\r\n\tp.pas\t     3\r\n"
                    "\tp.pas\t     4\r\n",
                0},
            {"spellings given before -i become duplicates at it",
                {"writeln", "END", "WriteLn", "-i", "end", "--", "p.pas"},
                dos("WriteLn     \t     0 : WriteLn が多重定義かも\n"
                    "end         \t     0 : end が多重定義かも\n") +
                    "[p.pas]\r\n; END\r\n\tp.pas\t     5\r\n; writeln\r\n\tp.pas\t     3\r\n"
                    "\tp.pas\t     3\r\n\tp.pas\t     4\r\n",
                0},
            {"-m shows the lines as they stand", {"-i", "-m", "writeln", "--", "p.pas"},
                "[p.pas]\r\n; writeln\r\n"
                "\tp.pas\t     3 :   WriteLn('Hi'); writeln;\r\n"
                "\tp.pas\t     3 :   WriteLn('Hi'); writeln;\r\n"
                "\tp.pas\t     4 :   WRITELN\r\n",
                0},
            {"-g gives every place's column", {"-i", "-u", "-g", "-v-", "writeln", "--", "p.pas"},
                "p.pas:3:3:writeln\np.pas:3:18:writeln\np.pas:4:3:writeln\n", 0},
        },
        pascal);
}

// Each file has names with a character that separates words by default, next to a plain word that
// is part of such a name or looks like one: $scope and scope, WS-NAME and WS-NAME-2, @@loop,
// $count and count.
const Files other_languages = {
    {"app.js", "$scope.total = $scope.a + scope;\nvar $ = jQuery;\n"},
    {"p.cob", "       MOVE WS-NAME TO WS-NAME-2.\n       DISPLAY WS-NAME.\n"},
    {"boot.asm", "@@loop: dec cx\n        jnz @@loop\n?tmp:   db 0\n"},
    {"a.php", "<?php $count = count($list); echo $count;\n"},
};

// An extra character changes the results both ways: the longer name can be found, and the plain
// word inside it no longer can.
TEST(WordsCli, ExtraWordCharacters)
{
    run_cases(
        {
            {"-w$: JavaScript", {"-w$", "$scope", "scope", "$", "--", "app.js"},
                "[app.js]\r\n; $\r\n\tapp.js\t     2\r\n"
                "; $scope\r\n\tapp.js\t     1\r\n\tapp.js\t     1\r\n"
                "; scope\r\n\tapp.js\t     1\r\n",
                0},
            {"without -w, $ separates", {"$scope", "scope", "--", "app.js"},
                "[app.js]\r\n; $scope\r\n; scope\r\n\tapp.js\t     1\r\n\tapp.js\t     1\r\n"
                "\tapp.js\t     1\r\n",
                0},
            {"-w-- is the hyphen alone: COBOL", {"-w--", "WS-NAME", "--", "p.cob"},
                "[p.cob]\r\n; WS-NAME\r\n\tp.cob\t     1\r\n\tp.cob\t     2\r\n", 0},
            {"-w- turns them off again", {"-w--", "-w-", "WS-NAME", "NAME", "--", "p.cob"},
                "[p.cob]\r\n; NAME\r\n\tp.cob\t     1\r\n\tp.cob\t     1\r\n"
                "\tp.cob\t     2\r\n; WS-NAME\r\n",
                0},
            {"-w@? for assembler labels; a later -w replaces",
                {"-w$", "-w@?", "?tmp", "loop", "cx", "--", "boot.asm"},
                "[boot.asm]\r\n; ?tmp\r\n\tboot.asm\t     3\r\n; cx\r\n\tboot.asm\t     1\r\n"
                "; loop\r\n",
                0},
            {"PHP variables; letters in CHARS change nothing", {"-w$abc", "$count", "count",
                "--", "a.php"},
                "[a.php]\r\n; $count\r\n\ta.php\t     1\r\n\ta.php\t     1\r\n"
                "; count\r\n\ta.php\t     1\r\n",
                0},
        },
        other_languages);
}

// The literals are split after some escapes because a hex escape takes in every hex digit that
// follows: without the split, the A, B and C after \x83 would become part of the escape.
const Files encoded = {
    // A katakana letter (0x83 0x41), then BC; ア (0x83 0x41) alone.
    {"sjis.txt", "\x83" "ABC ABC\n\x83\x41\x83\x41" "BC\n"},
    {"u.py", "gr\xC3\xBCn = gr + ten\xCF\x80 + ten\n\xE5\xA4\x89\xE6\x95\xB0 = Barab\xC3\xA1si\n"},
};

// The encoding decides where a word starts and ends, but columns still count bytes, from 1.
TEST(WordsCli, TextEncodings)
{
    run_cases(
        {
            {"by default the second byte stands alone", {"ABC", "BC", "--", "sjis.txt"},
                "[sjis.txt]\r\n; ABC\r\n\tsjis.txt\t     1\r\n\tsjis.txt\t     1\r\n"
                "\tsjis.txt\t     2\r\n; BC\r\n",
                0},
            {"-eSJIS: a lead byte and the next are one character",
                {"-eSJIS", "ABC", "BC", "--", "sjis.txt"},
                "[sjis.txt]\r\n; ABC\r\n\tsjis.txt\t     1\r\n"
                "; BC\r\n\tsjis.txt\t     1\r\n\tsjis.txt\t     2\r\n",
                0},
            {"-eSJIS -g: byte columns, the bytes as they are",
                {"-esjis", "-u", "-g", "-m", "BC", "--", "sjis.txt"},
                "sjis.txt:1:3:BC:\x83" "ABC ABC\nsjis.txt:2:5:BC:\x83\x41\x83\x41" "BC\n", 0},
            {"-eUTF-8: identifiers of every script, byte columns",
                {"-eUTF-8", "-u", "-g", "gr", "ten", "gr\xC3\xBCn", "\xE5\xA4\x89\xE6\x95\xB0",
                    "Barab", "--", "u.py"},
                "u.py:1:9:gr\nu.py:1:1:gr\xC3\xBCn\nu.py:1:22:ten\n"
                "u.py:2:1:\xE5\xA4\x89\xE6\x95\xB0\n",
                0},
            {"without it, bytes above 0x7F separate", {"-u", "-g", "gr", "ten", "Barab", "--",
                "u.py"},
                "u.py:2:10:Barab\nu.py:1:1:gr\nu.py:1:9:gr\nu.py:1:14:ten\nu.py:1:22:ten\n", 0},
            {"-eASCII is the default again", {"-eUTF-8", "-eascii", "-u", "-g", "Barab", "--",
                "u.py"},
                "u.py:2:10:Barab\n", 0},
            {"an encoding it does not know", {"-eKOI8-R", "x", "--", "u.py"},
                "Incorrect command line option : -eKOI8-R\r\n", 1},
        },
        encoded);
}

// Under -u, the warning for a word that can never be found follows the
// rules in force: with -eUTF-8 a word of letters outside ASCII can be
// found, a word of bytes that are no UTF-8 or one led by a combining mark
// cannot; with -w, a word with the extra characters can.
TEST(WordsCli, WordsThatCanNeverBeFoundUnderTheRules)
{
    // The end of the English msg_never_found, after the word itself; it must change together with
    // that text.
    const std::string rule =
        " can never be found: it is no single word under the word rules in force\n";
    // After -u the locale picks the language of the messages, so the runs fix it to C; under a ja
    // locale the warnings would be Japanese and the comparison would fail.
    const std::vector<std::string> c_locale = {"LC_ALL=", "LC_MESSAGES=", "LANG=C"};
    // The warnings leave the exit status alone: it is 0 when some word was found and 1 when none
    // was. The last case also ends with 1 but expects no warning, because a$b is a possible word
    // there that u.py just does not hold. Warnings come in byte order of the words, so a$b is
    // first although it was given second.
    run_cases(
        {
            {"-eUTF-8", {"-u", "-n", "-eUTF-8", "gr\xC3\xBCn", "gr\xFCn", "\xCC\x81x", "--",
                "u.py"},
                "gr\xC3\xBCn\n", 0, {}, c_locale,
                "kovra: warning: the search word gr\xFCn" + rule +
                    "kovra: warning: the search word \xCC\x81x" + rule},
            {"the default rules", {"-u", "-n", "gr\xC3\xBCn", "a$b", "--", "u.py"}, "", 1, {},
                c_locale,
                "kovra: warning: the search word a$b" + rule +
                    "kovra: warning: the search word gr\xC3\xBCn" + rule},
            {"-w$", {"-u", "-n", "-w$", "a$b", "--", "u.py"}, "", 1, {}, c_locale, ""},
        },
        encoded);
}

}  // namespace
