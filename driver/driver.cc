#include "driver/driver.h"

#include <algorithm>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "index/word_index.h"
#include "base/allocator_arenas.h"
#include "files/descriptors.h"
#include "text/fatal.h"
#include "text/format.h"
#include "text/messages.h"
#include "files/replace_file.h"
#include "files/replace_folder.h"
#include "site/site_writer.h"
#include "text/std_out.h"
#include "text/textio.h"
#include "report/file_report.h"
#include "report/report_printer.h"
#include "scan/parallel_scan.h"
#include "parallel/thread_count.h"
#include "walk/folder_walk.h"
#include "walk/git_rules.h"
#include "driver/config_file.h"
#include "driver/hints.h"
#include "driver/name_routing.h"
#include "driver/options.h"
#include "driver/progress_line.h"
#include "driver/run_options.h"
#include "settings/overwrite_guard.h"
#include "settings/file_table.h"
#include "tags/tags_reader.h"
#include "words/word_rules.h"

namespace {

// The report's buffer.  Its size changes nothing in the bytes written; a
// large one takes fewer writes.
constexpr size_t report_buffer_size = 1 << 20;

// Under -u the name column is padded to the longest name but never past
// this: a long path widens its own line only, and the fields stay
// tab-separated, so lines fit a terminal and read the same in a pipe.
constexpr size_t unix_name_width_at_most = 32;

enum class Progress { none, lines, one_line };

// What -u changes in the rest of the run, decided here and nowhere else
// (the messages written while the command line is read follow it from
// where it stands: options.cc turns the streams over).
struct Conventions {
    bool unix = false;  // -u
    std::string_view line_end = "\r\n";  // of everything written: CR LF, or LF
    TextMode text = TextMode::dos;  // how input is read: -u anywhere makes it Unix text
    size_t name_width_at_most = SIZE_MAX;  // the file-name column
    // grep's statuses: 0 when a search word was found, 1 when none was.
    bool status_tells_found = false;
    // The warnings and hints that name the cause of a silent or puzzling
    // answer (hints.h).
    bool explains = false;
    // A named file that cannot be opened or read is reported and the run
    // goes on, as grep goes on (its status is an error's).
    bool named_failure_goes_on = false;
    // Progress without -v or -v-: a line per file, or one line redrawn on
    // the terminal of standard error and none when that is no terminal, as
    // Unix tools show progress.
    Progress progress = Progress::lines;
};

Conventions conventions_of(const RunOptions& run)
{
    // The progress of -j is the one of -u: the lines are for a program.
    if (!run.unix_conventions)
        return {.progress = !run.json_lines ? Progress::lines
                : isatty(STDERR_FILENO)     ? Progress::one_line
                                            : Progress::none};
    return {.unix = true,
        .line_end = "\n",
        .text = TextMode::unix_text,
        .name_width_at_most = unix_name_width_at_most,
        .status_tells_found = true,
        .explains = true,
        .named_failure_goes_on = true,
        .progress = isatty(STDERR_FILENO) ? Progress::one_line : Progress::none};
}

// The report's form: -l's list, -n's names, -c's counts, -g's editor
// lines or a layout of -x, decided here and nowhere else.
enum class ReportForm {
    grouped,  // -x0
    flat,  // -x1 and the numbers without a layout of their own
    pairs,  // -x2
    by_file,  // -x3: every file's name, then its words
    file_per_file,  // -x4: a report file beside every input
    editor_lines,  // -g
    counts,  // -c
    names,  // -n in a word-order form: the words found
    words_not_found,  // -l: the search words found nowhere
    site,  // -sFOLDER: pages for a browser in a folder
};

ReportForm report_form(const RunOptions& run)
{
    // -s takes the place of any, -l of the others; -n that of every
    // word-order form.
    if (!run.site_folder.empty())
        return ReportForm::site;
    if (run.words_not_found)
        return ReportForm::words_not_found;
    if (run.layout_choice == LayoutChoice::counts)
        return run.names_only ? ReportForm::names : ReportForm::counts;
    if (run.layout_choice == LayoutChoice::editor_lines)
        return run.names_only ? ReportForm::names : ReportForm::editor_lines;
    if (run.layout == 3)
        return ReportForm::by_file;
    if (run.layout == 4)
        return ReportForm::file_per_file;
    if (run.names_only)
        return ReportForm::names;
    return run.layout == 0 ? ReportForm::grouped
        : run.layout == 2  ? ReportForm::pairs
                           : ReportForm::flat;
}

// What the run does, decided once from its options: what each room below
// is handed is made from this.
struct RunPlan {
    const RunOptions& options;
    Conventions conventions;
    ReportForm form;
    WordRules rules;  // -i, -e, -w
    unsigned workers;  // scanning threads besides the main one
};

RunPlan plan_of(const RunOptions& run, unsigned workers)
{
    return {.options = run,
        .conventions = conventions_of(run),
        .form = report_form(run),
        .rules = make_word_rules(run.fold_case, run.encoding, run.extra_word_chars.c_str()),
        .workers = workers};
}

// The index's cell layout: what every occurrence keeps.
CellLayout cell_layout_of(const RunPlan& plan)
{
    const ReportForm form = plan.form;
    // A site reads its lines from the inputs again, and links every place
    // at its column.
    return {.line_texts = plan.options.keep_lines && form != ReportForm::site,
        .columns = form == ReportForm::editor_lines || form == ReportForm::site ||
            plan.options.json_lines,
        // Counts, -n and -l need no places.
        .places = form != ReportForm::counts && form != ReportForm::names &&
            form != ReportForm::words_not_found};
}

Progress progress_wanted(const RunPlan& plan)
{
    if (plan.options.progress)
        return *plan.options.progress ? Progress::lines : Progress::none;
    return plan.conventions.progress;
}

// How the scan shows its progress, and the one line while it is drawn.
struct ProgressShown {
    Progress progress;
    ProgressLine* line;

    // At a file's turn (BeforeFile).
    static void at_file(void* context, const FileEntry* f)
    {
        const auto* shown = static_cast<const ProgressShown*>(context);
        if (shown->progress == Progress::lines)
            message(fmt_progress, {f->name});
        else if (shown->line != nullptr)
            shown->line->at_file(f);
    }
};

// A report written over one of the inputs would destroy it: refuse that
// before scanning.  Layout 4 does not use the -o name.
void refuse_output_that_is_an_input(const RunPlan& plan, OverwriteGuard& guard)
{
    const std::string& output_name = plan.options.output_name;
    if (output_name.empty() || plan.form == ReportForm::file_per_file)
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
void walk_named_folders(
    const RunPlan& plan, FileTable& file_table, const std::vector<RoutedArgument>& arguments)
{
    FileTable named;
    named.swap(file_table);
    FileEntry* current = nullptr;
    // Each walking thread holds a folder open: the main thread keeps
    // descriptors of its own, as in the scan.
    std::optional<GitRules> git;
    if (plan.options.git_ignore)
        git.emplace();
    const std::string& patterns = plan.options.walk_patterns;
    FolderWalker walker(
        NamePatterns(patterns), std::min(plan.workers, workers_for_descriptors()),
        [&](const char* name, size_t, bool found_by_walk) {
            if (found_by_walk)
                add_file_name(file_table, name, FileSource::walked);
            else
                add_file_entry(file_table, current);
        },
        [&](const char* name, int error) {
            add_file_name(file_table, name, FileSource::walk_failure)->walk_error = error;
        },
        git ? &*git : nullptr,
        [&](const char* name, int error) {
            if (plan.conventions.explains)
                message(msg_rules_unread, {name, strerror(error)});
        });
    bool found_nothing = false;
    for (FileEntry* f : named) {
        current = f;
        const size_t before = file_table.size();
        walker.walk_name(f->name);
        // Only a folder gives no entry at all: it held no file selected.
        if (plan.conventions.explains && file_table.size() == before) {
            warn_walk_found_nothing(f->name, patterns);
            found_nothing = true;
        }
    }
    if (found_nothing)
        hint_walk_patterns(arguments, patterns);
}

// A walked file that failed was reported and the run went on.
bool some_file_failed(const FileTable& file_table)
{
    return std::any_of(
        file_table.begin(), file_table.end(), [](const FileEntry* f) { return f->failed; });
}

// A failure the run went on after wins (a file's, a tags file's); then, as
// the conventions say.
int run_status(
    const RunPlan& plan, const FileTable& file_table, const WordIndex& index, bool tags_failed)
{
    if (some_file_failed(file_table) || tags_failed)
        return failure_status();
    return !plan.conventions.status_tells_found || index.some_word_found() ? 0 : 1;
}

// With -t, once the file table is whole: the tags of its files, from
// every tags file named.
std::optional<TagSet> read_tags(const RunPlan& plan, const FileTable& file_table)
{
    const RunOptions& run = plan.options;
    if (run.tags_files.empty())
        return std::nullopt;
    InputNames inputs;
    for (const FileEntry* f : file_table)
        inputs.add(std::string_view(f->name, f->name_len), f->index);
    TagsReader reader(inputs, file_table.size(), plan.rules, plan.workers);
    for (const std::string& name : run.tags_files)
        reader.read(name);
    return reader.take();
}

// With no search word named, the tags' names are the search words, each
// once.
void take_tag_names_as_words(const TagSet& tags, WordIndex& index)
{
    bool named = false;
    index.for_each_entry([&](const WordEntry*) { named = true; });
    if (named)
        return;
    for (std::string_view name : tags.names)
        index.add_search_word(name.data());
}

void scan_files(
    const RunPlan& plan, FileTable& file_table, WordIndex& index, std::optional<TagSet>& tags)
{
    // What every occurrence keeps, for the cells written, the scanners and
    // the report.
    index.fix_cell_layout(cell_layout_of(plan));
    ProgressShown progress{progress_wanted(plan), nullptr};
    std::optional<ProgressLine> line;
    if (progress.progress == Progress::one_line) {
        std_err().flush();
        progress.line = &line.emplace(STDERR_FILENO, file_table);
    }
    // With -a the table holds the stop list, and the index the words the
    // scan finds.
    const WordTable& table = index.build_table(plan.rules);
    if (plan.options.all_words)
        index.begin_vocabulary(plan.rules.fold_case);
    std::optional<Definitions> definitions;
    if (tags)
        definitions.emplace(resolve_tags(*tags, plan.options.all_words ? nullptr : &table));
    const WordSearch search{.table = table,
        .rules = plan.rules,
        .index = index,
        .cells = index.cell_layout(),
        .all_words = plan.options.all_words,
        .definitions = definitions ? &*definitions : nullptr};
    const std::vector<FileOutcome> outcomes = scan_file_list(search,
        {.files = file_table,
            .workers = plan.workers,
            .text = plan.conventions.text,
            .before_file = {ProgressShown::at_file, &progress}});
    // The report and the run's status read them from the file table.
    for (size_t i = 0; i < outcomes.size(); i++) {
        file_table[i]->skipped = outcomes[i].skipped;
        file_table[i]->failed = outcomes[i].failed;
    }
    if (plan.options.all_words)
        index.finish_vocabulary();
}

ReportStyle report_style(const RunPlan& plan, const FileTable& file_table)
{
    const ReportForm form = plan.form;
    const RunOptions& run = plan.options;
    // Only the files kept count: a file the scan skipped is in no report.
    const size_t name_width =
        std::min(name_width_of_kept_files(file_table), plan.conventions.name_width_at_most);
    return {.files = file_table,
        .layout = form == ReportForm::editor_lines ? int16_t{1} : run.layout,
        .quiet = run.quiet,
        // -n's records are the words found also in the file-order layouts.
        .names_only = form == ReportForm::names ||
            (run.json_lines && run.names_only &&
                (form == ReportForm::by_file || form == ReportForm::file_per_file)),
        .name_width = name_width,
        .line_end = plan.conventions.line_end,
        .editor_lines = form == ReportForm::editor_lines,
        .counts = form == ReportForm::counts,
        .words_not_found = form == ReportForm::words_not_found,
        .definitions = !run.tags_files.empty(),
        .json = run.json_lines};
}

[[noreturn]] void refuse_site(const std::string& folder)
{
    message(msg_site_not_replaced, {folder});
    fatal_exit(failure_status());
}

// A site replaces only a site: refused before the scan when anything else
// stands at its name, or when a page of the old site is an input of this
// run (replacing the folder would remove it).
void refuse_site_over_anything_else(const RunPlan& plan, OverwriteGuard& guard)
{
    if (plan.form != ReportForm::site)
        return;
    const std::string& name = plan.options.site_folder;
    FolderReplacement target(name, holds_a_site);
    if (!target.may_replace()) {
        if (errno == EEXIST)
            refuse_site(name);
        message_failed_call(name, errno, msg_cannot_open, {name});
        fatal_exit(failure_status());
    }
    std::error_code error;
    for (const auto& page : std::filesystem::directory_iterator(name, error)) {
        const std::string path = page.path().string();
        if (guard.would_overwrite_an_input(path)) {
            message(msg_output_is_input, {path});
            fatal_exit(failure_status());
        }
    }
}

// The site is built in a new folder beside its name and put in its place
// once whole.
void write_site_folder(const RunPlan& plan, const FileTable& file_table, const WordIndex& index)
{
    const std::string& name = plan.options.site_folder;
    FolderReplacement target(name, holds_a_site);
    int folder = target.open();
    if (folder < 0) {
        message_failed_call(name, errno, msg_cannot_open, {name});
        fatal_exit(failure_status());
    }
    write_site(folder, name,
        {.index = index,
            .files = file_table,
            .text = plan.conventions.text,
            .charset = plan.options.encoding == TextEncoding::sjis ? PageCharset::shift_jis
                                                                   : PageCharset::utf8,
            .quiet = plan.options.quiet,
            .workers = plan.workers});
    if (!target.commit()) {
        if (errno == EEXIST)
            refuse_site(name);
        message_failed_call(name, errno, msg_cannot_open, {name});
        fatal_exit(failure_status());
    }
}

void write_report(const RunPlan& plan, const FileTable& file_table, const WordIndex& index,
    OverwriteGuard& guard)
{
    if (plan.form == ReportForm::site) {
        write_site_folder(plan, file_table, index);
        return;
    }
    const ReportPrinter printer(index, report_style(plan, file_table));
    if (plan.form == ReportForm::file_per_file) {
        write_report_files(printer, guard);
        return;
    }
    const std::string& output_name = plan.options.output_name;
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
        target->set_rename_check([&guard, &output_name](const std::string& replaced) {
            if (guard.would_overwrite_an_input(replaced)) {
                message(msg_output_is_input, {output_name});
                fatal_exit(failure_status());
            }
            return true;
        });
        file = std::make_unique<TextWriter>(
            target->must_open(), std::move(name), buffer.get(), report_buffer_size);
        file->set_line_end(plan.conventions.line_end);
    }
    TextWriter& out = file ? *file : std_out();
    if (!file) {
        out.set_line_flush(false);
        out.set_buffer_size(report_buffer_size);
    }
    if (plan.form == ReportForm::by_file)
        printer.print_file_order(out);
    else
        printer.print_word_order(out, plan.workers);
    if (file) {
        file->close();
        target->must_commit();
    }
}

// What a run starts from before its command line is read: the failure
// handlers, the environment (the message form, the thread count) and the
// config file; a bad value of the environment ends the run.
struct StartUp {
    unsigned threads;  // the main one and the scanning ones
    ConfigRead config;
};

StartUp start_up()
{
    // A write past the file-size limit then fails with EFBIG and is
    // reported like any failed write, instead of killing the run; set
    // aside before anything, a message too, can be written.
    signal(SIGXFSZ, SIG_IGN);
    install_failure_handlers();
    // Before anything is opened: a name such as /dev/fd/3 reads only a
    // descriptor the run was started with.
    note_descriptors_at_start();
    share_allocator_arenas_under_address_limit();
    // The environment first: its messages come before any option is read,
    // but after a -u of the config file, which makes the whole run a Unix
    // run.  The config file is read in the form KOVRA_MESSAGES names.
    const bool messages_named = read_message_setting();
    // Scanning threads besides the main one: KOVRA_THREADS - 1, or a
    // number that suits the processors this process may run on.
    const unsigned threads = thread_count_from_environment();
    ConfigRead config = read_config_file();
    if (config.file && holds_unix_conventions(*config.file)) {
        RunOptions early;
        parse_option(early, "-u");
    }
    if (!messages_named) {
        message(msg_unknown_messages, {getenv("KOVRA_MESSAGES")});
        fatal_exit(failure_status());
    }
    if (threads == 0) {
        message(msg_bad_threads, {getenv("KOVRA_THREADS")});
        fatal_exit(failure_status());
    }
    // Progress lines show as they happen on a terminal.
    std_out().set_line_flush(isatty(STDOUT_FILENO));
    return {threads, std::move(config)};
}

// What the command line cannot run ends it here: the usage for an empty
// one, the message for no file; with -u the warnings of what would give a
// puzzling answer.
void check_command_line(
    int argc, const RunPlan& plan, const RoutedNames& routed, const WordIndex& index)
{
    const RunOptions& run = plan.options;
    // An empty command line asks for the usage; after a -u of the config
    // file, as the usage error it is.
    if (argc < 2)
        show_usage(plan.conventions.unix ? failure_status() : 0);
    if (routed.files.empty()) {
        message(msg_no_file);
        if (plan.conventions.explains)
            hint_files_among_words(routed, run.walk);
        fatal_exit(failure_status());
    }
    if (plan.conventions.explains) {
        warn_words_never_found(index, plan.rules);
        hint_values_after_blanks(routed.arguments, plan.rules);
    }
}

}  // namespace

int kovra_main(int argc, char** argv)
{
    const StartUp start = start_up();
    WordIndex index;
    // A response file and the config file are inputs of the run too: no
    // report goes over them.
    RoutedNames routed = route_arguments(start.config, argc, argv, index);
    const RunOptions& run = routed.options;
    FileTable& file_table = routed.files;
    const RunPlan plan = plan_of(run, start.threads - 1);
    check_command_line(argc, plan, routed, index);
    if (plan.conventions.named_failure_goes_on) {
        for (FileEntry* f : file_table)
            f->failure_goes_on = true;
    }
    if (run.walk)
        walk_named_folders(plan, file_table, routed.arguments);
    std::optional<TagSet> tags = read_tags(plan, file_table);
    const bool tags_failed = tags && tags->failed;
    // With -a every word is a search word already.
    if (tags && !run.all_words)
        take_tag_names_as_words(*tags, index);
    // A run without a search word could find nothing (-a needs none, and
    // the tags files may give them).
    if (plan.conventions.explains && routed.search_words == 0 && !run.all_words &&
        !(tags && !tags->names.empty())) {
        message(msg_no_search_word);
        fatal_exit(failure_status());
    }
    // The tags files are inputs of the run as well.
    std::vector<std::string> other_inputs = routed.response_files;
    if (tags)
        other_inputs.insert(other_inputs.end(), tags->tags_files.begin(), tags->tags_files.end());
    OverwriteGuard guard(file_table, other_inputs, plan.workers);
    refuse_output_that_is_an_input(plan, guard);
    refuse_site_over_anything_else(plan, guard);
    scan_files(plan, file_table, index, tags);
    write_report(plan, file_table, index, guard);
    const int status = run_status(plan, file_table, index, tags_failed);
    std_err().flush();
    std_out().close();
    return status;
}
