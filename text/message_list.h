// The tool's own texts: KOVRA_MESSAGE(name, Shift_JIS bytes, UTF-8 form,
// English) for each; the first two are the same Japanese text.  The one
// list that messages.h declares, messages.cc defines and messages_test.cc
// checks, each by defining KOVRA_MESSAGE and including this file, so a new
// text goes here and nowhere else.
//
// The Shift_JIS bytes are spelled out as escapes because a raw Shift_JIS
// literal would break: the second byte of some characters is 0x5C, a
// backslash (the usage text holds one, in 表).
//
// No include guard: read once by each of the three.
// clang-format off

// The usage text, shown without arguments and by -?: the DOS tool's text.
KOVRA_MESSAGE(usage_text,
    "[kovra] \x95\xA1\x90\x94\x82\xCC\x83t\x83@\x83"
    "C\x83\x8B\x82\xA9\x82\xE7\x95\xA1\x90\x94\x82\xCC\x92P\x8C\xEA\x82\xF0\x8C\x9F\x8D\xF5\x82\xB5"
    "\x81"
    "A\x8A"
    "e\x81X\x82\xCC\x8C\xA9\x82\xC2\x82\xA9\x82\xC1\x82\xBD\x88\xCA\x92u\x82\xF0\x95\\\x8E\xA6\nusa"
    "ge kovra [-option(s)] <file(s)>\n  -oNAME    \x8Fo\x97\xCD\x83t\x83@\x83"
    "C\x83\x8B\x8Ew\x92\xE8\n  --        "
    "\x82\xB1\x82\xEA\x82\xE6\x82\xE8\x8C\xE3\x82\xEB\x82\xCC\x96\xBC\x91O\x82\xCD\x83t\x83@\x83"
    "C\x83\x8B\x96\xBC\n  ++        "
    "\x82\xB1\x82\xEA\x82\xE6\x82\xE8\x8C\xE3\x82\xEB\x82\xCC\x96\xBC\x91O\x82\xCD\x8C\x9F\x8D\xF5"
    "\x92P\x8C\xEA\x96\xBC\n  -q        "
    "\x8EQ\x8F\xC6\x82\xCC\x96\xB3\x82\xA2\x92P\x8C\xEA\x82\xCD\x95\\\x8E\xA6\x82\xB5\x82\xC8\x82"
    "\xA2\n  -n        "
    "\x8EQ\x8F\xC6\x82\xCD\x95\\\x8E\xA6\x82\xB9\x82\xB8\x8C\xA9\x82\xC2\x82\xA9\x82\xC1\x82\xBD"
    "\x92P\x8C\xEA\x82\xCC\x82\xDD\x8Fo\x97\xCD\n  -m        "
    "\x8C\xA9\x82\xC2\x82\xA9\x82\xC1\x82\xBD\x8Ds\x82\xCC\x93\xE0\x97"
    "e\x82\xF0\x95\xDB\x8E\x9D("
    "\x82\xBD\x82\xAD\x82\xB3\x82\xF1\x82\xCC\x83\x81\x83\x82\x83\x8A\x95K\x97v)\n  -v-       "
    "\x83\x81\x83"
    "b\x83Z\x81[\x83W\x8Fo\x97\xCDoff\n  @RESFILE  \x83\x8C\x83X\x83|\x83\x93\x83X\x81"
    "E\x83t\x83@\x83"
    "C\x83\x8B\x93\xFC\x97\xCD\n",
    "[kovra] 複数のファイルから複数の単語を検索し、各々の見つかった位置を表示\n"
    "usage kovra [-option(s)] <file(s)>\n"
    "  -oNAME    出力ファイル指定\n"
    "  --        これより後ろの名前はファイル名\n"
    "  ++        これより後ろの名前は検索単語名\n"
    "  -q        参照の無い単語は表示しない\n"
    "  -n        参照は表示せず見つかった単語のみ出力\n"
    "  -m        見つかった行の内容を保持(たくさんのメモリ必要)\n"
    "  -v-       メッセージ出力off\n"
    "  @RESFILE  レスポンス・ファイル入力\n",
    "[kovra] searches several files for several words and shows where each was found\n"
    "usage kovra [-option(s)] <file(s)>\n"
    "  -oNAME    the output file's name\n"
    "  --        the names after this are file names\n"
    "  ++        the names after this are search words\n"
    "  -q        do not show the words that have no reference\n"
    "  -n        show no references, only the words found\n"
    "  -m        keep the text of the lines found (needs much memory)\n"
    "  -v-       messages off\n"
    "  @RESFILE  read a response file\n")

// --help: after the usage text, the options it leaves out, and where the
// rest is told.
KOVRA_MESSAGE(help_text,
    "  -xN       \x83\x8C\x83|\x81[\x83g\x82\xCC\x8C`\x8E\xAE N (0-4)\n"
    "  -r[PATTERNS]\n"
    "            \x8Ew\x92\xE8\x82\xB5\x82\xBD\x83t\x83H\x83\x8B\x83_\x82\xCC\x89\xBA\x82\xCC\x83t"
    "\x83@\x83"
    "C\x83\x8B\x82\xF0\x93\xC7\x82\xDE (PATTERNS \x82\xCD *.c,*.h \x82\xCC\x82\xE6\x82\xA4\x82\xC8"
    "\x83p\x83^\x81[\x83\x93)\n"
    "  -g        \x83G\x83"
    "f\x83"
    "B\x83^\x82\xAA\x93\xC7\x82\xDE\x8C`\x8E\xAE NAME:LINE:COLUMN:WORD \x82\xC5\x8Fo\x97\xCD\n"
    "  -u        Unix \x82\xCC\x8A\xB5\x8FK: \x89\xFC\x8Ds\x82\xCD LF\x81"
    "A\x83\x81\x83"
    "b\x83Z\x81[\x83W\x82\xCD\x95W\x8F\x80\x83G\x83\x89\x81[\x8Fo\x97\xCD\x82\xD6\n"
    "  -0        \x82\xB1\x82\xEA\x82\xE6\x82\xE8\x8C\xE3\x82\xEB\x82\xCC\x83\x8C\x83X\x83|\x83"
    "\x93\x83X\x81"
    "E\x83t\x83@\x83"
    "C\x83\x8B\x82\xCC\x96\xBC\x91O\x82\xCD NUL \x8B\xE6\x90\xD8\x82\xE8\n"
    "  --help    \x82\xB1\x82\xCC\x90\xE0\x96\xBE\n"
    "  --version \x83o\x81[\x83W\x83\x87\x83\x93\x82\xF0\x95\\\x8E\xA6\n"
    "\n"
    "\x8F\xDA\x82\xB5\x82\xA2\x90\xE0\x96\xBE\x82\xCD man kovra\n",
    "  -xN       レポートの形式 N (0-4)\n"
    "  -r[PATTERNS]\n"
    "            指定したフォルダの下のファイルを読む (PATTERNS は *.c,*.h のようなパターン)\n"
    "  -g        エディタが読む形式 NAME:LINE:COLUMN:WORD で出力\n"
    "  -u        Unix の慣習: 改行は LF、メッセージは標準エラー出力へ\n"
    "  -0        これより後ろのレスポンス・ファイルの名前は NUL 区切り\n"
    "  --help    この説明\n"
    "  --version バージョンを表示\n"
    "\n"
    "詳しい説明は man kovra\n",
    "  -xN       the report layout N (0-4)\n"
    "  -r[PATTERNS]\n"
    "            read the files under the folders named (PATTERNS: names like *.c,*.h)\n"
    "  -g        one line per place, as editors read it: NAME:LINE:COLUMN:WORD\n"
    "  -u        Unix conventions: LF line ends, messages on standard error\n"
    "  -0        the response files after this hold names separated by NUL bytes\n"
    "  --help    this text\n"
    "  --version the version\n"
    "\n"
    "More in the manual page: man kovra\n")

KOVRA_MESSAGE(msg_no_file,
    "\x83t\x83@\x83"
    "C\x83\x8B\x96\xBC\x82\xF0\x8Ew\x92\xE8\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\n",
    "ファイル名を指定してください\n",
    "Please name a file\n")

KOVRA_MESSAGE(msg_no_memory,
    "\x83\x81\x83\x82\x83\x8A\x82\xAA\x91\xAB\x82\xE8\x82\xC8\x82\xA2\n",
    "メモリが足りない\n",
    "Not enough memory\n")

KOVRA_MESSAGE(msg_cannot_open,
    "\x83t\x83@\x83"
    "C\x83\x8B %s \x82\xF0\x83I\x81[\x83v\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\n",
    "ファイル %s をオープンできません\n",
    "Cannot open file %s\n")

KOVRA_MESSAGE(msg_read_error,
    "%s %ld : \x83\x8A\x81[\x83h\x83G\x83\x89\x81[\x82\xAA\x8BN\x82\xAB\x82\xDC\x82\xB5\x82\xBD\x81"
    "B\n",
    "%s %ld : リードエラーが起きました。\n",
    "%s %ld : A read error occurred.\n")

KOVRA_MESSAGE(msg_response_read_error,
    "%s %d : \x83\x8A\x81[\x83h\x83G\x83\x89\x81[\n",
    "%s %d : リードエラー\n",
    "%s %d : Read error\n")

KOVRA_MESSAGE(msg_write_error,
    "%s : \x83\x89\x83"
    "C\x83g\x83G\x83\x89\x81[\x82\xAA\x8BN\x82\xAB\x82\xDC\x82\xB5\x82\xBD\x81"
    "B\n",
    "%s : ライトエラーが起きました。\n",
    "%s : A write error occurred.\n")

// Not a message: the name of standard output in the write-error message.
KOVRA_MESSAGE(name_standard_output,
    "\x95W\x8F\x80\x8Fo\x97\xCD",
    "標準出力",
    "standard output")

// The same for standard error, where the messages go with -u.
KOVRA_MESSAGE(name_standard_error,
    "\x95W\x8F\x80\x83G\x83\x89\x81[\x8Fo\x97\xCD",
    "標準エラー出力",
    "standard error")

KOVRA_MESSAGE(msg_duplicate_word,
    "%-12s\t%6ld : %s \x82\xAA\x91\xBD\x8F"
    "d\x92\xE8\x8B`\x82\xA9\x82\xE0\n",
    "%-12s\t%6ld : %s が多重定義かも\n",
    "%-12s\t%6ld : %s may be multiply defined\n")

KOVRA_MESSAGE(msg_report_is_input,
    "%s \x82\xCC\x83\x8C\x83|\x81[\x83g\x83t\x83@\x83"
    "C\x83\x8B %s \x82\xCD\x93\xFC\x97\xCD\x83t\x83@\x83"
    "C\x83\x8B\x82\xC5\x82\xB7\n",
    "%s のレポートファイル %s は入力ファイルです\n",
    "%s has the report file %s, which is an input file\n")

// Layout 4: a link, a FIFO, a device, a socket or a folder stands at a
// report name, where only a regular file may be replaced.
KOVRA_MESSAGE(msg_report_not_a_file,
    "%s \x82\xCC\x83\x8C\x83|\x81[\x83g\x83t\x83@\x83"
    "C\x83\x8B %s \x82\xCD\x92\xCA\x8F\xED\x82\xCC\x83t\x83@\x83"
    "C\x83\x8B\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\n",
    "%s のレポートファイル %s は通常のファイルではありません\n",
    "%s has the report file %s, which is not a regular file\n")

KOVRA_MESSAGE(msg_report_shared,
    "%s \x82\xC6 %s \x82\xCC\x83\x8C\x83|\x81[\x83g\x83t\x83@\x83"
    "C\x83\x8B %s \x82\xAA\x93\xAF\x82\xB6\x82\xC5\x82\xB7\n",
    "%s と %s のレポートファイル %s が同じです\n",
    "%s and %s have the same report file %s\n")

KOVRA_MESSAGE(msg_bad_threads,
    "\x8A\xC2\x8B\xAB\x95\xCF\x90\x94 KOVRA_THREADS \x82\xCC\x92l %s \x82\xCD 1 \x82\xA9\x82\xE7 "
    "1024 \x82\xDC\x82\xC5\x82\xCC\x90\xAE\x90\x94\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9"
    "\x82\xF1\n",
    "環境変数 KOVRA_THREADS の値 %s は 1 から 1024 までの整数ではありません\n",
    "The value %s of the environment variable KOVRA_THREADS is not a whole number from 1 "
    "to 1024\n")

// -o names one of the inputs.
KOVRA_MESSAGE(msg_output_is_input,
    "\x8Fo\x97\xCD\x83t\x83@\x83"
    "C\x83\x8B %s \x82\xCD\x93\xFC\x97\xCD\x83t\x83@\x83"
    "C\x83\x8B\x82\xC5\x82\xB7\n",
    "出力ファイル %s は入力ファイルです\n",
    "The output file %s is an input file\n")

// The DOS tool's one message in English, the same in every form.
KOVRA_MESSAGE(msg_incorrect_option,
    "Incorrect command line option : %s\n",
    "Incorrect command line option : %s\n",
    "Incorrect command line option : %s\n")

// KOVRA_MESSAGES names no form, so this one is in English in every form,
// and says which values there are.
KOVRA_MESSAGE(msg_unknown_messages,
    "The value %s of the environment variable KOVRA_MESSAGES is none of Shift_JIS, SJIS, "
    "UTF-8, English and en\n",
    "The value %s of the environment variable KOVRA_MESSAGES is none of Shift_JIS, SJIS, "
    "UTF-8, English and en\n",
    "The value %s of the environment variable KOVRA_MESSAGES is none of Shift_JIS, SJIS, "
    "UTF-8, English and en\n")
// clang-format on
