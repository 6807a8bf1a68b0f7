/*
 * Builds the file table as a list of pointers to separately allocated entries, each given its
 * position in the list as its index.
 */
#include "settings/file_table.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/lasting_memory.h"

FileEntry* add_file_name(FileTable& table, const char* name, FileSource source)
{
    size_t length = strlen(name);
    auto* entry = new (lasting_alloc(sizeof(FileEntry)))
        FileEntry{.name = lasting_strdup(name, length), .name_len = length, .source = source};
    add_file_entry(table, entry);
    return entry;
}

void add_file_entry(FileTable& table, FileEntry* entry)
{
    // Taken before the push, so the size is the new entry's own place: 0 in an empty table.
    entry->index = static_cast<uint32_t>(table.size());
    table.push_back(entry);
}

size_t name_width_of_kept_files(const FileTable& table)
{
    size_t width = 4;
    for (const FileEntry* f : table)
        if (!f->skipped)
            width = std::max(width, f->name_len);
    return width;
}
