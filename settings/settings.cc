#include "settings/settings.h"

#include <cstring>

#include "platform/lasting_memory.h"

int opt_quiet = 0;
int opt_names_only = 0;
int opt_keep_lines = 0;
int opt_verbose = 1;
int16_t opt_layout = 0;
std::string output_name;

size_t name_width = 4;

FileEntry* file_list = nullptr;
std::vector<FileEntry*> file_table;
static FileEntry* file_list_tail = nullptr;

void add_file_name(const char* name)
{
    auto* entry = static_cast<FileEntry*>(lasting_alloc(sizeof(FileEntry)));
    entry->name_len = strlen(name);
    entry->name = lasting_strdup(name, entry->name_len);
    entry->index = static_cast<uint32_t>(file_table.size());
    file_table.push_back(entry);
    if (file_list == nullptr)
        file_list = entry;
    else
        file_list_tail->next = entry;
    file_list_tail = entry;
}
