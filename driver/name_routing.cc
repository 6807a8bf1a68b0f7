#include "driver/name_routing.h"

#include <cstring>

#include "driver/config_file.h"
#include "driver/options.h"
#include "driver/response_file.h"

namespace {

class NameRouter {
public:
    NameRouter(RoutedNames& routed, WordIndex& index)
        : routed_(routed)
        , index_(index)
    {
    }

    void route(const char* name)
    {
        if (strcmp(name, "--") == 0)
            names_are_files_ = true;
        else if (strcmp(name, "++") == 0)
            names_are_files_ = false;
        else if (names_are_files_)
            add_file_name(routed_.files, name);
        else if (name[0] == '-')
            take_option(name);
        else
            index_.add_search_word(name, routed_.options.unix_conventions);
    }

private:
    void take_option(const char* name)
    {
        RunOptions& run = routed_.options;
        const bool folded = run.fold_case;
        parse_option(run, name);
        // The search words given so far follow -i and -i- at once: words
        // that fold to one given before them leave the index there.
        if (run.fold_case != folded)
            index_.set_fold_case(run.fold_case, run.unix_conventions);
    }

    RoutedNames& routed_;
    WordIndex& index_;
    bool names_are_files_ = false;
};

}  // namespace

RoutedNames route_arguments(int argc, char** argv, WordIndex& index)
{
    RoutedNames routed;
    NameRouter router(routed, index);
    auto looked_up = [&](ConfigLookup lookup, const std::string& path) {
        routed.options.config_lookup = lookup;
        routed.options.config_path = path;
    };
    if (std::optional<std::string> config =
            read_config_file([&](const char* name) { router.route(name); }, looked_up))
        routed.response_files.push_back(*config);
    for (int i = 1; i < argc; i++) {
        if (argv[i][0] == '@') {
            routed.response_files.emplace_back(argv[i] + 1);
            ListFormat format =
                routed.options.nul_lists ? ListFormat::nul_separated : ListFormat::text;
            read_response_file(argv[i] + 1, format, [&](const char* name) { router.route(name); });
        } else {
            router.route(argv[i]);
        }
    }
    return routed;
}
