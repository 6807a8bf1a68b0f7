#include "driver/driver.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

#include "settings/settings.h"
#include "index/word_index.h"
#include "platform/fatal.h"
#include "platform/file_identity.h"
#include "platform/format.h"
#include "platform/messages.h"
#include "platform/ordered_work.h"
#include "platform/textio.h"
#include "report/file_report.h"
#include "report/word_report.h"
#include "index/word_table.h"
#include "scan/parallel_scan.h"
#include "scan/thread_count.h"

namespace {

// The report's buffer.  Its size changes nothing in the bytes written; a
// large one takes fewer writes.
constexpr size_t report_buffer_size = 1 << 20;

// While 0, plain names are search words; else every name but "--" and
// "++" is a file name.
int names_are_files = 0;

void compute_name_width()
{
    for (const FileEntry* f = file_list; f != nullptr; f = f->next)
        name_width = std::max(name_width, f->name_len);
}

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
void refuse_output_that_is_an_input()
{
    if (output_name.empty() || opt_layout == 4)
        return;
    const std::string output = file_identity(output_name);
    // A look at every input on disk: for a long list, a share of it on
    // each worker thread.
    constexpr size_t inputs_per_task = 256;
    const size_t tasks = (file_table.size() + inputs_per_task - 1) / inputs_per_task;
    std::vector<char> clash(tasks, 0);
    auto look = [&](size_t task) -> size_t {
        size_t end = std::min(file_table.size(), (task + 1) * inputs_per_task);
        for (size_t i = task * inputs_per_task; i < end && !clash[task]; i++)
            clash[task] = file_identity(file_table[i]->name) == output;
        return 0;
    };
    auto refuse_on_clash = [&](size_t task) {
        if (clash[task]) {
            message(msg_output_is_input, {output_name});
            fatal_exit(1);
        }
    };
    auto make_looker = [&]() -> produce_fn { return look; };
    if (tasks > 1 && worker_threads > 0 &&
        run_in_order(tasks, std::min<size_t>(worker_threads, tasks), tasks, make_looker,
            refuse_on_clash))
        return;
    for (size_t task = 0; task < tasks; task++) {
        look(task);
        refuse_on_clash(task);
    }
}

void scan_files()
{
    set_keep_line_texts(opt_keep_lines);
    WordTable table;
    table.build(word_index);
    scan_file_list(table, opt_keep_lines, worker_threads, show_progress);
}

void write_report()
{
    if (opt_layout == 4) {
        write_report_files();
        return;
    }
    std::unique_ptr<TextWriter> file;
    if (!output_name.empty())
        file = std::make_unique<TextWriter>(must_fopen(output_name.c_str(), "wt"), output_name);
    out = file ? file.get() : &std_out();
    out->set_line_flush(false);
    out->set_buffer_size(report_buffer_size);
    if (opt_layout == 3)
        print_file_order_report();
    else
        print_word_order_report(*out, worker_threads);
    if (file)
        file->close();
    out = nullptr;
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
    // A write past the file-size limit then fails with EFBIG and is
    // reported like any failed write, instead of killing the run; set
    // aside before anything, a message too, can be written.
    signal(SIGXFSZ, SIG_IGN);
    install_memory_handler();
    worker_threads = thread_count_from_environment() - 1;
    // Progress lines show as they happen on a terminal.
    std_out().set_line_flush(isatty(STDOUT_FILENO));
    if (argc < 2)
        show_usage();
    create_word_index();
    for (int i = 1; i < argc; i++) {
        if (argv[i][0] == '@')
            read_response_file(argv[i] + 1);
        else
            dispatch_name(argv[i]);
    }
    if (file_list == nullptr) {
        message(msg_no_file);
        fatal_exit(1);
    }
    refuse_output_that_is_an_input();
    compute_name_width();
    scan_files();
    write_report();
    destroy_word_index();
    std_out().close();
    return 0;
}
