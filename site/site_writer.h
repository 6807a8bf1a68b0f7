// The report as a static site: pages that a browser opens from the disk,
// with no server, every word's places and every input's text linked both
// ways.
//
// A site is one folder of files, none in a sub-folder:
//   index.html   the words with their counts (or, for many words, the
//                pages of the word list), a filter box, the files as a tree
//   wN.html      the word list, a part of it a page, when it is too long
//                for the index
//   fN.html      input N's text, a line an item (#L12), each place a link
//                to its word's entry; fN-K.html its K-th part when it is
//                long (K from 2)
//   eN.html      word entries: each one element (its id a number) holding
//                the word's places, by file, each a link to its line with
//                the line's text; an entry too long for a page goes on
//                over the next ones
//   k.css, k.js  the style, and the script of the filter (the one part
//                that needs one)
//   .kovra-site  the mark of a folder this tool wrote, which a later run
//                may replace
// No name or text of the input goes into a file name or a URL: links are
// made of page numbers and line numbers alone, and every name and text in
// a page is escaped (html.h).
//
// Pages are cut by their size, never by the thread count: the bytes of
// every file are the same however many threads format them.  Worker
// threads format and write the pages, each into a file of its own; the
// calling thread reports a failure, in the pages' order, and ends the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "settings/file_entry.h"
#include "site/html.h"
#include "text/textio.h"

class WordIndex;

struct SiteStyle {
    const WordIndex& index;  // the words and their places
    const std::vector<FileEntry*>& files;  // the input files, by index, the skipped ones too
    TextMode text = TextMode::dos;  // how the scan read them, and so how their pages do
    PageCharset charset = PageCharset::utf8;
    bool quiet = false;  // -q: the words found nowhere are left out
    unsigned workers = 0;  // threads besides the calling one
    // What a page holds at most, about: pages are cut near it.
    size_t page_bytes = 1 << 20;
};

// Writes the site of the index (which keeps places with their columns)
// into the empty folder open at the descriptor folder.  The inputs are
// read again for their pages, as the scan read them; a failure to write
// a page ends the run with its message (named folder_name/page).
void write_site(int folder, std::string_view folder_name, const SiteStyle& style);

// Whether the folder open at the descriptor holds a site of this tool's
// and nothing else: the mark, and regular files named as the site's
// pages.
bool holds_a_site(int folder);

// The name of the mark file.
constexpr std::string_view site_mark_name = ".kovra-site";
