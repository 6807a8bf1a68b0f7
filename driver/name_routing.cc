#include "driver/name_routing.h"

#include "driver/hints.h"
#include "driver/options.h"
#include "driver/response_file.h"
#include "text/fatal.h"
#include "text/format.h"
#include "text/messages.h"

namespace {

class NameRouter {
public:
    NameRouter(RoutedNames& routed, WordIndex& index)
        : routed_(routed)
        , index_(index)
    {
    }

    // Routes a name and says what it was.
    NameKind route(const char* name, NameSource source, const OptionPlace& place = {})
    {
        const NameKind kind = grammar_.next(name, source);
        if (kind == NameKind::file_name)
            add_file_name(routed_.files, name);
        else if (kind == NameKind::option)
            take_option(name, place);
        else if (kind == NameKind::search_word) {
            index_.add_search_word(name, routed_.options.unix_conventions);
            routed_.search_words++;
        }
        return kind;
    }

    // The config file holds options only.
    void route_config(const ConfigFile& config)
    {
        for (const ConfigFile::Name& each : config.names) {
            const char* name = each.text.c_str();
            if (kind_of_name(name, false, NameSource::response_file) != NameKind::option) {
                message(msg_config_not_option, {config.path.c_str(), each.line, name});
                fatal_exit(failure_status());
            }
            route(name, NameSource::response_file, {config.path.c_str(), each.line});
        }
    }

    // A response file of the command line, recorded in argument.
    void route_response_file(const char* path, RoutedArgument& argument)
    {
        const RunOptions& run = routed_.options;
        argument.among_file_names = grammar_.names_are_files();
        argument.word_list = run.word_lists && !argument.among_file_names;
        // A word list of lines takes each line whole, as grep -f does.
        const ListFormat format = run.nul_lists ? ListFormat::nul_separated
            : argument.word_list                ? ListFormat::whole_lines
                                                : ListFormat::text;
        const NameSource source =
            argument.word_list ? NameSource::word_list : NameSource::response_file;
        read_response_file(path, format, [&](const char* name) {
            const NameKind kind = route(name, source);
            if (kind == NameKind::to_file_names || kind == NameKind::to_search_words)
                argument.switches = true;
            if (kind == NameKind::search_word && argument.search_words++ == 0)
                routed_.first_words.emplace_back(name);
        });
    }

private:
    void take_option(const char* name, const OptionPlace& place)
    {
        RunOptions& run = routed_.options;
        const bool folded = run.fold_case;
        parse_option(run, name, place);
        // The search words given so far follow -i and -i- at once: words
        // that fold to one given before them leave the index there.
        if (run.fold_case != folded)
            index_.set_fold_case(run.fold_case, run.unix_conventions);
    }

    RoutedNames& routed_;
    WordIndex& index_;
    NameGrammar grammar_;
};

// An argument's place on the command line, for a hint.
struct CommandLinePlace {
    int argc;
    char** argv;
    int index;
};

}  // namespace

RoutedNames route_arguments(const ConfigRead& config, int argc, char** argv, WordIndex& index)
{
    RoutedNames routed;
    NameRouter router(routed, index);
    // For the full help, which an option of the config file may ask for.
    routed.options.config_lookup = config.lookup;
    routed.options.config_path = config.path;
    if (config.file) {
        // Its -u holds for the whole run, its own messages too.
        routed.options.unix_conventions = holds_unix_conventions(*config.file);
        routed.response_files.push_back(config.file->path);
        router.route_config(*config.file);
    }
    for (int i = 1; i < argc; i++) {
        const char* name = argv[i];
        RoutedArgument& argument = routed.arguments.emplace_back();
        argument.text = name;
        argument.kind = kind_of_name(name, false, NameSource::command_line);
        if (argument.kind == NameKind::response_file) {
            routed.response_files.emplace_back(name + 1);
            router.route_response_file(name + 1, argument);
            continue;
        }
        // An option the parser rejects gets the hint of a value given
        // after a blank (-e UTF-8).
        OptionPlace place;
        const CommandLinePlace at{argc, argv, i};
        if (routed.options.unix_conventions)
            place.after_rejection = [&at] { hint_value_after_blank(at.argc, at.argv, at.index); };
        argument.kind = router.route(name, NameSource::command_line, place);
    }
    return routed;
}
