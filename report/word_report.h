// The word-order report: every search word in word order, with the places
// where it was found, in the layout the run settings choose.
#pragma once

class TextWriter;
struct WordEntry;

// The report stream: standard output, the -o file, or a report file.
extern TextWriter* out;

// Writes the lines of one WordEntry to w.
void print_word_entry(TextWriter& w, const WordEntry* entry);

// Writes the lines of every entry of the index, in word order, to w.  A
// large report is formatted in parts on up to workers threads besides
// this one; the bytes are the same.
void print_word_order_report(TextWriter& w, unsigned workers);
