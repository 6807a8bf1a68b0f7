#include "scan/scanner.h"

#include "settings/settings.h"
#include "index/word_index.h"
#include "platform/fatal.h"
#include "platform/format.h"
#include "platform/messages.h"
#include "platform/textio.h"
#include "scan/words.h"

// The file being scanned (its FileEntry's own name string) and the number
// of lines read from it so far.
static const char* scan_file_name;
static unsigned long scan_line;

// The copy of the current line, made for its first reference and shared by
// the others on the same line; null until then.
static const char* line_copy;

static const char* copy_line(const char* line, size_t size)
{
    if (line_copy == nullptr)
        line_copy = lasting_strdup(line, size);
    return line_copy;
}

// Appends an occurrence at the current file and line.  The line is copied
// only when the report is to show it.
static void add_reference(WordEntry* entry, const char* line, size_t size)
{
    WordRef* ref = append_reference(entry);
    ref->file = scan_file_name;
    ref->line = scan_line;
    if (opt_keep_lines) {
        ref->text = copy_line(line, size);
        ref->text_len = size;
    }
}

// Records the search words of one line of the current file; the line has
// no newline and may hold NUL bytes.
static void scan_line_text(const char* line, size_t size)
{
    line_copy = nullptr;
    // Every run goes to find_word, those that begin with a digit too: no
    // search word that it can find begins with one.
    for_each_run(line, size, [&](std::string_view word) {
        if (WordEntry* entry = find_word(word.data(), word.size()))
            add_reference(entry, line, size);
    });
}

void scan_file(const char* name)
{
    scan_file_name = name;
    scan_line = 0;
    TextReader in(must_fopen(name, "r"));
    TextLine line;
    TextReader::Result result;
    while ((result = in.next_line(line)) == TextReader::LINE) {
        scan_line++;
        scan_line_text(line.data, line.size);
    }
    if (result == TextReader::ERROR) {
        message(msg_read_error, {name, scan_line});
        fatal_exit(1);
    }
}
