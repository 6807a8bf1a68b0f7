#include "driver/driver.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "index/vocabulary.h"
#include "index/word_index.h"
#include "index/word_table.h"
#include "base/allocator_arenas.h"
#include "files/descriptors.h"
#include "text/fatal.h"
#include "text/format.h"
#include "text/messages.h"
#include "files/replace_file.h"
#include "text/std_out.h"
#include "text/textio.h"
#include "report/file_report.h"
#include "report/report_printer.h"
#include "scan/parallel_scan.h"
#include "parallel/thread_count.h"
#include "walk/folder_walk.h"
#include "walk/git_rules.h"
#include "driver/hints.h"
#include "driver/name_routing.h"
#include "driver/options.h"
#include "driver/progress_line.h"
#include "settings/overwrite_guard.h"
#include "settings/settings.h"

namespace {

// The report's buffer.  Its size changes nothing in the bytes written; a
// large one takes fewer writes.
constexpr size_t report_buffer_size = 1 << 20;


// Scanning threads besides the main one: KOVRA_THREADS - 1, or a number
// that suits the processors this process may run on.
unsigned worker_threads = 0;

enum class Progress { none, lines, one_line };

// As -v and -v- say; without either, a line per file, but with -u one
// line redrawn on the terminal of standard error, and none when that is no
// terminal, as Unix tools show progress.
Progress progress_wanted()
{
    if (opt_verbose != -1)
        return opt_verbose != 0 ? Progress::lines : Progress::none;
    if (!opt_unix)
        return Progress::lines;
    return isatty(STDERR_FILENO) ? Progress::one_line : Progress::none;
}

// How the scan shows its progress, and the one line while it is drawn.
Progress progress_shown = Progress::lines;
ProgressLine* progress_line = nullptr;

void show_progress(const FileEntry* f)
{
    if (progress_shown == Progress::lines)
        message(fmt_progress, {f->name});
    else if (progress_line != nullptr)
        progress_line->at_file(f);
}

// Whether the report is file-order layout 3 or 4 (-c and -g choose
// layouts of their own, and -l's list takes the place of any).
bool by_file_layout(int layout)
{
    return opt_layout == layout && !opt_counts && !opt_editor_lines && !opt_words_not_found;
}

// The line end of everything written: CR LF, or LF with -u.
std::string_view line_end()
{
    return opt_unix ? "\n" : "\r\n";
}

// A report written over one of the inputs would destroy it: refuse that
// before scanning.  Layout 4 does not use the -o name.
void refuse_output_that_is_an_input(OverwriteGuard& guard)
{
    if (output_name.empty() || by_file_layout(4))
        return;
    if (guard.would_overwrite_an_input(output_name)) {
        message(msg_output_is_input, {output_name});
        fatal_exit(failure_status());
    }
}

// With -r, a folder of the file table stands for the files under it, in
// the walk's order; a name that is no folder keeps its entry.  A folder or
// entry the walk cannot read takes a place of its own, where the scan
// reports it.
void walk_named_folders()
{
    std::vector<FileEntry*> named;
    named.swap(file_table);
    FileEntry* current = nullptr;
    // Each walking thread holds a folder open: the main thread keeps
    // descriptors of its own, as in the scan.
    std::optional<GitRules> git;
    if (opt_git_ignore)
        git.emplace();
    FolderWalker walker(
        NamePatterns(walk_patterns), std::min(worker_threads, workers_for_descriptors()),
        [&](const char* name, size_t, bool found_by_walk) {
            if (found_by_walk)
                add_file_name(name, FileSource::walked);
            else
                add_file_entry(current);
        },
        [](const char* name, int error) {
            add_file_name(name, FileSource::walk_failure)->walk_error = error;
        },
        git ? &*git : nullptr);
    for (FileEntry* f : named) {
        current = f;
        const size_t before = file_table.size();
        walker.walk_name(f->name);
        // Only a folder gives no entry at all: it held no file selected.
        if (opt_unix && file_table.size() == before)
            warn_walk_found_nothing(f->name, walk_patterns);
    }
}

// A walked file that failed was reported and the run went on.
bool some_file_failed()
{
    return std::any_of(
        file_table.begin(), file_table.end(), [](const FileEntry* f) { return f->failed; });
}

// A failure the run went on after wins; with -u, grep's statuses: 0 when
// a search word was found, 1 when none was.
int run_status()
{
    if (some_file_failed())
        return failure_status();
    return !opt_unix || some_word_found() ? 0 : 1;
}

void scan_files()
{
    // The index is the one place that says whether lines are kept: the
    // scanners and the report ask it.
    fix_cell_layout({.line_texts = opt_keep_lines != 0,
        .columns = opt_editor_lines && !opt_names_only,
        // Counts, -n and -l need no places.
        .places = !opt_counts && !opt_words_not_found &&
            !(opt_names_only && !by_file_layout(3) && !by_file_layout(4))});
    progress_shown = progress_wanted();
    std::optional<ProgressLine> line;
    if (progress_shown == Progress::one_line) {
        std_err().flush();
        progress_line = &line.emplace(STDERR_FILENO, file_table);
    }
    // With -a the table holds the stop list, and the index the words the
    // scan finds.
    WordTable table;
    table.build();
    if (opt_all_words)
        begin_vocabulary();
    // Input is read as the text the command line ends in: -u anywhere
    // makes it Unix text.
    const std::vector<FileOutcome> outcomes = scan_file_list(table,
        {.files = file_table,
            .workers = worker_threads,
            .text = opt_unix ? TextMode::unix_text : TextMode::dos,
            .before_file = show_progress});
    // The report and the run's status read them from the file table.
    for (size_t i = 0; i < outcomes.size(); i++) {
        file_table[i]->skipped = outcomes[i].skipped;
        file_table[i]->failed = outcomes[i].failed;
    }
    progress_line = nullptr;
    if (opt_all_words)
        finish_vocabulary();
}

// Under -u the name column is padded to the longest name but never past
// this: a long path widens its own line only, and the fields stay
// tab-separated, so lines fit a terminal and read the same in a pipe.
constexpr size_t unix_name_width_at_most = 32;

size_t name_width()
{
    // Only the files kept count: a file the scan skipped is in no report.
    const size_t longest = name_width_of_kept_files();
    return opt_unix ? std::min(longest, unix_name_width_at_most) : longest;
}

ReportStyle report_style()
{
    return {.files = file_table,
        .layout = opt_layout,
        .quiet = opt_quiet != 0,
        .names_only = opt_names_only != 0,
        .name_width = name_width(),
        .line_end = line_end(),
        .editor_lines = opt_editor_lines != 0,
        .counts = opt_counts != 0,
        .words_not_found = opt_words_not_found != 0};
}

void write_report(OverwriteGuard& guard)
{
    const ReportPrinter printer(report_style());
    if (by_file_layout(4)) {
        write_report_files(printer, guard);
        return;
    }
    // The writer's memory and name first: running out of memory must find
    // the old report untouched.  It is replaced once the new one is whole.
    std::unique_ptr<char[]> buffer;
    std::unique_ptr<FileReplacement> target;
    std::unique_ptr<TextWriter> file;
    if (!output_name.empty()) {
        buffer.reset(new char[report_buffer_size]);
        std::string name = output_name;
        target = std::make_unique<FileReplacement>(output_name);
        // The name was checked before the scan; a link made since could
        // lead the rename onto an input.
        target->set_rename_check([&guard](const std::string& replaced) {
            if (guard.would_overwrite_an_input(replaced)) {
                message(msg_output_is_input, {output_name});
                fatal_exit(failure_status());
            }
            return true;
        });
        file = std::make_unique<TextWriter>(
            target->must_open(), std::move(name), buffer.get(), report_buffer_size);
        file->set_line_end(line_end());
    }
    TextWriter& out = file ? *file : std_out();
    if (!file) {
        out.set_line_flush(false);
        out.set_buffer_size(report_buffer_size);
    }
    if (by_file_layout(3))
        printer.print_file_order(out);
    else
        printer.print_word_order(out, worker_threads);
    if (file) {
        file->close();
        target->must_commit();
    }
}

}  // namespace

int kovra_main(int argc, char** argv)
{
    // A write past the file-size limit then fails with EFBIG and is
    // reported like any failed write, instead of killing the run; set
    // aside before anything, a message too, can be written.
    signal(SIGXFSZ, SIG_IGN);
    install_failure_handlers();
    share_allocator_arenas_under_address_limit();
    // The environment first: its messages come before any option is read.
    if (!read_message_setting()) {
        message(msg_unknown_messages, {getenv("KOVRA_MESSAGES")});
        fatal_exit(failure_status());
    }
    const unsigned threads = thread_count_from_environment();
    if (threads == 0) {
        message(msg_bad_threads, {getenv("KOVRA_THREADS")});
        fatal_exit(failure_status());
    }
    worker_threads = threads - 1;
    // Progress lines show as they happen on a terminal.
    std_out().set_line_flush(isatty(STDOUT_FILENO));
    create_word_index();
    // A response file and the config file are inputs of the run too: no
    // report goes over them.
    const std::vector<std::string> response_files = route_arguments(argc, argv);
    // An empty command line asks for the usage; after a -u of the config
    // file, as the usage error it is.
    if (argc < 2)
        show_usage(opt_unix ? failure_status() : 0);
    if (file_table.empty()) {
        message(msg_no_file);
        if (opt_unix)
            hint_files_among_words(argc, argv);
        fatal_exit(failure_status());
    }
    if (opt_unix)
        warn_words_never_found();
    if (opt_walk)
        walk_named_folders();
    OverwriteGuard guard(file_table, response_files, worker_threads);
    refuse_output_that_is_an_input(guard);
    scan_files();
    write_report(guard);
    const int status = run_status();
    destroy_word_index();
    std_err().flush();
    std_out().close();
    return status;
}
