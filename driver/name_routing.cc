/*
 * Sends names from the config file, the command line and its response files to the word index, the
 * file table or the option parser. One router serves all three sources, so a "--" inside a
 * response file still holds for the arguments after it.
 */
#include "driver/name_routing.h"

#include <cstring>

#include "driver/config_file.h"
#include "driver/options.h"
#include "driver/response_file.h"
#include "index/word_index.h"
#include "settings/settings.h"

namespace {

class NameRouter {
public:
    void route(const char* name)
    {
        // The switches are tested first: "--" also begins with "-", and "++" must still end a run
        // of file names.
        if (strcmp(name, "--") == 0)
            names_are_files_ = true;
        else if (strcmp(name, "++") == 0)
            names_are_files_ = false;
        else if (names_are_files_)
            add_file_name(name);
        else if (name[0] == '-')
            parse_option(name);
        else
            add_search_word(name);
    }

private:
    bool names_are_files_ = false;
};

}  // namespace

std::vector<std::string> route_arguments(int argc, char** argv)
{
    NameRouter router;
    std::vector<std::string> response_files;
    if (std::optional<std::string> config =
            read_config_file([&](const char* name) { router.route(name); }))
        response_files.push_back(*config);
    for (int i = 1; i < argc; i++) {
        // Tested before routing, so "@NAME" is a response file even after "--".
        if (argv[i][0] == '@') {
            response_files.emplace_back(argv[i] + 1);
            ListFormat format = opt_nul_lists ? ListFormat::nul_separated : ListFormat::text;
            read_response_file(argv[i] + 1, format, [&](const char* name) { router.route(name); });
        } else {
            router.route(argv[i]);
        }
    }
    return response_files;
}
