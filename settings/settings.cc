/*
 * Holds the run settings at the values they have when no option is given, and builds the file
 * table, where an entry's index is its position.
 */
#include "settings/settings.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/lasting_memory.h"

int opt_quiet = 0;
int opt_names_only = 0;
int opt_keep_lines = 0;
int opt_verbose = -1;
int16_t opt_layout = 0;
int opt_editor_lines = 0;
int opt_counts = 0;
int opt_words_not_found = 0;
int opt_all_words = 0;
int opt_unix = 0;
std::string output_name;
bool opt_nul_lists = false;
bool opt_walk = false;
bool opt_git_ignore = false;
std::string walk_patterns;

std::vector<FileEntry*> file_table;

FileEntry* add_file_name(const char* name, FileSource source)
{
    size_t length = strlen(name);
    // The name is copied before the entry points to it, so the caller may reuse its buffer.
    auto* entry = new (lasting_alloc(sizeof(FileEntry)))
        FileEntry{.name = lasting_strdup(name, length), .name_len = length, .source = source};
    add_file_entry(entry);
    return entry;
}

void add_file_entry(FileEntry* entry)
{
    // Taken before the push, so the first entry gets 0; an entry put back loses its old index.
    entry->index = static_cast<uint32_t>(file_table.size());
    file_table.push_back(entry);
}

size_t name_width_of_kept_files()
{
    size_t width = 4;
    for (const FileEntry* f : file_table)
        if (!f->skipped)
            width = std::max(width, f->name_len);
    return width;
}
