#include "scan/scanner.h"

#include <cstring>

#include "files/descriptors.h"
#include "text/fatal.h"
#include "text/format.h"
#include "base/lasting_memory.h"
#include "text/messages.h"
#include "scan/classify.h"

FileScanner::FileScanner(const WordSearch& search, ScanMethod method)
    : search_(search)
    , table_(search.table)
    , rules_(search.rules)
    , classify_(method.classify)
    , bit_instructions_(takes_bit_instructions(method.classify))
    , word_bytes_(word_bytes_of(search.rules))
    , keep_lines_(search.cells.line_texts)
    , keep_columns_(search.cells.columns)
    , all_words_(search.all_words)
    , copies_(method.copies)
    , own_batch_(method.batch != nullptr ? nullptr : std::make_unique_for_overwrite<Occurrence[]>(batch_room))
    , batch_(method.batch != nullptr ? method.batch : own_batch_.get())
    , reader_(method.buffer != nullptr
              ? TextReader(-1, method.buffer, method.read_buffer, method.text)
              : TextReader(-1, method.read_buffer, method.text))
    , definitions_(search.definitions)
{
    for (int c = 0; c < 0x80; c++) {
        bool word_start =
            (rules_.class_of(static_cast<char>(c)) & (WORD_CHAR | DIGIT)) == WORD_CHAR;
        if (all_words_ ? word_start : table_.may_begin(static_cast<unsigned char>(c)))
            first_bytes_.add(static_cast<unsigned char>(c));
    }
}

void FileScanner::start(int fd, uint32_t file)
{
    reader_.reset(fd);
    lines_ = 0;
    copied_line_ = 0;
    line_copy_ = nullptr;
    begun_line_ = 0;
    words_.clear();
    file_definitions_ = definitions_ != nullptr && fd >= 0 ? definitions_->of(file) : nullptr;
    matched_line_ = 0;
    word_keys_.clear();
    if (file_definitions_ != nullptr)
        file_definitions_->begin_scan();
}

TextReader::Result FileScanner::scan_next(std::vector<Occurrence>& found)
{
    const OccurrenceSink append{
        [](void* to, const Occurrence* items, size_t count) {
            auto* all = static_cast<std::vector<Occurrence>*>(to);
            all->insert(all->end(), items, items + count);
        },
        &found};
    return scan_next(append);
}

// Hands the batch on once it is full: after a block, which adds at most
// 32 occurrences.
void FileScanner::hand_on_when_full(const OccurrenceSink& sink)
{
    if (batch_used_ >= batch_full) {
        sink.take(sink.context, batch_, batch_used_);
        batch_used_ = 0;
    }
}

// g++ takes the attribute on a lambda's call operator there, and needs it
// for the loop of the folding scan to stay inlined; clang inlines it
// without and warns at the attribute.
#if defined(__clang__)
#define INLINED_LAMBDA
#else
#define INLINED_LAMBDA [[gnu::always_inline]]
#endif

// The length of the run at start that goes on for more than 64 bytes.
static size_t long_run(const WordRules& rules, const char* text, size_t size, size_t start)
{
    size_t end = start + 64;
    const bool utf8 = rules.encoding == TextEncoding::utf8;
    // Byte 64 of the run may be inside a character: its rest belongs to it.
    while (utf8 && end < size && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        end++;
    while (end < size) {
        if (rules.class_of(text[end]) & WORD_CHAR) {
            end++;
        } else if (size_t len = utf8 ? utf8_word_char(text + end, size - end) : 0) {
            end += len;
        } else {
            break;
        }
    }
    return end - start;
}

namespace {

// What the block loop does with a run, by the kind of scan: a Runs type
// says whether a run may be a word at all (begins) and what it is (take:
// false when it is none, else its payload, which entry and word turn into
// what found_at records), under the word rules it holds.

// Search words: a run is one when the table holds it.
template <bool Fold> struct SearchWordRuns {
    const WordTable& table;
    const WordRules& rules;

    static bool begins(const char*, size_t) { return true; }
    bool take(const char* run, size_t len, uint64_t& payload) const
    {
        WordEntry* entry = table.template lookup<Fold>(run, len);
        payload = reinterpret_cast<uintptr_t>(entry);
        return __builtin_expect(entry != nullptr, 0);
    }
    static WordEntry* entry(uint64_t payload) { return reinterpret_cast<WordEntry*>(payload); }
    static uint32_t word(uint64_t) { return 0; }
};

// -a: every word but the stop list's, numbered among the file's words.
template <bool Fold> struct AllWordRuns {
    const WordTable& stop_list;
    FileWords& words;
    const WordRules& rules;

    // The classifier forms that do not test first bytes let digits through.
    bool begins(const char* run, size_t avail) const { return rules.begins_word(run, avail); }
    bool take(const char* run, size_t len, uint64_t& payload) const
    {
        if (stop_list.template lookup<Fold>(run, len) != nullptr)
            return false;
        payload = words.template number_of<Fold>(run, len);
        return true;
    }
    static WordEntry* entry(uint64_t) { return nullptr; }
    static uint32_t word(uint64_t payload) { return static_cast<uint32_t>(payload); }
};

// The runs of word characters are taken from the places where the word
// mask changes, only those whose first byte may begin a search word, and a
// run's line from the newlines before it: a few steps per run instead of a
// hard-to-predict branch at every byte.  A run's end is found in its block
// or the next, so no run is carried from one block to the next.  The loop
// over a block's runs calls no function, so that its state stays in
// registers: what it takes is handed to found(run, start, len, newlines)
// after it, then block_done() is called.  The text comes from a reader,
// so its last block may be classified in place and a lookup may read past
// a run's end.  for_each_block calls it for every block, inlined.
template <typename Runs, typename Found, typename Done> struct BlockRuns {
    static_assert(TextReader::slack >= 64);
    static_assert(TextReader::slack >= WordTable::read_past);

    const char* text;
    size_t size;
    Runs& runs;
    Found& found;
    Done& block_done;
    uint64_t carry = 0;  // 1 when a run goes on from the previous block

    [[gnu::always_inline]] void operator()(size_t at, const BlockMasks& m, uint64_t next_word)
    {
        struct Hit {
            uint64_t payload;
            unsigned bit;
            size_t len;
        };
        Hit hits[32];  // a block holds at most 32 runs
        const char* block = text + at;
        const uint64_t gaps = ~m.word;
        // The next block's gaps, moved up a bit, so that a shift by 63 - i
        // puts its first byte at bit 64 - i (one shift by 64 - i would be
        // undefined for i = 0).
        const uint64_t next_gaps = ~next_word << 1;
        uint64_t starts = m.word & ~((m.word << 1) | carry) & m.first;
        carry = m.word >> 63;
        int hit_count = 0;
        for (; starts != 0; starts &= starts - 1) {
            unsigned i = static_cast<unsigned>(__builtin_ctzll(starts));
            if (!runs.begins(block + i, size - (at + i)))
                continue;
            // Bit k: byte i + k is no word character, in this block or the
            // next.
            uint64_t after = (gaps >> i) | (next_gaps << (~i & 63));
            size_t len = __builtin_expect(after != 0, 1)
                ? static_cast<unsigned>(__builtin_ctzll(after))
                : long_run(runs.rules, text, size, at + i);
            uint64_t payload;
            if (runs.take(block + i, len, payload))
                hits[hit_count++] = {payload, i, len};
        }
        for (int h = 0; h < hit_count; h++) {
            const Hit& hit = hits[h];
            uint64_t before = m.newline & ((uint64_t{1} << hit.bit) - 1);
            found(hit.payload, at + hit.bit, hit.len,
                m.newlines_before + static_cast<uint64_t>(__builtin_popcountll(before)));
        }
        block_done();
    }
};

// The loop as the build makes it for any x86-64 processor, and again with
// the processor's bit instructions (POPCNT for the newlines before a run,
// TZCNT, BLSR and the shifts of BMI2 for the runs), which the AVX2
// classifier's processors have: the scanner takes that one with it.
template <typename Runs, typename Found, typename Done>
uint64_t block_loop_plain(const char* text, size_t size, classify_fn classify,
    const FirstBytes* first, const WordBytes* rules, Runs& runs, Found found, Done block_done)
{
    return for_each_block(text, size, classify, first, rules,
        BlockRuns<Runs, Found, Done>{text, size, runs, found, block_done});
}

#if defined(__x86_64__) && defined(__GNUC__)
template <typename Runs, typename Found, typename Done>
[[gnu::target("popcnt,bmi,bmi2")]] uint64_t block_loop_bits(const char* text, size_t size,
    classify_fn classify, const FirstBytes* first, const WordBytes* rules, Runs& runs,
    Found found, Done block_done)
{
    return for_each_block(text, size, classify, first, rules,
        BlockRuns<Runs, Found, Done>{text, size, runs, found, block_done});
}

bool has_bit_instructions()
{
    return __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi") &&
        __builtin_cpu_supports("bmi2");
}
#endif

}  // namespace

bool FileScanner::takes_bit_instructions(classify_fn classify)
{
#if defined(__x86_64__) && defined(__GNUC__)
    return classify != nullptr && classify == classify_blocks_avx2 && has_bit_instructions();
#else
    (void)classify;
    return false;
#endif
}

template <typename Runs>
void FileScanner::scan_runs(const char* text, size_t size, const OccurrenceSink& sink, Runs runs)
{
    auto found = [&](uint64_t payload, size_t start, size_t len, uint64_t newlines) INLINED_LAMBDA {
        found_at(Runs::entry(payload), Runs::word(payload), text, size, start, len, newlines);
    };
    auto block_done = [&]() INLINED_LAMBDA { hand_on_when_full(sink); };
    uint64_t newlines;
#if defined(__x86_64__) && defined(__GNUC__)
    if (bit_instructions_)
        newlines = block_loop_bits(
            text, size, classify_, &first_bytes_, &word_bytes_, runs, found, block_done);
    else
#endif
        newlines = block_loop_plain(
            text, size, classify_, &first_bytes_, &word_bytes_, runs, found, block_done);
    // A last line without a newline counts too.
    lines_ += newlines + (size > 0 && text[size - 1] != '\n');
}

TextReader::Result FileScanner::scan_next(const OccurrenceSink& sink)
{
    TextLine piece;
    TextReader::Result result = reader_.next_piece(piece);
    if (result == TextReader::END && file_definitions_ != nullptr)
        file_definitions_->end_scan(lines_);
    if (result != TextReader::LINE)
        return result;
    batch_used_ = 0;
    if (all_words_ && table_.folds())
        scan_runs(piece.data, piece.size, sink, AllWordRuns<true>{table_, words_, rules_});
    else if (all_words_)
        scan_runs(piece.data, piece.size, sink, AllWordRuns<false>{table_, words_, rules_});
    else if (table_.folds())
        scan_runs(piece.data, piece.size, sink, SearchWordRuns<true>{table_, rules_});
    else
        scan_runs(piece.data, piece.size, sink, SearchWordRuns<false>{table_, rules_});
    if (batch_used_ > 0)
        sink.take(sink.context, batch_, batch_used_);
    batch_used_ = 0;
    return result;
}

// Keeps the occurrence of entry (with -a, of the file's word number word)
// at [start, start + len), with newlines before it in the text.
void FileScanner::found_at(WordEntry* entry, uint32_t word, const char* text, size_t size,
    size_t start, size_t len, uint64_t newlines)
{
    uint64_t line = lines_ + newlines + 1;
    if (file_definitions_ != nullptr &&
        file_definitions_->defines(all_words_ ? key_of_word(word, text + start, len) : key_of(entry),
            line, [&] { return line_at(text, size, start, line); }))
        line |= definition_flag;
    const LineText* copy = keep_lines_ ? line_text(text, size, start, start + len, line) : nullptr;
    const uint64_t column = keep_columns_ ? column_of(text, start, line) : 0;
    Occurrence& o = batch_[batch_used_++];
    o = Occurrence{{entry}, line, copy, column};
    if (all_words_)
        o.word = word;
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
    // A CR LF line end (only Unix text keeps the CR) is no part of the line.
    if (last != nullptr && to > from && text[to - 1] == '\r')
        to--;
    auto* copy = copies_.take != nullptr
        ? copies_.take(copies_.context, to - from)
        : static_cast<LineText*>(lasting_alloc(sizeof(LineText) + to - from));
    copy->size = to - from;
    memcpy(copy->bytes, text + from, to - from);
    copied_line_ = line;
    line_copy_ = copy;
    return copy;
}

// The column of the byte at start, which is on the given line; where the
// line begins is looked for once per line.  Pieces hold whole lines and
// their line numbers only grow, so a line seen before is in this text.
uint64_t FileScanner::column_of(const char* text, size_t start, uint64_t line)
{
    if (begun_line_ != line) {
        auto* newline = static_cast<const char*>(memrchr(text, '\n', start));
        line_begin_ = newline == nullptr ? 0 : newline + 1 - text;
        begun_line_ = line;
    }
    return start - line_begin_ + 1;
}

// With -a and -t: the key of the file's word number word, the len bytes
// at bytes, looked up once per word and file.
WordKey FileScanner::key_of_word(uint32_t word, const char* bytes, size_t len)
{
    constexpr WordKey unknown = ~WordKey{0};
    if (word >= word_keys_.size())
        word_keys_.resize(word + 1, unknown);
    if (word_keys_[word] == unknown)
        word_keys_[word] = definitions_->key_of_name(bytes, len);
    return word_keys_[word];
}

// The bytes of the line holding the byte at start, without its newline
// (nor a CR before it: vim reads such a file's lines without it), looked
// for once per line.
std::string_view FileScanner::line_at(const char* text, size_t size, size_t start, uint64_t line)
{
    if (matched_line_ != line) {
        auto* first = static_cast<const char*>(memrchr(text, '\n', start));
        size_t from = first == nullptr ? 0 : first + 1 - text;
        auto* last = static_cast<const char*>(memchr(text + start, '\n', size - start));
        size_t to = last == nullptr ? size : last - text;
        if (to > from && text[to - 1] == '\r')
            to--;
        matched_text_ = std::string_view(text + from, to - from);
        matched_line_ = line;
    }
    return matched_text_;
}

void record_occurrences(
    WordIndex& index, const Occurrence* items, size_t count, uint32_t file, FileWords& words)
{
    if (index.collects_vocabulary()) {
        words.resolve(index);
        for (size_t k = 0; k < count; k++)
            index.append_reference(
                words.entry(items[k].word), file, items[k].line, items[k].text, items[k].column);
        return;
    }
    for (size_t k = 0; k < count; k++)
        index.append_reference(items[k].entry, file, items[k].line, items[k].text, items[k].column);
}

namespace {

struct RecordInto {
    FileScanner* scanner;
    uint32_t file;
};

void record_batch(void* into, const Occurrence* items, size_t count)
{
    auto* to = static_cast<RecordInto*>(into);
    record_occurrences(
        to->scanner->search().index, items, count, to->file, to->scanner->words());
}

}  // namespace

TextReader::Result scan_and_record(FileScanner& scanner, int fd, uint32_t file)
{
    scanner.start(fd, file);
    RecordInto into{&scanner, file};
    const OccurrenceSink sink{record_batch, &into};
    TextReader::Result result;
    while ((result = scanner.scan_next(sink)) == TextReader::LINE) { }
    return result;
}

void scan_file(FileScanner& scanner, const char* name, uint32_t file)
{
    TextReader::Result result = scan_and_record(scanner, must_open_to_read(name), file);
    if (result == TextReader::ERROR) {
        message_failed_call(name, scanner.read_error(), msg_read_error, {name, scanner.lines()});
        fatal_exit(failure_status());
    }
}
