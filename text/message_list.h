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

// --help: after the option lines, where the rest is told.
KOVRA_MESSAGE(help_pointer,
    "\n"
    "\x8F\xDA\x82\xB5\x82\xA2\x90\xE0\x96\xBE\x82\xCD man kovra\n",
    "\n"
    "詳しい説明は man kovra\n",
    "\n"
    "More in the manual page: man kovra\n")

// The full help (--help after -u): what the tool does and the calls.
KOVRA_MESSAGE(full_help_head,
    "[kovra] \x95\xA1\x90\x94\x82\xCC\x83t\x83@\x83"
    "C\x83\x8B\x82\xA9\x82\xE7\x95\xA1\x90\x94\x82\xCC\x92P\x8C\xEA\x82\xF0\x8C\x9F\x8D\xF5\x82\xB5\x81"
    "A\x8A"
    "e\x81X\x82\xCC\x8C\xA9\x82\xC2\x82\xA9\x82\xC1\x82\xBD\x88\xCA\x92u\x82\xF0\x95\x5C\x8E\xA6\n"
    "\x8Eg\x82\xA2\x95\xFB: kovra [options] word... -- file... [++ word... -- file...]\n"
    "        kovra -r[PATTERNS] [options] word... -- folder... [file...]\n"
    "\n"
    "\x83I\x83v\x83V\x83\x87\x83\x93 (\x92l\x82\xCD\x95\xB6\x8E\x9A\x82\xCC\x92\xBC\x8C\xE3\x82\xC9\x91\xB1\x82\xAF\x82\xE9: -oREPORT, -x2\x81"
    "B\x91\xE5\x95\xB6\x8E\x9A\x82\xE0\x8F\xAC\x95\xB6\x8E\x9A\x82\xE0\x93\xAF\x82\xB6):\n",
    "[kovra] 複数のファイルから複数の単語を検索し、各々の見つかった位置を表示\n"
    "使い方: kovra [options] word... -- file... [++ word... -- file...]\n"
    "        kovra -r[PATTERNS] [options] word... -- folder... [file...]\n"
    "\n"
    "オプション (値は文字の直後に続ける: -oREPORT, -x2。大文字も小文字も同じ):\n",
    "[kovra] searches several files for several words and shows where each was found\n"
    "usage: kovra [options] word... -- file... [++ word... -- file...]\n"
    "       kovra -r[PATTERNS] [options] word... -- folder... [file...]\n"
    "\n"
    "Options (a value is glued to its letter: -oREPORT, -x2; upper or lower case alike):\n")

// After the options: the names that are no options.
KOVRA_MESSAGE(full_help_names,
    "  --        \x82\xB1\x82\xEA\x82\xE6\x82\xE8\x8C\xE3\x82\xEB\x82\xCC\x96\xBC\x91O\x82\xCD\x83t\x83@\x83"
    "C\x83\x8B\x96\xBC\n"
    "  ++        \x82\xB1\x82\xEA\x82\xE6\x82\xE8\x8C\xE3\x82\xEB\x82\xCC\x96\xBC\x91O\x82\xCD\x8C\x9F\x8D\xF5\x92P\x8C\xEA\x96\xBC\n"
    "  @FILE     \x83\x8C\x83X\x83|\x83\x93\x83X\x81"
    "E\x83t\x83@\x83"
    "C\x83\x8B FILE \x82\xA9\x82\xE7\x96\xBC\x91O\x82\xF0\x93\xC7\x82\xDE (-- \x82\xCC\x8C\xE3\x82\xC5\x82\xE0)\n",
    "  --        これより後ろの名前はファイル名\n"
    "  ++        これより後ろの名前は検索単語名\n"
    "  @FILE     レスポンス・ファイル FILE から名前を読む (-- の後でも)\n",
    "  --        the names after this are file names\n"
    "  ++        the names after this are search words\n"
    "  @FILE     read more names from the response file FILE (also after --)\n")

KOVRA_MESSAGE(full_help_environment,
    "\n"
    "\x8A\xC2\x8B\xAB\x95\xCF\x90\x94:\n"
    "  KOVRA_MESSAGES  \x83\x81\x83"
    "b\x83Z\x81[\x83W\x82\xCC\x8C`\x8E\xAE: Shift_JIS\x81"
    "AUTF-8 \x82\xDC\x82\xBD\x82\xCD English\n"
    "                  (\x96\xB3\x82\xAF\x82\xEA\x82\xCE Shift_JIS\x81"
    "A-u \x82\xCC\x8C\xE3\x82\xC5\x82\xCD\x83\x8D\x83P\x81[\x83\x8B\x82\xCC\x8C\xBE\x8C\xEA)\n"
    "  KOVRA_THREADS   \x83X\x83\x8C\x83"
    "b\x83h\x82\xCC\x90\x94\x81"
    "A1 \x82\xA9\x82\xE7 1024 \x82\xDC\x82\xC5 (\x96\xB3\x82\xAF\x82\xEA\x82\xCE CPU \x82\xCC\x90\x94)\n"
    "  LC_ALL, LC_MESSAGES, LANG\n"
    "                  -u \x82\xCC\x8C\xE3\x82\xC5 KOVRA_MESSAGES \x82\xAA\x96\xB3\x82\xAF\x82\xEA\x82\xCE\x81"
    "Aja \x82\xCC\x83\x8D\x83P\x81[\x83\x8B\x82\xCD\n"
    "                  \x93\xFA\x96{\x8C\xEA (UTF-8)\x81"
    "A\x82\xD9\x82\xA9\x82\xCD\x89p\x8C\xEA\n",
    "\n"
    "環境変数:\n"
    "  KOVRA_MESSAGES  メッセージの形式: Shift_JIS、UTF-8 または English\n"
    "                  (無ければ Shift_JIS、-u の後ではロケールの言語)\n"
    "  KOVRA_THREADS   スレッドの数、1 から 1024 まで (無ければ CPU の数)\n"
    "  LC_ALL, LC_MESSAGES, LANG\n"
    "                  -u の後で KOVRA_MESSAGES が無ければ、ja のロケールは\n"
    "                  日本語 (UTF-8)、ほかは英語\n",
    "\n"
    "Environment:\n"
    "  KOVRA_MESSAGES  the messages' form: Shift_JIS, UTF-8 or English\n"
    "                  (unset: Shift_JIS; after -u, the locale's language)\n"
    "  KOVRA_THREADS   the number of threads, 1 to 1024 (unset: one per CPU)\n"
    "  LC_ALL, LC_MESSAGES, LANG\n"
    "                  after -u with no KOVRA_MESSAGES: a ja locale gives\n"
    "                  Japanese (UTF-8), any other English\n")

// The config file, once its reader has told where it looked.
KOVRA_MESSAGE(full_help_config,
    "\n"
    "\x90\xDD\x92\xE8\x83t\x83@\x83"
    "C\x83\x8B (\x83R\x83}\x83\x93\x83h\x8Ds\x82\xCC\x91O\x82\xC9\x93\xC7\x82\xDE\x83I\x83v\x83V\x83\x87\x83\x93):\n"
    "  KOVRA_CONFIG    \x90\xDD\x92\xE8\x83t\x83@\x83"
    "C\x83\x8B\x82\xCC\x96\xBC\x91O (\x8B\xF3\x82\xC8\x82\xE7\x93\xC7\x82\xDC\x82\xC8\x82\xA2)\x81"
    "B\x96\xB3\x82\xAF\x82\xEA\x82\xCE\n"
    "                  $XDG_CONFIG_HOME/kovra/config (~/.config/kovra/config)\n",
    "\n"
    "設定ファイル (コマンド行の前に読むオプション):\n"
    "  KOVRA_CONFIG    設定ファイルの名前 (空なら読まない)。無ければ\n"
    "                  $XDG_CONFIG_HOME/kovra/config (~/.config/kovra/config)\n",
    "\n"
    "Config file (options read before the command line):\n"
    "  KOVRA_CONFIG    the config file's name (empty: none is read); unset:\n"
    "                  $XDG_CONFIG_HOME/kovra/config (~/.config/kovra/config)\n")

KOVRA_MESSAGE(help_config_read,
    "  \x82\xB1\x82\xCC\x8E\xC0\x8Ds\x82\xC5\x82\xCD %s \x82\xF0\x93\xC7\x82\xF1\x82\xBE\n",
    "  この実行では %s を読んだ\n",
    "  this run read %s\n")

KOVRA_MESSAGE(help_config_missing,
    "  \x82\xB1\x82\xCC\x8E\xC0\x8Ds\x82\xC5\x82\xCD %s \x82\xF0\x92T\x82\xB5\x82\xBD\x82\xAA\x96\xB3\x82\xA2\n",
    "  この実行では %s を探したが無い\n",
    "  this run looked for %s: there is none\n")

KOVRA_MESSAGE(help_config_off,
    "  \x82\xB1\x82\xCC\x8E\xC0\x8Ds\x82\xC5\x82\xCD\x93\xC7\x82\xDC\x82\xC8\x82\xA2 (KOVRA_CONFIG \x82\xAA\x8B\xF3)\n",
    "  この実行では読まない (KOVRA_CONFIG が空)\n",
    "  this run reads none (KOVRA_CONFIG is empty)\n")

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

// -s: what stands at the site's name is no site of this tool's.
KOVRA_MESSAGE(msg_site_not_replaced,
    "%s \x82\xCD kovra \x82\xCC\x83T\x83"
    "C\x83g\x82\xCC\x83t\x83H\x83\x8B\x83_\x82\xC5\x82\xCD\x82\xC8\x82\xA2\x82\xCC\x82\xC5\x92u\x82\xAB\x8A\xB7\x82\xA6\x82\xDC\x82\xB9\x82\xF1\n",
    "%s は kovra のサイトのフォルダではないので置き換えません\n",
    "%s is no folder of a kovra site: not replaced\n")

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
// With -u, in place of the incorrect-option message: the way to the list
// of options.
KOVRA_MESSAGE(msg_unknown_option,
    "\x83I\x83v\x83V\x83\x87\x83\x93 %s \x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81"
    "Bkovra --help \x82\xF0\x8C\xA9\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\n",
    "オプション %s はありません。kovra --help を見てください\n",
    "unknown option %s; see kovra --help\n")

// With -u, after the no-file message when search words name files: the
// command line with those after "--".
KOVRA_MESSAGE(msg_did_you_mean,
    "\x82\xE0\x82\xB5\x82\xA9\x82\xB5\x82\xC4: %s\n",
    "もしかして: %s\n",
    "did you mean: %s\n")

// With -u: a search word that the word rules can never find.
KOVRA_MESSAGE(msg_never_found,
    "\x8Cx\x8D\x90: \x8C\x9F\x8D\xF5\x92P\x8C\xEA %s \x82\xCD\x8C\x88\x82\xB5\x82\xC4\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1: \x8D\xA1\x82\xCC\x92P\x8C\xEA\x82\xCC\x8BK\x91\xA5\x82\xC5\x82\xCD\x88\xEA\x82\xC2\x82\xCC\x92P\x8C\xEA\x82\xC9\x82\xC8\x82\xE8\x82\xDC\x82\xB9\x82\xF1\n",
    "警告: 検索単語 %s は決して見つかりません: 今の単語の規則では一つの単語になりません\n",
    "warning: the search word %s can never be found: it is no single word under the word rules in force\n")

// With -u: -r and its patterns found no file under a folder named.
KOVRA_MESSAGE(msg_patterns_select_nothing,
    "\x8Cx\x8D\x90: -r%s \x82\xCD %s \x82\xCC\x89\xBA\x82\xCC\x83t\x83@\x83"
    "C\x83\x8B\x82\xF0\x82\xD0\x82\xC6\x82\xC2\x82\xE0\x91I\x82\xD1\x82\xDC\x82\xB9\x82\xF1\n",
    "警告: -r%s は %s の下のファイルをひとつも選びません\n",
    "warning: -r%s selects no file under %s\n")

// The same for -r without patterns.
KOVRA_MESSAGE(msg_no_file_under,
    "\x8Cx\x8D\x90: %s \x82\xCC\x89\xBA\x82\xC9\x83t\x83@\x83"
    "C\x83\x8B\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\n",
    "警告: %s の下にファイルがありません\n",
    "warning: no file under %s\n")

// With -u and -k: a rules file of git's that is there but could not be
// read (it holds no rules), and the C library's text for why.
KOVRA_MESSAGE(msg_rules_unread,
    "\x8Cx\x8D\x90: %s: %s\n",
    "警告: %s: %s\n",
    "warning: %s: %s\n")

// With -u, after it, when the patterns are letters alone (-rnw): options
// written as one.
KOVRA_MESSAGE(msg_patterns_hint,
    "-r%s \x82\xCD %s \x82\xF0 -r \x82\xCC\x83p\x83^\x81[\x83\x93\x82\xC6\x82\xB5\x82\xC4\x93\xC7\x82\xDD\x82\xDC\x82\xB7\x81"
    "B\x82\xE0\x82\xB5\x82\xA9\x82\xB5\x82\xC4: %s\n",
    "-r%s は %s を -r のパターンとして読みます。もしかして: %s\n",
    "-r%s takes %s as its patterns; did you mean: %s\n")

// With -u, in place of the duplicate warning.
KOVRA_MESSAGE(msg_duplicate_word_unix,
    "\x8Cx\x8D\x90: \x8C\x9F\x8D\xF5\x92P\x8C\xEA %s \x82\xAA\x93\xF1\x93x\x88\xC8\x8F\xE3\x8Ew\x92\xE8\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7\n",
    "警告: 検索単語 %s が二度以上指定されています\n",
    "warning: the search word %s is given more than once\n")

// A name in the config file that is no option: the file, the line, the name.
KOVRA_MESSAGE(msg_config_not_option,
    "%s:%ld: %s \x82\xCD\x83I\x83v\x83V\x83\x87\x83\x93\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\x90\xDD\x92\xE8\x83t\x83@\x83"
    "C\x83\x8B\x82\xC9\x82\xCD\x83I\x83v\x83V\x83\x87\x83\x93\x82\xBE\x82\xAF\x82\xF0\x8F\x91\x82\xAB\x82\xDC\x82\xB7\n",
    "%s:%ld: %s はオプションではありません。設定ファイルにはオプションだけを書きます\n",
    "%s:%ld: %s is not an option; a config file holds options only\n")

// An option of the config file that the table does not hold: the file,
// the line, the name; the DOS tool's message after them, or with -u the
// unknown option's.
KOVRA_MESSAGE(msg_config_incorrect_option,
    "%s:%ld: Incorrect command line option : %s\n",
    "%s:%ld: Incorrect command line option : %s\n",
    "%s:%ld: Incorrect command line option : %s\n")

KOVRA_MESSAGE(msg_config_unknown_option,
    "%s:%ld: \x83I\x83v\x83V\x83\x87\x83\x93 %s \x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81"
    "Bkovra --help \x82\xF0\x8C\xA9\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\n",
    "%s:%ld: オプション %s はありません。kovra --help を見てください\n",
    "%s:%ld: unknown option %s; see kovra --help\n")

// A config file's place that holds no regular file: the name and what is
// there (one of the kinds below).  It is not opened.
KOVRA_MESSAGE(msg_config_not_regular,
    "%s \x82\xCD%s\x82\xC5\x81"
    "A\x92\xCA\x8F\xED\x82\xCC\x83t\x83@\x83"
    "C\x83\x8B\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\x90\xDD\x92\xE8\x83t\x83@\x83"
    "C\x83\x8B\x82\xCD\x92\xCA\x8F\xED\x82\xCC\x83t\x83@\x83"
    "C\x83\x8B\x82\xC5\x82\xB7\n",
    "%s は%sで、通常のファイルではありません。設定ファイルは通常のファイルです\n",
    "%s is a %s, not a regular file; a config file is a regular file\n")

// Not messages: what stands where a config file should, for the one above.
KOVRA_MESSAGE(name_kind_folder, "\x83t\x83H\x83\x8B\x83_", "フォルダ", "folder")
KOVRA_MESSAGE(name_kind_fifo, "FIFO", "FIFO", "FIFO")
KOVRA_MESSAGE(name_kind_device,
    "\x83"
    "f\x83o\x83"
    "C\x83X",
    "デバイス", "device")
KOVRA_MESSAGE(name_kind_socket,
    "\x83\x5C\x83P\x83"
    "b\x83g",
    "ソケット", "socket")

// -u: a run without a search word, which could find nothing.
KOVRA_MESSAGE(msg_no_search_word,
    "\x8C\x9F\x8D\xF5\x92\x50\x8C\xEA\x82\xAA\x8E\x77\x92\xE8\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81\x42\x92\x50\x8C\xEA\x82\xCD -- \x82\xCC\x91\x4F\x82\xC9\x8F\x91\x82\xAB\x82\xDC\x82\xB7\n",
    "検索単語が指定されていません。単語は -- の前に書きます\n",
    "no search word was given; name the words before --\n")

// -u: an option given without its value, and the value after a blank.
KOVRA_MESSAGE(msg_glued_value_hint,
    "%s \x82\xCC\x92\x6C\x82\xCD\x95\xB6\x8E\x9A\x82\xCC\x92\xBC\x8C\xE3\x82\xC9\x91\xB1\x82\xAF\x82\xDC\x82\xB7\x81\x42\x82\xE0\x82\xB5\x82\xA9\x82\xB5\x82\xC4: %s\n",
    "%s の値は文字の直後に続けます。もしかして: %s\n",
    "%s takes its value glued to it; did you mean: %s\n")

// -u: -f before a name of a file that is no @FILE.
KOVRA_MESSAGE(msg_word_list_hint,
    "-f \x82\xCD\x82\xB1\x82\xEA\x82\xE6\x82\xE8\x8C\xE3\x82\xEB\x82\xCC\x83\x8C\x83\x58\x83\x7C\x83\x93\x83\x58\x81\x45\x83\x74\x83\x40\x83\x43\x83\x8B (@FILE) \x82\xF0\x92\x50\x8C\xEA\x82\xCC\x83\x8A\x83\x58\x83\x67\x82\xC9\x82\xB5\x82\xDC\x82\xB7\x81\x42\x82\xE0\x82\xB5\x82\xA9\x82\xB5\x82\xC4: %s\n",
    "-f はこれより後ろのレスポンス・ファイル (@FILE) を単語のリストにします。もしかして: %s\n",
    "-f makes the response files after it (@FILE) word lists; did you mean: %s\n")

// -t: a folder, a FIFO, a device: none of it is read, and a FIFO is
// never opened to wait for a writer.
KOVRA_MESSAGE(msg_tags_not_a_file,
    "%s \x82\xCD\x83^\x83O\x83t\x83@\x83""C\x83\x8B\x82\xC6\x82\xB5\x82\xC4\x93\xC7\x82\xDF\x82\xDC\x82\xB9\x82\xF1: \x92\xCA\x8F\xED\x82\xCC\x83t\x83@\x83""C\x83\x8B\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\n",
    "%s はタグファイルとして読めません: 通常のファイルではありません\n",
    "%s cannot be read as a tags file: it is not a regular file\n")

// -t: a NUL byte among the first 4096 bytes of the tags file.
KOVRA_MESSAGE(msg_tags_binary,
    "%s \x82\xCD\x83^\x83O\x83t\x83@\x83""C\x83\x8B\x82\xC6\x82\xB5\x82\xC4\x93\xC7\x82\xDF\x82\xDC\x82\xB9\x82\xF1: \x83o\x83""C\x83i\x83\x8A\x83t\x83@\x83""C\x83\x8B\x82\xC5\x82\xB7\n",
    "%s はタグファイルとして読めません: バイナリファイルです\n",
    "%s cannot be read as a tags file: it is a binary file\n")

// -t, for a line of a tags file (its name and the line's number): no
// NAME<Tab>FILE<Tab>ADDRESS.
KOVRA_MESSAGE(msg_tag_not_a_tag,
    "%s:%ld: \x83^\x83O\x82\xCC\x8Ds\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\n",
    "%s:%ld: タグの行ではありません\n",
    "%s:%ld: not a tag line\n")

KOVRA_MESSAGE(msg_tag_bad_address,
    "%s:%ld: \x83""A\x83h\x83\x8C\x83X\x82\xAA\x8Ds\x94\xD4\x8D\x86\x82\xC5\x82\xE0\x8C\x9F\x8D\xF5\x83p\x83^\x81[\x83\x93\x82\xC5\x82\xE0\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\n",
    "%s:%ld: アドレスが行番号でも検索パターンでもありません\n",
    "%s:%ld: the address is no line number and no search pattern kovra reads\n")

KOVRA_MESSAGE(msg_tag_never_a_word,
    "%s:%ld: %s \x82\xCD\x8D\xA1\x82\xCC\x92P\x8C\xEA\x82\xCC\x8BK\x91\xA5\x82\xC5\x82\xCD\x88\xEA\x82\xC2\x82\xCC\x92P\x8C\xEA\x82\xC9\x82\xC8\x82\xE8\x82\xDC\x82\xB9\x82\xF1\n",
    "%s:%ld: %s は今の単語の規則では一つの単語になりません\n",
    "%s:%ld: %s can never be a word under the word rules in force\n")

// After the scan of FILE: the tag's pattern named none of its lines, or
// the line it gives is past its end.
KOVRA_MESSAGE(msg_tag_no_line,
    "%s:%ld: %s \x82\xCC\x83p\x83^\x81[\x83\x93\x82\xC9\x8D\x87\x82\xA4\x8Ds\x82\xAA %s \x82\xC9\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\n",
    "%s:%ld: %s のパターンに合う行が %s にありません\n",
    "%s:%ld: the pattern of %s matches no line of %s where it is a word\n")

KOVRA_MESSAGE(msg_tag_past_end,
    "%s:%ld: %s \x82\xCC\x8Ds %ld \x82\xCD %s \x82\xCC\x8FI\x82\xED\x82\xE8 (%ld \x8Ds) \x82\xE6\x82\xE8\x8C\xE3\x82\xC5\x82\xB7\n",
    "%s:%ld: %s の行 %ld は %s の終わり (%ld 行) より後です\n",
    "%s:%ld: %s: its line %ld is past the end of %s (%ld lines)\n")

// clang-format on
