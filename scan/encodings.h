// The text encodings of the word rules, applied to a stretch's masks after
// the classifier made them by the bytes alone (which is the ASCII rule).
//
// Shift_JIS: a lead byte (0x81-0x9F, 0xE0-0xFC) and the byte after it are
// one character, which separates words; the byte after it is no word
// character even when it is a letter.  A newline is never taken as that
// byte: it ends the line whatever stands before it.
//
// UTF-8: in a block with bytes above 0x7F, every byte of an XID_Continue
// character is a word character, and a byte of no well-formed sequence
// separates words.  Any byte of such a block may begin a search word (the
// first-byte test is of ASCII bytes).
//
// A block of ASCII bytes alone keeps the classifier's masks: the fast path.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scan/classify.h"

// apply_encoding (declared in classify.h, which calls it) applies encoding
// to masks[0..blocks), the blocks at text + base, of the text's size bytes
// (bytes at and past size are not the text's); the state goes from one
// call to the next of a text.
