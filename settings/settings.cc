#include "settings/settings.h"

#include <algorithm>
#include <cstring>

#include "platform/lasting_memory.h"

int opt_quiet = 0;
int opt_names_only = 0;
int opt_keep_lines = 0;
int opt_verbose = -1;
int16_t opt_layout = 0;
int opt_editor_lines = 0;
int opt_unix = 0;
std::string output_name;

std::vector<FileEntry*> file_table;
size_t name_width = 4;

void add_file_name(const char* name)
{
    auto* entry = static_cast<FileEntry*>(lasting_alloc(sizeof(FileEntry)));
    entry->name_len = strlen(name);
    entry->name = lasting_strdup(name, entry->name_len);
    entry->index = static_cast<uint32_t>(file_table.size());
    file_table.push_back(entry);
    name_width = std::max(name_width, entry->name_len);
}
