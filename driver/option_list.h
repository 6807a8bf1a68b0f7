// Every option, one row each:
//
//   KOVRA_OPTION(name, value, handler, completion, listed, synopsis, UTF-8 help, English help)
//
// name       "-" and the letter (upper or lower case are the same), or a
//            whole name such as "--help";
// value      what may follow the letter: none (ignored), on_off (a "-"
//            turns it off), text (glued to the letter), number, or
//            whole_name (nothing may follow);
// handler    the function in options.cc that acts on it, given the text
//            after the letter;
// completion what the bash completion offers: alone (the name), on_off
//            (the name, and with "-"), layouts (-x and -x0 to -x4), or
//            file_name (the name with a file name glued to it);
// listed     in_usage (the DOS usage text has a line of its own for it),
//            after_usage (the --help of older versions listed it after the
//            usage text) or full_help (only --help, which lists every row,
//            lists it).  A new option is full_help;
// synopsis   how the help shows it, in ASCII;
// the help   its line in the help, in UTF-8 and in English.  The
//            Shift_JIS form is made from the UTF-8 one when the tool is
//            built (option_help_gen.cc), so a line must have one.
//
// The list that options.cc, option_help_gen.cc and the tests read, each
// by defining KOVRA_OPTION and including this file: a new option is a row
// here and its handler.  HACKING.md shows the steps.  No include guard.
// clang-format off

KOVRA_OPTION("-o", text, set_output_name, file_name, in_usage, "-oNAME",
    "レポートを書くファイル NAME (-o だけなら標準出力)",
    "write the report to the file NAME (-o alone: standard output)")
KOVRA_OPTION("-q", none, leave_out_words_not_found, alone, in_usage, "-q",
    "見つからなかった単語は出さない",
    "leave out the words not found")
KOVRA_OPTION("-n", none, write_names_only, alone, in_usage, "-n",
    "見つかった単語だけを一行に一つずつ出す",
    "write only the words found, one per line")
KOVRA_OPTION("-m", on_off, keep_lines, on_off, in_usage, "-m, -m-",
    "見つかった行の内容も出す / 出さない",
    "show the text of every line found / do not")
KOVRA_OPTION("-v", on_off, write_progress, on_off, in_usage, "-v, -v-",
    "読むファイルごとに進み具合の行を出す / 出さない",
    "a progress line for every file read / none")
KOVRA_OPTION("-x", number, choose_layout, layouts, after_usage, "-xN",
    "レポートの形式 N (0-4)",
    "the report layout N (0-4)")
KOVRA_OPTION("-r", text, walk_folders, alone, after_usage, "-r[PATTERNS], -r-",
    "指定したフォルダの下のファイルを読む (PATTERNS は *.c,*.h のようなパターン) / 読まない",
    "read the files under the folders named (PATTERNS: names like *.c,*.h) / do not")
KOVRA_OPTION("-k", on_off, skip_what_git_ignores, on_off, full_help, "-k, -k-",
    "-r のフォルダの下で git が無視するファイルは読まない / 読む",
    "with -r, skip what git would ignore / do not")
KOVRA_OPTION("-g", none, choose_editor_lines, alone, after_usage, "-g",
    "エディタが読む形式 NAME:LINE:COLUMN:WORD で出力",
    "one line per place, as editors read it: NAME:LINE:COLUMN:WORD")
KOVRA_OPTION("-a", on_off, take_every_word, on_off, full_help, "-a, -a-",
    "ファイルのすべての単語を探す (指定した単語は除く) / 指定した単語だけ",
    "every word of the files, but the words named / only the words named")
KOVRA_OPTION("-s", text, write_site, file_name, full_help, "-sFOLDER",
    "レポートをフォルダ FOLDER にブラウザで読むサイトとして書く (-s だけなら書かない)",
    "write the report as a site for a browser in the folder FOLDER (-s alone: none)")
KOVRA_OPTION("-c", none, choose_counts, alone, full_help, "-c",
    "単語ごとに 単語 TAB 場所の数 TAB ファイルの数 の一行を出力",
    "one line per word: WORD TAB places TAB files")
KOVRA_OPTION("-l", none, list_words_not_found, alone, full_help, "-l",
    "どこにも見つからなかった検索単語だけを一行に一つずつ出す (-n の逆)",
    "write only the search words found nowhere, one per line (-n's complement)")
KOVRA_OPTION("-t", text, read_tags_file, file_name, full_help, "-tFILE, -t, -t-",
    "タグファイル FILE (ctags) の定義に印を付ける (-t だけなら tags、-t- で前のを取り消す)",
    "mark the definitions that the tags file FILE names (ctags; -t alone: tags; -t- drops those before)")
KOVRA_OPTION("-j", on_off, write_json_lines, on_off, full_help, "-j, -j-",
    "レポートを JSON Lines で出す (メッセージは標準エラー出力へ) / テキストで出す",
    "the report as JSON Lines, messages on standard error / the report as text")
KOVRA_OPTION("-u", none, take_unix_conventions, alone, after_usage, "-u",
    "Unix の慣習: 改行は LF、メッセージは標準エラー出力へ",
    "Unix conventions: LF line ends, messages on standard error")
KOVRA_OPTION("-i", on_off, fold_case, on_off, full_help, "-i, -i-",
    "ASCII の大文字と小文字を区別しない / する",
    "ASCII case does not count (WriteLn is writeln) / it does")
KOVRA_OPTION("-w", text, choose_extra_word_chars, on_off, full_help, "-wCHARS, -w-",
    "CHARS の記号も単語の文字にする (-w-- はハイフン) / しない",
    "the punctuation in CHARS makes words too (-w-- is the hyphen) / none")
KOVRA_OPTION("-e", text, choose_encoding, alone, full_help, "-eUTF-8, -eSJIS, -eASCII",
    "テキストの符号化: UTF-8 は Unicode の識別子、SJIS は2バイト文字を一文字として読む",
    "the text's encoding: UTF-8 words are Unicode identifiers, SJIS reads double-byte characters whole")
KOVRA_OPTION("-0", on_off, read_nul_lists, alone, after_usage, "-0, -0-",
    "これより後ろのレスポンス・ファイルの名前は NUL 区切り / 行",
    "the response files after this hold names separated by NUL bytes / lines")
KOVRA_OPTION("-f", on_off, read_word_lists, on_off, full_help, "-f, -f-",
    "これより後ろの検索単語の中のレスポンス・ファイルは一行に一単語 (-- や -x、空白も) / 名前",
    "the response files after this, among the search words, hold a word a line (--, -x, blanks too) / names")
KOVRA_OPTION("-?", none, show_usage_text, alone, full_help, "-?, -",
    "DOS の使い方の説明を出す",
    "the DOS usage text")
KOVRA_OPTION("--help", whole_name, show_help_text, alone, after_usage, "--help",
    "この説明",
    "this text")
KOVRA_OPTION("--version", whole_name, show_version_text, alone, after_usage, "--version",
    "バージョンを表示",
    "the version")

// clang-format on
