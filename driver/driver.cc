#include "driver/driver.h"

#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "index/word_index.h"
#include "index/word_table.h"
#include "platform/fatal.h"
#include "platform/format.h"
#include "platform/messages.h"
#include "platform/textio.h"
#include "report/file_report.h"
#include "report/report_printer.h"
#include "scan/parallel_scan.h"
#include "scan/thread_count.h"
#include "settings/overwrite_guard.h"
#include "settings/settings.h"

namespace {

// The report's buffer.  Its size changes nothing in the bytes written; a
// large one takes fewer writes.
constexpr size_t report_buffer_size = 1 << 20;

// While 0, plain names are search words; else every name but "--" and
// "++" is a file name.
int names_are_files = 0;

// Scanning threads besides the main one: KOVRA_THREADS - 1, or a number
// that suits the processors this process may run on.
unsigned worker_threads = 0;

void show_progress(const FileEntry* f)
{
    if (opt_verbose)
        message(fmt_progress, {f->name});
}

// A report written over one of the inputs would destroy it: refuse that
// before scanning.  Layout 4 does not use the -o name.
void refuse_output_that_is_an_input(OverwriteGuard& guard)
{
    if (output_name.empty() || opt_layout == 4)
        return;
    if (guard.would_overwrite_an_input(output_name)) {
        message(msg_output_is_input, {output_name});
        fatal_exit(1);
    }
}

void scan_files()
{
    // The index is the one place that says whether lines are kept: the
    // scanners and the report ask it.
    set_keep_line_texts(opt_keep_lines);
    WordTable table;
    table.build();
    scan_file_list(table, worker_threads, show_progress);
}

ReportStyle report_style()
{
    return {.files = file_table,
        .layout = opt_layout,
        .quiet = opt_quiet != 0,
        .names_only = opt_names_only != 0,
        .name_width = name_width};
}

void write_report(OverwriteGuard& guard)
{
    const ReportPrinter printer(report_style());
    if (opt_layout == 4) {
        write_report_files(printer, guard);
        return;
    }
    std::unique_ptr<TextWriter> file;
    if (!output_name.empty())
        file = std::make_unique<TextWriter>(must_fopen(output_name.c_str(), "wt"), output_name);
    TextWriter& out = file ? *file : std_out();
    out.set_line_flush(false);
    out.set_buffer_size(report_buffer_size);
    if (opt_layout == 3)
        printer.print_file_order(out);
    else
        printer.print_word_order(out, worker_threads);
    if (file)
        file->close();
}

}  // namespace

void show_usage()
{
    // The text ends in a newline, and one more follows it.
    message(fmt_line, {text_bytes(usage_text)});
    fatal_exit(0);
}

void dispatch_name(const char* name)
{
    if (strcmp(name, "--") == 0)
        names_are_files = 1;
    else if (strcmp(name, "++") == 0)
        names_are_files = 0;
    else if (!names_are_files && name[0] == '-')
        parse_option(name);
    else if (!names_are_files)
        add_search_word(name);
    else
        add_file_name(name);
}

int kovra_main(int argc, char** argv)
{
    install_memory_handler();
    worker_threads = thread_count_from_environment() - 1;
    // A write past the file-size limit then fails with EFBIG and is
    // reported like any failed write, instead of killing the run.
    signal(SIGXFSZ, SIG_IGN);
    // Progress lines show as they happen on a terminal.
    std_out().set_line_flush(isatty(STDOUT_FILENO));
    if (argc < 2)
        show_usage();
    create_word_index();
    // A response file is an input of the run too: no report goes over it.
    std::vector<std::string> response_files;
    for (int i = 1; i < argc; i++) {
        if (argv[i][0] == '@') {
            response_files.emplace_back(argv[i] + 1);
            read_response_file(argv[i] + 1);
        } else {
            dispatch_name(argv[i]);
        }
    }
    if (file_table.empty()) {
        message(msg_no_file);
        fatal_exit(1);
    }
    OverwriteGuard guard(file_table, response_files, worker_threads);
    refuse_output_that_is_an_input(guard);
    scan_files();
    write_report(guard);
    destroy_word_index();
    std_out().close();
    return 0;
}
