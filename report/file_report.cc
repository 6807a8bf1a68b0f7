#include "report/file_report.h"

#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "index/word_index.h"
#include "files/descriptors.h"
#include "text/fatal.h"
#include "text/format.h"
#include "text/messages.h"
#include "files/replace_file.h"
#include "text/textio.h"
#include "report/report_printer.h"
#include "settings/overwrite_guard.h"

// One walk of the index gives every file its words, in word order; the
// cost is one step per reference, however many files there are.
std::vector<WordList> ReportPrinter::words_by_file() const
{
    std::vector<WordList> lists(style_.files.size());
    index_.for_each_entry([&](const WordEntry* entry) {
        index_.for_each_reference(
            entry, [&](uint32_t file, uint64_t, const LineText*, uint64_t, bool definition) {
                WordList& list = lists[file];
                if (list.empty() || list.back().entry != entry)
                    list.push_back({entry});
                list.back().defined |= definition;
            });
    });
    return lists;
}

void ReportPrinter::print_words(TextWriter& w, const WordList& words) const
{
    for (const FileWord& listed : words)
        print(w, listed.defined ? fmt_file_word_defined : fmt_file_word, {listed.entry->word});
}

void ReportPrinter::print_file_order(TextWriter& w) const
{
    if (style_.json) {
        print_json_file_order(w);
        return;
    }
    std::vector<WordList> lists = words_by_file();
    for (const FileEntry* f : style_.files) {
        if (f->skipped)
            continue;
        print(w, fmt_line, {f->name});
        print_words(w, lists[f->index]);
    }
}

namespace {

bool is_lead_byte(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// "/" and ":" are never second bytes, so they always separate.
bool is_trail_byte(unsigned char c)
{
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

}  // namespace

const char* base_name(const char* path)
{
    const char* base = path;
    for (const char* p = path; *p != '\0'; p++) {
        if (is_lead_byte(static_cast<unsigned char>(p[0])) &&
            is_trail_byte(static_cast<unsigned char>(p[1])))
            p++;
        else if (*p == ':' || *p == '/' || *p == '\\')
            base = p + 1;
    }
    return base;
}

std::string& replace_extension(std::string& path, std::string_view ext)
{
    size_t base = base_name(path.c_str()) - path.c_str();
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < base) {
        path += '.';
    } else {
        path.resize(dot + 1);
    }
    path += ext;
    return path;
}

namespace {

[[noreturn]] void refuse(const Message& format, std::initializer_list<FmtArg> args)
{
    message(format, args);
    fatal_exit(failure_status());
}

// Ends the run before any report file is written when one would replace
// an input of this run, when two different inputs would share one, or
// when something other than a regular file stands at a report name (a
// link, which could lead out of the tree, a FIFO, a device, a socket, a
// folder).  A file the scan skipped gets no report.  A file named twice
// by one name is allowed: its report is written twice.
void check_report_names(const std::vector<FileEntry*>& inputs,
    const std::vector<std::string>& reports, OverwriteGuard& guard)
{
    const std::vector<std::string> keys = guard.identities_of(reports);
    const std::vector<bool> over_an_input = guard.would_overwrite_inputs(keys);
    // The first input to claim each report file.
    std::unordered_map<std::string_view, size_t> owner;
    for (size_t i = 0; i < inputs.size(); i++) {
        if (inputs[i]->skipped)
            continue;
        if (over_an_input[i])
            refuse(msg_report_is_input, {inputs[i]->name, reports[i]});
        auto [it, fresh] = owner.emplace(keys[i], i);
        size_t first = it->second;
        if (!fresh && strcmp(inputs[first]->name, inputs[i]->name) != 0 &&
            guard.identity_of_file(first) != guard.identity_of_file(i))
            refuse(msg_report_shared, {inputs[first]->name, inputs[i]->name, reports[i]});
        if (stands_no_regular_file(reports[i]))
            refuse(msg_report_not_a_file, {inputs[i]->name, reports[i]});
    }
}

// What stands at a report name may have changed since it was checked.
[[noreturn]] void refuse_report(const FileReplacement& target, const char* input)
{
    if (target.stands_no_regular_file())
        refuse(msg_report_not_a_file, {input, target.name()});
    refuse(msg_cannot_open, {target.name()});
}

int open_report(FileReplacement& target, const char* input)
{
    int fd = target.open();
    if (fd < 0)
        refuse_report(target, input);
    return fd;
}

}  // namespace

void write_report_files(const ReportPrinter& printer, OverwriteGuard& guard)
{
    const std::vector<FileEntry*>& inputs = printer.style().files;
    std::vector<std::string> reports;
    for (const FileEntry* f : inputs) {
        std::string name = f->name;
        reports.push_back(replace_extension(name, "___"));
    }
    check_report_names(inputs, reports, guard);
    const bool json = printer.style().json;
    std::vector<WordList> lists;
    std::vector<std::vector<WordRun>> runs;
    if (json)
        runs = printer.runs_by_file();
    else
        lists = printer.words_by_file();
    // One buffer for every report, taken before any report is opened;
    // each replaces its old file only once it is whole.
    constexpr size_t buffer_size = 8192;
    std::unique_ptr<char[]> buffer(new char[buffer_size]);
    for (size_t i = 0; i < inputs.size(); i++) {
        if (inputs[i]->skipped)
            continue;
        std::string name = reports[i];
        FileReplacement target(reports[i], ReplaceTarget::derived);
        TextWriter report(open_report(target, inputs[i]->name), std::move(name), buffer.get(),
            buffer_size);
        report.set_line_end(printer.style().line_end);
        if (json)
            printer.print_json_file_report(report, runs[i]);
        else
            printer.print_words(report, lists[i]);
        report.close();
        if (!target.commit())
            refuse_report(target, inputs[i]->name);
    }
}
