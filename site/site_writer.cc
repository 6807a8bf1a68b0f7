#include "site/site_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "files/descriptors.h"
#include "index/word_index.h"
#include "parallel/ordered_work.h"
#include "site/site_assets.h"
#include "text/fatal.h"
#include "text/format.h"
#include "text/messages.h"

namespace {

// One place of a search word in a file.
struct Place {
    uint64_t line;
    // From 1, a column past 2^31 - 1 taken as that; its top bit marks a
    // definition (-t).
    uint32_t column;
    uint32_t word;  // its word's number in the site
};

constexpr uint32_t definition_bit = uint32_t{1} << 31;

// Calls found(file, line, column, definition) for the places of entry (of
// index) in the order its entry lists them: the definitions first, then
// the rest, each in file and line order.
template <typename F>
void for_each_place_listed(const WordIndex& index, const WordEntry* entry, F found)
{
    if (entry->definition_count == 0) {
        index.for_each_reference(entry, [&](uint32_t file, uint64_t line, const LineText*, uint64_t column) {
            found(file, line, column, false);
        });
        return;
    }
    for (bool definitions : {true, false})
        index.for_each_reference(entry,
            [&](uint32_t file, uint64_t line, const LineText*, uint64_t column, bool definition) {
                if (definition == definitions)
                    found(file, line, column, definition);
            });
}

// An input's text as the scan read it: its lines without their
// newlines, one after the other.
struct FileText {
    std::string bytes;
    std::vector<size_t> starts{0};  // line k (from 1) is bytes[starts[k - 1], starts[k])
    uint64_t lines() const { return starts.size() - 1; }
    std::string_view line(uint64_t k) const
    {
        if (k == 0 || k > lines())
            return {};
        return std::string_view(bytes).substr(starts[k - 1], starts[k] - starts[k - 1]);
    }
};

struct FilePlan {
    std::vector<Place> places;  // by line and column once read
    FileText text;
    // The first line of every part of its page: parts[0] is 1.
    std::vector<uint64_t> parts;
    uint64_t last_line = 0;  // of its page: its last line or its last place's, the later
    int read_error = 0;  // errno of an open that failed (open_failed) or of a read
    bool open_failed = false;
    uint64_t lines_read = 0;
};

// Where a word's entry is: its page and its id there.
struct EntryAt {
    uint32_t page = 0;
    uint32_t id = 0;
};

// A run of one word's places on an entry page: from place first (its
// number among the word's places) to place end.  head: the entry's
// start; more: it goes on on the next page.
struct EntrySpan {
    uint32_t word;
    uint64_t first;
    uint64_t end;
    bool head;
    bool more;
};

enum class PageKind { index, word_list, file_part, entries, style, script, mark };

struct PageTask {
    PageKind kind;
    uint32_t number = 0;  // of the list page, the file, the entry page
    uint32_t part = 0;  // of a file's page
};

// The longest text an entry shows of a line: a window around the place
// in a longer one.
constexpr size_t shown_text_at_most = 64;
// The places of a word that its entry shows with their lines' text; the
// later ones are their line numbers alone, each a link all the same (a
// word found everywhere would take the site several times its input's
// size in copies of lines).
constexpr uint64_t places_with_text = 50;

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

bool is_sjis_lead(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// What an entry shows of line for the place at column, with where it
// was cut: the line without its blanks at either end, and of a longer
// one a window of at most shown_text_at_most bytes that holds the place,
// cut between characters.
struct Shown {
    std::string_view text;
    bool cut_before;
    bool cut_after;
};

Shown shown_text(std::string_view line, uint64_t column, PageCharset charset)
{
    size_t b = 0, e = line.size();
    while (b < e && is_blank(line[b]))
        b++;
    while (e > b && is_blank(line[e - 1]))
        e--;
    if (e - b <= shown_text_at_most)
        return {line.substr(b, e - b), false, false};
    size_t at = std::clamp<size_t>(column == 0 ? 0 : column - 1, b, e);
    size_t start = at > b + shown_text_at_most / 4 ? at - shown_text_at_most / 4 : b;
    size_t end = std::min(e, start + shown_text_at_most);
    start = std::max(b, end - shown_text_at_most);
    auto byte = [&](size_t i) { return static_cast<unsigned char>(line[i]); };
    if (charset == PageCharset::shift_jis) {
        // Characters from the start of the text: a second byte may look
        // like any other.
        size_t i = b;
        while (i < start)
            i += is_sjis_lead(byte(i)) && i + 1 < e ? 2 : 1;
        start = i;
        size_t last = start;
        while (i < end) {
            last = i;
            i += is_sjis_lead(byte(i)) && i + 1 < e ? 2 : 1;
        }
        end = i <= end ? i : last;
    } else {
        while (start < e && (byte(start) & 0xC0) == 0x80)
            start++;
        while (end > start && end < e && (byte(end) & 0xC0) == 0x80)
            end--;
    }
    return {line.substr(start, end - start), start > b, end < e};
}

std::string page_name(PageKind kind, uint32_t number, uint32_t part = 0)
{
    std::string name;
    switch (kind) {
    case PageKind::index: return "index.html";
    case PageKind::style: return "k.css";
    case PageKind::script: return "k.js";
    case PageKind::mark: return std::string(site_mark_name);
    case PageKind::word_list: name = "w"; break;
    case PageKind::file_part: name = "f"; break;
    case PageKind::entries: name = "e"; break;
    }
    append_number(name, number);
    if (part != 0) {
        name += '-';
        append_number(name, part + 1);
    }
    return name + ".html";
}

class Site {
public:
    Site(const SiteStyle& style)
        : style_(style)
        , files_(style.files.size())
    {
    }

    void collect();
    void read_files();
    void plan_entries();
    void plan_word_list();
    void write(int folder, std::string_view folder_name);

private:
    std::string page(const PageTask& task) const;
    void head(std::string& to, std::string_view title, bool script) const;
    void name(std::string& to, const FileEntry* f) const { escape(to, {f->name, f->name_len}); }
    void escape(std::string& to, std::string_view bytes) const
    {
        append_escaped(to, bytes, style_.charset);
    }
    void word_text(std::string& to, uint32_t word) const
    {
        escape(to, {words_[word]->word, words_[word]->word_len});
    }
    // The link to a word's entry, and to a line of a file's page.
    void entry_href(std::string& to, uint32_t word) const;
    void line_href(std::string& to, uint32_t file, uint64_t line) const;
    uint32_t part_of(uint32_t file, uint64_t line) const;

    void read_file(uint32_t file);
    void plan_parts(FilePlan& plan) const;
    size_t entry_bytes(uint64_t place, uint32_t file, uint64_t line) const;

    void index_page(std::string& to) const;
    void word_rows(std::string& to, uint32_t first, uint32_t end) const;
    void file_tree(std::string& to) const;
    void word_list_page(std::string& to, uint32_t list) const;
    void file_page(std::string& to, uint32_t file, uint32_t part) const;
    void file_line(std::string& to, std::string_view text, const Place* first, const Place* end) const;
    void entry_page(std::string& to, uint32_t number) const;
    void entry_span(std::string& to, const EntrySpan& span, uint32_t page, uint32_t id) const;

    const SiteStyle& style_;
    std::vector<const WordEntry*> words_;  // in word order
    std::vector<EntryAt> entry_at_;  // by word
    std::vector<FilePlan> files_;  // by file index
    std::vector<std::vector<EntrySpan>> entry_pages_;
    // The word list's pages by their first word, and the end; empty when
    // the index holds the list.
    std::vector<uint32_t> list_starts_;
    uint64_t places_ = 0;
    uint64_t definitions_ = 0;  // with -t: the places that are definitions
};

// Runs task(i) for every i below count, on the workers and the calling
// thread; a task may run twice (when a worker hands it back), so it must
// give the same result again.
void run_tasks(size_t count, unsigned workers, const std::function<void(size_t)>& task)
{
    std::vector<char> done(count);
    auto consume = [&](size_t i) {
        if (!done[i])
            task(i);
    };
    bool ran = workers > 0 &&
        run_in_order(
            count, workers, 4 * size_t{workers} + 4,
            [&]() -> produce_fn {
                return [&](size_t i) -> size_t {
                    task(i);
                    done[i] = 1;
                    return 0;
                };
            },
            consume);
    if (!ran)
        for (size_t i = 0; i < count; i++)
            task(i);
}

// Every file's places, in the order of their words: the words are cut
// into runs of about as many places each, and each run's places of a
// file go after the earlier runs' (counted first, run by run).
void Site::collect()
{
    style_.index.for_each_entry([&](const WordEntry* entry) {
        if (!style_.quiet || entry->ref_count != 0)
            words_.push_back(entry);
    });
    for (const WordEntry* entry : words_) {
        places_ += entry->ref_count;
        definitions_ += entry->definition_count;
    }
    // A count per file for each run, within a few megabytes in all.
    const size_t files = std::max<size_t>(files_.size(), 1);
    const size_t runs = style_.workers == 0
        ? 1
        : std::clamp<size_t>((16u << 20) / (sizeof(uint64_t) * files), 1,
              4 * (size_t{style_.workers} + 1));
    std::vector<uint32_t> run_start{0};  // the first word of every run, and the end
    const uint64_t per_run = places_ / runs + 1;
    uint64_t in_run = 0;
    for (uint32_t w = 0; w < words_.size(); w++) {
        if (in_run >= per_run) {
            run_start.push_back(w);
            in_run = 0;
        }
        in_run += words_[w]->ref_count;
    }
    run_start.push_back(static_cast<uint32_t>(words_.size()));
    const size_t run_count = run_start.size() - 1;
    std::vector<std::vector<uint64_t>> at(run_count);  // counts, then where each run's go
    run_tasks(run_count, style_.workers, [&](size_t r) {
        std::vector<uint64_t> counts(files_.size());
        for (uint32_t w = run_start[r]; w < run_start[r + 1]; w++)
            style_.index.for_each_reference(
                words_[w], [&](uint32_t file, uint64_t, const LineText*, uint64_t) { counts[file]++; });
        at[r] = std::move(counts);
    });
    for (size_t f = 0; f < files_.size(); f++) {
        uint64_t total = 0;
        for (size_t r = 0; r < run_count; r++) {
            const uint64_t count = at[r][f];
            at[r][f] = total;
            total += count;
        }
        files_[f].places.resize(total);
    }
    run_tasks(run_count, style_.workers, [&](size_t r) {
        std::vector<uint64_t> next = at[r];
        for (uint32_t w = run_start[r]; w < run_start[r + 1]; w++)
            style_.index.for_each_reference(words_[w],
                [&](uint32_t file, uint64_t line, const LineText*, uint64_t column, bool definition) {
                    auto col = static_cast<uint32_t>(std::min<uint64_t>(column, definition_bit - 1));
                    files_[file].places[next[file]++] = {line, col | (definition ? definition_bit : 0), w};
                });
    });
}

// Reads the file's text as the scan did, sorts its places and cuts its
// page into parts.  On a worker thread too: a failure is kept for the
// calling thread to report.
void Site::read_file(uint32_t file)
{
    FilePlan& plan = files_[file];
    plan.text = FileText();
    plan.read_error = 0;
    plan.open_failed = false;
    std::sort(plan.places.begin(), plan.places.end(), [](const Place& a, const Place& b) {
        return a.line != b.line ? a.line < b.line
                                : (a.column & ~definition_bit) < (b.column & ~definition_bit);
    });
    int fd = open_to_read_without_waiting(style_.files[file]->name);
    if (fd < 0) {
        plan.open_failed = true;
        plan.read_error = errno;
    } else {
        TextReader reader(fd, TextReader::default_size, style_.text);
        TextLine line;
        TextReader::Result result;
        while ((result = reader.next_line(line)) == TextReader::LINE) {
            plan.text.bytes.append(line.data, line.size);
            plan.text.starts.push_back(plan.text.bytes.size());
        }
        if (result == TextReader::ERROR)
            plan.read_error = reader.error();
        plan.lines_read = plan.text.lines();
    }
    plan.last_line = plan.text.lines();
    if (!plan.places.empty())
        plan.last_line = std::max(plan.last_line, plan.places.back().line);
    plan_parts(plan);
}

// A part ends near the page size, counted from its lines and places.
void Site::plan_parts(FilePlan& plan) const
{
    plan.parts.assign(1, 1);
    size_t bytes = 0;
    const Place* place = plan.places.data();
    const Place* places_end = place + plan.places.size();
    for (uint64_t line = 1; line <= plan.last_line; line++) {
        size_t here = plan.text.line(line).size() + 24;
        for (; place != places_end && place->line == line; place++)
            here += 24;
        if (bytes + here > style_.page_bytes && bytes != 0) {
            plan.parts.push_back(line);
            bytes = 0;
        }
        bytes += here;
    }
}

void Site::read_files()
{
    std::vector<uint32_t> todo;
    for (uint32_t f = 0; f < files_.size(); f++)
        if (!files_[f].places.empty())
            todo.push_back(f);
    auto report = [&](size_t i) {
        const FilePlan& plan = files_[todo[i]];
        const FileEntry* f = style_.files[todo[i]];
        if (plan.open_failed) {
            message_failed_call(f->name, plan.read_error, msg_cannot_open, {f->name});
            fatal_exit(failure_status());
        }
        if (plan.read_error != 0) {
            message_failed_call(f->name, plan.read_error, msg_read_error, {f->name, plan.lines_read});
            fatal_exit(failure_status());
        }
    };
    // A file a worker could not finish (out of memory) is read at its turn.
    std::vector<char> done(todo.size());
    auto consume = [&](size_t i) {
        if (!done[i])
            read_file(todo[i]);
        report(i);
    };
    bool ran = style_.workers > 0 &&
        run_in_order(
            todo.size(), style_.workers, 4 * size_t{style_.workers},
            [&]() -> produce_fn {
                return [&](size_t i) -> size_t {
                    read_file(todo[i]);
                    done[i] = 1;
                    return 0;
                };
            },
            consume);
    if (!ran)
        for (size_t i = 0; i < todo.size(); i++)
            consume(i);
}

size_t Site::entry_bytes(uint64_t place, uint32_t file, uint64_t line) const
{
    if (place >= places_with_text)
        return 40;
    // What the entry shows of the line is at most its length.
    const size_t shown = std::min(files_[file].text.line(line).size(), shown_text_at_most);
    return 48 + shown + shown / 4;
}

// Entries in word order, a page holding about page_bytes; a word longer
// than that goes on over pages of its own.
void Site::plan_entries()
{
    entry_at_.resize(words_.size());
    entry_pages_.emplace_back();
    size_t bytes = 0;
    auto next_page = [&] {
        entry_pages_.emplace_back();
        bytes = 0;
    };
    for (uint32_t w = 0; w < words_.size(); w++) {
        const WordEntry* entry = words_[w];
        size_t head = 200 + 2 * entry->word_len;
        if (bytes != 0 && bytes + head > style_.page_bytes)
            next_page();
        entry_at_[w] = {static_cast<uint32_t>(entry_pages_.size() - 1),
            static_cast<uint32_t>(entry_pages_.back().size())};
        EntrySpan span{w, 0, 0, true, false};
        bytes += head;
        uint32_t last_file = UINT32_MAX;
        uint64_t n = 0;
        for_each_place_listed(style_.index, entry, [&](uint32_t file, uint64_t line, uint64_t, bool) {
            size_t here = entry_bytes(n, file, line);
            if (file != last_file)
                here += 40 + 2 * style_.files[file]->name_len;
            last_file = file;
            if (bytes + here > style_.page_bytes && n > span.first) {
                span.end = n;
                span.more = true;
                entry_pages_.back().push_back(span);
                next_page();
                span = {w, n, n, false, false};
                bytes = head + 40 + 2 * style_.files[file]->name_len;
            }
            bytes += here;
            n++;
        });
        span.end = n;
        entry_pages_.back().push_back(span);
    }
}

// Each row of the word list is about this large.
size_t row_bytes(const WordEntry* entry)
{
    return 2 * entry->word_len + 60;
}

void Site::plan_word_list()
{
    size_t all = 0;
    for (const WordEntry* entry : words_)
        all += row_bytes(entry);
    if (all <= style_.page_bytes)
        return;
    size_t bytes = 0;
    for (uint32_t w = 0; w < words_.size(); w++) {
        if (w == 0 || bytes + row_bytes(words_[w]) > style_.page_bytes) {
            list_starts_.push_back(w);
            bytes = 0;
        }
        bytes += row_bytes(words_[w]);
    }
    list_starts_.push_back(static_cast<uint32_t>(words_.size()));
}

uint32_t Site::part_of(uint32_t file, uint64_t line) const
{
    const std::vector<uint64_t>& parts = files_[file].parts;
    auto after = std::upper_bound(parts.begin(), parts.end(), line);
    return static_cast<uint32_t>(after == parts.begin() ? 0 : after - parts.begin() - 1);
}

void Site::entry_href(std::string& to, uint32_t word) const
{
    to += "e";
    append_number(to, entry_at_[word].page);
    to += ".html#";
    append_number(to, entry_at_[word].id);
}

void Site::line_href(std::string& to, uint32_t file, uint64_t line) const
{
    to += page_name(PageKind::file_part, file, part_of(file, line));
    to += "#L";
    append_number(to, line);
}

void Site::head(std::string& to, std::string_view title, bool script) const
{
    to += "<!DOCTYPE html>\n<html><head><meta charset=";
    to += charset_name(style_.charset);
    to += "><meta name=viewport content=\"width=device-width\"><title>";
    to += title;
    to += "</title><link rel=stylesheet href=k.css>";
    if (script)
        to += "<script src=k.js defer></script>";
    to += "</head><body>\n";
}

// Rows of the word list: the word, a link to its entry, its places and
// its files.
void Site::word_rows(std::string& to, uint32_t first, uint32_t end) const
{
    to += definitions_ != 0
        ? "<table id=words><thead><tr><th>word<th>places<th>files<th>definitions</thead><tbody>\n"
        : "<table id=words><thead><tr><th>word<th>places<th>files</thead><tbody>\n";
    for (uint32_t w = first; w < end; w++) {
        to += "<tr><td><a href=";
        entry_href(to, w);
        to += '>';
        word_text(to, w);
        to += "</a><td>";
        append_number(to, words_[w]->ref_count);
        to += "<td>";
        append_number(to, words_[w]->file_count);
        if (definitions_ != 0) {
            to += "<td>";
            append_number(to, words_[w]->definition_count);
        }
        to += '\n';
    }
    to += "</tbody></table>\n";
}

// The files in their order, each folder of their names a level: a
// folder shared by files one after the other is shown once.
void Site::file_tree(std::string& to) const
{
    to += "<h2>Files</h2>\n<ul class=tree>\n";
    std::vector<std::string_view> open;  // the folders open, outermost first
    for (uint32_t i = 0; i < style_.files.size(); i++) {
        const FileEntry* f = style_.files[i];
        if (f->skipped)
            continue;
        std::string_view rest(f->name, f->name_len);
        std::vector<std::string_view> folders;
        for (size_t slash; (slash = rest.find('/')) != std::string_view::npos;) {
            folders.push_back(rest.substr(0, slash + 1));
            rest.remove_prefix(slash + 1);
        }
        size_t same = 0;
        while (same < open.size() && same < folders.size() && open[same] == folders[same])
            same++;
        for (size_t k = open.size(); k > same; k--)
            to += "</ul></details>\n";
        open.resize(same);
        for (size_t k = same; k < folders.size(); k++) {
            to += "<li><details open><summary>";
            escape(to, folders[k]);
            to += "</summary><ul>\n";
            open.push_back(folders[k]);
        }
        if (files_[i].places.empty()) {
            to += "<li class=none>";
            escape(to, rest);
        } else {
            to += "<li><a href=";
            to += page_name(PageKind::file_part, i);
            to += '>';
            escape(to, rest);
            to += "</a> <span class=n>";
            append_number(to, files_[i].places.size());
            to += "</span>";
        }
        to += '\n';
    }
    for (size_t k = open.size(); k > 0; k--)
        to += "</ul></details>\n";
    to += "</ul>\n";
}

// A count and its noun, "1 word" or "2 words".
static void append_count(std::string& to, size_t n, const char* one, const char* many)
{
    append_number(to, n);
    to += ' ';
    to += n == 1 ? one : many;
}

void Site::index_page(std::string& to) const
{
    head(to, "kovra: words and files", true);
    to += "<h1>Words and files</h1>\n<p class=n>";
    append_count(to, words_.size(), "word", "words");
    to += ", ";
    append_count(to, places_, "place", "places");
    to += ", ";
    if (definitions_ != 0) {
        append_count(to, definitions_, "definition", "definitions");
        to += ", ";
    }
    size_t kept = std::count_if(
        style_.files.begin(), style_.files.end(), [](const FileEntry* f) { return !f->skipped; });
    append_count(to, kept, "file", "files");
    to += "\n<p><input id=filter type=search placeholder=\"filter the words\" "
          "aria-label=\"filter the words\" autocomplete=off>\n";
    if (list_starts_.empty()) {
        word_rows(to, 0, static_cast<uint32_t>(words_.size()));
    } else {
        // The pages of the list, each by its first and last word.
        to += "<table id=words class=ranges><thead><tr><th>from<th>to<th>words</thead><tbody>\n";
        for (uint32_t k = 0; k + 1 < list_starts_.size(); k++) {
            to += "<tr><td><a href=";
            to += page_name(PageKind::word_list, k + 1);
            to += '>';
            word_text(to, list_starts_[k]);
            to += "</a><td>";
            word_text(to, list_starts_[k + 1] - 1);
            to += "<td>";
            append_number(to, list_starts_[k + 1] - list_starts_[k]);
            to += '\n';
        }
        to += "</tbody></table>\n";
    }
    file_tree(to);
    to += "</body></html>\n";
}

void Site::word_list_page(std::string& to, uint32_t list) const
{
    std::string title = "words ";
    escape(title, {words_[list_starts_[list - 1]]->word, words_[list_starts_[list - 1]]->word_len});
    head(to, title, true);
    to += "<nav><a href=index.html>index</a></nav>\n";
    to += "<p><input id=filter type=search placeholder=\"filter the words\" "
          "aria-label=\"filter the words\" autocomplete=off>\n";
    word_rows(to, list_starts_[list - 1], list_starts_[list]);
    to += "</body></html>\n";
}

// A line of a file's page: its text, each place a link to its word's
// entry.  A place that its text does not hold where the index says (the
// file changed since it was scanned) is still a link, after the text.
void Site::file_line(std::string& to, std::string_view text, const Place* first, const Place* end) const
{
    size_t at = 0;
    std::vector<const Place*> after;
    for (const Place* p = first; p != end; p++) {
        const uint32_t column = p->column & ~definition_bit;
        size_t start = column == 0 ? 0 : column - 1;
        size_t len = words_[p->word]->word_len;
        if (start < at || start + len > text.size()) {
            after.push_back(p);
            continue;
        }
        escape(to, text.substr(at, start - at));
        to += "<a href=";
        entry_href(to, p->word);
        to += (p->column & definition_bit) != 0 ? " class=d>" : ">";
        escape(to, text.substr(start, len));
        to += "</a>";
        at = start + len;
    }
    escape(to, text.substr(at));
    for (const Place* p : after) {
        to += " <a href=";
        entry_href(to, p->word);
        to += (p->column & definition_bit) != 0 ? " class=\"moved d\">" : " class=moved>";
        word_text(to, p->word);
        to += "</a>";
    }
}

void Site::file_page(std::string& to, uint32_t file, uint32_t part) const
{
    const FilePlan& plan = files_[file];
    const FileEntry* f = style_.files[file];
    std::string title;
    name(title, f);
    head(to, title, false);
    auto nav = [&] {
        to += "<nav><a href=index.html>index</a> &middot; <b>";
        to += title;
        to += "</b>";
        if (plan.parts.size() > 1) {
            to += " &middot; part ";
            append_number(to, part + 1);
            to += " of ";
            append_number(to, plan.parts.size());
            if (part > 0) {
                to += " &middot; <a href=";
                to += page_name(PageKind::file_part, file, part - 1);
                to += ">previous part</a>";
            }
            if (part + 1 < plan.parts.size()) {
                to += " &middot; <a href=";
                to += page_name(PageKind::file_part, file, part + 1);
                to += ">next part</a>";
            }
        }
        to += "</nav>\n";
    };
    nav();
    uint64_t first_line = plan.parts[part];
    uint64_t end_line = part + 1 < plan.parts.size() ? plan.parts[part + 1] : plan.last_line + 1;
    to += "<ol class=src start=";
    append_number(to, first_line);
    to += ">\n";
    const Place* place = std::lower_bound(plan.places.data(),
        plan.places.data() + plan.places.size(), first_line,
        [](const Place& p, uint64_t line) { return p.line < line; });
    const Place* places_end = plan.places.data() + plan.places.size();
    for (uint64_t line = first_line; line < end_line; line++) {
        const Place* first = place;
        while (place != places_end && place->line == line)
            place++;
        // No end tag: the next item ends the line, and the newline inside
        // its tag shows nothing.
        to += "<li\nid=L";
        append_number(to, line);
        to += '>';
        file_line(to, plan.text.line(line), first, place);
    }
    to += "</ol>\n";
    if (plan.parts.size() > 1)
        nav();
    to += "</body></html>\n";
}

// A span of a word's entry: its places by file, each a link to its
// line with what the entry shows of the line.
void Site::entry_span(std::string& to, const EntrySpan& span, uint32_t page, uint32_t id) const
{
    const WordEntry* entry = words_[span.word];
    to += "<section id=";
    append_number(to, id);
    to += "><h2>";
    word_text(to, span.word);
    if (!span.head) {
        to += " <a href=";
        entry_href(to, span.word);
        to += " class=back>(continued)</a>";
    }
    to += "</h2>\n";
    if (span.head) {
        to += "<p class=n>";
        append_number(to, entry->ref_count);
        to += entry->ref_count == 1 ? " place in " : " places in ";
        append_number(to, entry->file_count);
        to += entry->file_count == 1 ? " file" : " files";
        if (entry->definition_count != 0) {
            to += ", ";
            append_number(to, entry->definition_count);
            to += entry->definition_count == 1 ? " definition" : " definitions";
        }
        to += '\n';
    }
    uint32_t last_file = UINT32_MAX;
    uint64_t n = 0;
    // The places with text in a <pre>, a line each; the rest in a <p>,
    // whose end tag the next heading, list or the section's end implies.
    const char* open = nullptr;
    auto close = [&] {
        if (open != nullptr && open[1] == 'p')
            to += "</pre>\n";
        else if (open != nullptr)
            to += '\n';
        open = nullptr;
    };
    bool in_definitions = false;
    for_each_place_listed(style_.index, entry, [&](uint32_t file, uint64_t line, uint64_t column, bool definition) {
        const uint64_t place = n++;
        if (place < span.first || place >= span.end)
            return;
        const bool with_text = place < places_with_text;
        if (file != last_file || definition != in_definitions) {
            close();
            if (definition != in_definitions || place == span.first)
                to += definition ? "<p class=kind>definitions\n"
                    : entry->definition_count != 0 ? "<p class=kind>uses\n" : "";
            in_definitions = definition;
            to += "<h3>";
            name(to, style_.files[file]);
            to += "</h3>";
            last_file = file;
        }
        const char* wanted = with_text ? "<pre>\n" : "<p>";
        if (open != wanted) {
            close();
            to += wanted;
            open = wanted;
        }
        to += "<a href=";
        line_href(to, file, line);
        to += definition ? " class=d>" : ">";
        append_number(to, line);
        to += "</a>";
        if (!with_text) {
            to += ' ';
            return;
        }
        to += ' ';
        Shown shown = shown_text(files_[file].text.line(line), column, style_.charset);
        if (shown.cut_before)
            to += "&#x2026;";
        escape(to, shown.text);
        if (shown.cut_after)
            to += "&#x2026;";
        to += '\n';
    });
    close();
    if (span.more) {
        to += "<p class=more><a href=";
        to += page_name(PageKind::entries, page + 1);
        to += "#0>more places</a>\n";
    }
    to += "</section>\n";
}

void Site::entry_page(std::string& to, uint32_t number) const
{
    const std::vector<EntrySpan>& spans = entry_pages_[number];
    std::string title = "words";
    if (!spans.empty()) {
        title += ' ';
        word_text(title, spans.front().word);
    }
    head(to, title, false);
    to += "<nav><a href=index.html>index</a></nav>\n";
    for (uint32_t i = 0; i < spans.size(); i++)
        entry_span(to, spans[i], number, i);
    to += "</body></html>\n";
}

std::string Site::page(const PageTask& task) const
{
    std::string to;
    switch (task.kind) {
    case PageKind::index: index_page(to); break;
    case PageKind::word_list: word_list_page(to, task.number); break;
    case PageKind::file_part: file_page(to, task.number, task.part); break;
    case PageKind::entries: entry_page(to, task.number); break;
    case PageKind::style: to = site_style_sheet; break;
    case PageKind::script: to = site_filter_script; break;
    case PageKind::mark: to = "kovra site\n"; break;
    }
    return to;
}

// How writing a page went: 0, or the errno of the open or the write
// that failed.
struct PageOutcome {
    bool written = false;
    bool open_failed = false;
    int error = 0;
};

// Writes bytes to a new file name in folder (nothing may stand there).
PageOutcome write_page(int folder, const std::string& name, std::string_view bytes)
{
    int fd = keep_above_standard_streams(openat(
        folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666));
    if (fd < 0)
        return {false, true, errno};
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            return {false, false, error};
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    if (::close(fd) != 0)
        return {false, false, errno};
    return {true, false, 0};
}

// A page that could not be written ends the run with its message.
void report_page(std::string_view folder_name, const std::string& name, const PageOutcome& outcome)
{
    if (outcome.error == 0)
        return;
    std::string shown(folder_name);
    shown += '/';
    shown += name;
    message_failed_call(shown, outcome.error, outcome.open_failed ? msg_cannot_open : msg_write_error,
        {shown});
    fatal_exit(failure_status());
}

void Site::write(int folder, std::string_view folder_name)
{
    std::vector<PageTask> tasks;
    tasks.push_back({PageKind::mark});
    tasks.push_back({PageKind::style});
    tasks.push_back({PageKind::script});
    tasks.push_back({PageKind::index});
    for (uint32_t k = 1; k < list_starts_.size(); k++)
        tasks.push_back({PageKind::word_list, k});
    for (uint32_t f = 0; f < files_.size(); f++)
        if (!files_[f].places.empty())
            for (uint32_t part = 0; part < files_[f].parts.size(); part++)
                tasks.push_back({PageKind::file_part, f, part});
    for (uint32_t e = 0; e < entry_pages_.size(); e++)
        tasks.push_back({PageKind::entries, e});
    // The workers format and write the pages, each into a file of its own
    // in the new folder; the calling thread takes their outcomes in order
    // and reports the first failure.  A page a worker did not finish is
    // made again at its turn, over what the worker may have left of it.
    std::vector<PageOutcome> outcomes(tasks.size());
    auto make = [&](size_t i) {
        const PageTask& t = tasks[i];
        const std::string name = page_name(t.kind, t.number, t.part);
        const std::string bytes = page(t);
        outcomes[i] = write_page(folder, name, bytes);
    };
    auto consume = [&](size_t i) {
        const PageTask& t = tasks[i];
        const std::string name = page_name(t.kind, t.number, t.part);
        if (!outcomes[i].written && outcomes[i].error == 0) {
            unlinkat(folder, name.c_str(), 0);
            make(i);
        }
        report_page(folder_name, name, outcomes[i]);
    };
    OrderedTasks work;
    work.count = tasks.size();
    work.workers = style_.workers;
    work.window = 4 * size_t{style_.workers} + 4;
    work.make_producer = [&]() -> produce_fn {
        return [&](size_t i) -> size_t {
            make(i);
            return 0;
        };
    };
    work.release = [&](size_t i) { outcomes[i] = {}; };
    work.consume = consume;
    if (style_.workers == 0 || !run_in_order(work))
        for (size_t i = 0; i < tasks.size(); i++)
            consume(i);
}

bool is_page_name(std::string_view name)
{
    if (name == "index.html" || name == "k.css" || name == "k.js" || name == site_mark_name)
        return true;
    if (name.size() < 7 || (name[0] != 'w' && name[0] != 'f' && name[0] != 'e') ||
        name.substr(name.size() - 5) != ".html")
        return false;
    std::string_view digits = name.substr(1, name.size() - 6);
    bool dash = false, digit = false;
    for (char c : digits) {
        if (c == '-' && digit && !dash) {
            dash = true;
            digit = false;
        } else if (c >= '0' && c <= '9') {
            digit = true;
        } else {
            return false;
        }
    }
    return digit;
}

}  // namespace

void write_site(int folder, std::string_view folder_name, const SiteStyle& style)
{
    Site site(style);
    site.collect();
    site.read_files();
    site.plan_entries();
    site.plan_word_list();
    site.write(folder, folder_name);
}

bool holds_a_site(int folder)
{
    int fd = dup(folder);
    if (fd < 0)
        return false;
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
        return false;
    }
    bool marked = false, only_pages = true;
    while (const dirent* e = readdir(dir)) {
        std::string_view name = e->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        if (!is_page_name(name) || fstatat(folder, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode)) {
            only_pages = false;
            break;
        }
        if (name == site_mark_name)
            marked = true;
    }
    closedir(dir);
    return marked && only_pages;
}
