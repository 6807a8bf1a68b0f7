// Memory that lives until the process ends and is never freed: the file
// list, the search words' texts, the references and the line copies.  It
// comes from large blocks, so a reference costs no heap call of its own.
#pragma once

#include <cstddef>

// Zeroed; aligned for pointers and integers.  Every thread takes from
// blocks of its own, so any thread may call these.  Running out of memory
// ends the run (see out_of_memory).
void* lasting_alloc(size_t size);
// A NUL-terminated copy of the size bytes at text (which may hold NULs).
char* lasting_strdup(const char* text, size_t size);

// A point in what the calling thread took from lasting memory, and giving
// back all it took since: for work that is given up (a worker's file
// handed back), none of whose allocations is used afterwards.
struct LastingMark {
    void* newest;
    void* current;
    size_t used;
};
LastingMark lasting_mark();
void lasting_rewind(const LastingMark& mark);
