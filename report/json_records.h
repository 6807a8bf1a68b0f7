// The sizes of the records of -j (json_report.cc), for the report's
// parts to be cut by.
#pragma once

#include <cstddef>

// The most bytes of a word record of a word of word_len bytes.
size_t json_word_record_room(size_t word_len);

// The most bytes of a place record of such a word, with a file prefix of
// prefix bytes and a kept line of text_len bytes (0 without one).
size_t json_place_record_room(size_t word_len, size_t prefix, size_t text_len);
