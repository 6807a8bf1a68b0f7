#include "scan/scanner.h"

#include <cstring>

#include "platform/fatal.h"
#include "platform/format.h"
#include "platform/messages.h"
#include "scan/classify.h"

namespace {

// Text is classified this many 64-byte blocks at a time, so that the masks
// stay in the first-level cache.
constexpr size_t blocks_per_chunk = 64;

}  // namespace

FileScanner::FileScanner(const WordTable& table)
    : table_(table)
    , keep_lines_(keeps_line_texts())
    , reader_(-1)
{
    for (int c = 0; c < 0x80; c++)
        if (table.may_begin(static_cast<unsigned char>(c)))
            first_bytes_.add(static_cast<unsigned char>(c));
}

void FileScanner::start(int fd)
{
    reader_.reset(fd);
    lines_ = 0;
    copied_line_ = 0;
    line_copy_ = nullptr;
}

TextReader::Result FileScanner::scan_next(std::vector<Occurrence>& found)
{
    TextLine piece;
    TextReader::Result result = reader_.next_block(piece);
    if (result != TextReader::LINE)
        return result;
    scan_text(piece.data, piece.size, found);
    return result;
}

// The runs of word characters are taken from the places where the word
// mask changes, only those whose first byte may begin a search word, and a
// run's line from the newlines before it: a few steps per run instead of a
// hard-to-predict branch at every byte.
void FileScanner::scan_text(const char* text, size_t size, std::vector<Occurrence>& found)
{
    BlockMasks masks[blocks_per_chunk];
    uint64_t newlines = 0;  // newlines before the current chunk
    uint64_t carry = 0;  // 1 when a run goes on from the previous block
    bool open_run = false;  // a run that may be a word goes on from there
    size_t start = 0;  // where that run began
    // A run found in the table gets its line from the newlines before it.
    auto run_ends = [&](size_t end, const BlockMasks* m, int bit) {
        WordEntry* entry = table_.find(text + start, end - start);
        if (entry == nullptr)
            return;
        uint64_t before = m == nullptr ? newlines
                                       : newlines + m->newlines_before +
                __builtin_popcountll(m->newline & ((uint64_t{1} << bit) - 1));
        uint64_t line = lines_ + before + 1;
        const LineText* copy = keep_lines_ ? line_text(text, size, start, end, line) : nullptr;
        found.push_back({entry, line, copy});
    };
    for (size_t base = 0; base < size; base += 64 * blocks_per_chunk) {
        size_t bytes = std::min(size - base, 64 * blocks_per_chunk);
        size_t blocks = bytes / 64;
        classify_blocks(text + base, blocks, masks, &first_bytes_);
        if (bytes % 64 != 0) {
            // The last block is classified from a copy padded with NUL
            // bytes, which are neither word characters nor newlines.
            alignas(64) char tail[64] = {};
            memcpy(tail, text + base + 64 * blocks, bytes % 64);
            classify_blocks(tail, 1, masks + blocks, &first_bytes_);
            masks[blocks].newlines_before = blocks == 0 ? 0
                                                        : masks[blocks - 1].newlines_before +
                    __builtin_popcountll(masks[blocks - 1].newline);
            blocks++;
        }
        for (size_t b = 0; b < blocks; b++) {
            size_t at = base + 64 * b;
            uint64_t mask = masks[b].word;
            uint64_t gaps = ~mask;
            if (open_run && gaps != 0) {
                int end = __builtin_ctzll(gaps);
                run_ends(at + end, &masks[b], end);
                open_run = false;
            }
            uint64_t starts = mask & ~((mask << 1) | carry) & masks[b].first;
            for (; starts != 0; starts &= starts - 1) {
                int i = __builtin_ctzll(starts);
                start = at + i;
                uint64_t after = gaps >> i;
                if (after == 0) {
                    open_run = true;  // it runs to the end of the block
                    break;
                }
                int end = i + __builtin_ctzll(after);
                run_ends(at + end, &masks[b], end);
            }
            carry = mask >> 63;
        }
        const BlockMasks& last = masks[blocks - 1];
        newlines += last.newlines_before + __builtin_popcountll(last.newline);
    }
    if (open_run)
        run_ends(size, nullptr, 0);
    // A last line without a newline counts too.
    lines_ += newlines + (size > 0 && text[size - 1] != '\n');
}

// The text of the line holding the run [start, end), copied once per line.
const LineText* FileScanner::line_text(
    const char* text, size_t size, size_t start, size_t end, uint64_t line)
{
    if (line_copy_ != nullptr && copied_line_ == line)
        return line_copy_;
    auto* first = static_cast<const char*>(memrchr(text, '\n', start));
    size_t from = first == nullptr ? 0 : first + 1 - text;
    auto* last = static_cast<const char*>(memchr(text + end, '\n', size - end));
    size_t to = last == nullptr ? size : last - text;
    auto* copy = static_cast<LineText*>(lasting_alloc(sizeof(LineText) + to - from));
    copy->size = to - from;
    memcpy(copy->bytes, text + from, to - from);
    copied_line_ = line;
    line_copy_ = copy;
    return copy;
}

void record_occurrences(const std::vector<Occurrence>& found, uint32_t file)
{
    for (const Occurrence& o : found)
        append_reference(o.entry, file, o.line, o.text);
}

void scan_file(FileScanner& scanner, const char* name, uint32_t file)
{
    scanner.start(must_fopen(name, "r"));
    std::vector<Occurrence> found;
    TextReader::Result result;
    while ((result = scanner.scan_next(found)) == TextReader::LINE) {
        record_occurrences(found, file);
        found.clear();
    }
    if (result == TextReader::ERROR) {
        message(msg_read_error, {name, scanner.lines()});
        fatal_exit(1);
    }
}
