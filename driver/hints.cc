#include "driver/hints.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "index/word_index.h"
#include "words/word_rules.h"
#include "text/format.h"
#include "text/messages.h"

namespace {

// A name that would be read as a file: a regular file, or with -r a folder.
bool names_an_input(const char* name, bool walk)
{
    struct stat st;
    if (stat(name, &st) != 0)
        return false;
    return S_ISREG(st.st_mode) || (walk && S_ISDIR(st.st_mode));
}

bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

void hint_files_among_words(int argc, char** argv, bool walk)
{
    std::string command = "kovra";
    std::vector<const char*> files;
    bool names_are_files = false;
    for (int i = 1; i < argc; i++) {
        const char* name = argv[i];
        if (strcmp(name, "--") == 0 || strcmp(name, "++") == 0) {
            // With the files moved after one "--", these would only mislead.
            names_are_files = name[0] == '-';
            continue;
        }
        bool word = !names_are_files && name[0] != '-' && name[0] != '@';
        if (word && names_an_input(name, walk)) {
            files.push_back(name);
            continue;
        }
        command += ' ';
        command += name;
    }
    if (files.empty())
        return;
    command += " --";
    for (const char* f : files) {
        command += ' ';
        command += f;
    }
    message(msg_did_you_mean, {command});
}

void warn_words_never_found(const WordIndex& index, const WordRules& rules)
{
    index.for_each_entry([&](const WordEntry* e) {
        if (!rules.is_findable(e->word, e->word_len))
            message(msg_never_found, {std::string_view(e->word, e->word_len)});
    });
}

void warn_walk_found_nothing(const char* folder, std::string_view patterns, bool& hinted)
{
    if (patterns.empty()) {
        message(msg_no_file_under, {folder});
        return;
    }
    message(msg_patterns_select_nothing, {patterns, folder});
    // -rnw: grep's -r -n -w written as one name.  Said once a run.
    if (hinted || !std::all_of(patterns.begin(), patterns.end(), is_letter))
        return;
    hinted = true;
    std::string options = "-r";
    for (char letter : patterns)
        options += std::string(" -") + letter;
    message(msg_patterns_hint, {patterns, patterns, options});
}
