// Helpers for bench/run.
//   bench_tool gen DIR FILES MEGABYTES SEED
//       writes a C-like corpus of FILES files, about MEGABYTES in all
//   bench_tool rank FILE...
//       prints every word of the files (as kovra cuts them), the most
//       frequent first, as "COUNT WORD" lines
//   bench_tool read FILE...    read()s every file into one buffer
//   bench_tool lines FILE...   the same, and finds every newline
//   bench_tool pieces FILE...  reads every file with kovra's reader
//   bench_tool cut FILE...     the same, and classifies the text into runs of
//                              word characters as the scanner does, without
//                              looking them up
// The last four are the floors a whole run is measured against; each
// prints one count so that the work cannot be optimized away.
//   bench_tool peak FILE PROGRAM ARG...
//       runs the program, writes its peak resident memory in KiB to FILE and
//       ends with its exit status (128 + the signal when a signal ended it)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "files/descriptors.h"
#include "text/textio.h"
#include "scan/classify.h"
#include "scan/word_cutting_for_tests.h"

namespace {

// ---- the generated corpus ----

const char* const keywords[] = {"int", "return", "if", "else", "for", "while", "static", "const",
    "char", "void", "struct", "unsigned", "long", "size_t", "NULL", "sizeof", "break", "case",
    "switch", "define", "include", "ifdef", "endif", "typedef", "extern"};

const char* const pieces[] = {"get", "set", "init", "buf", "str", "len", "node", "list", "hash",
    "file", "read", "write", "tmp", "ctx", "dev", "mem", "lock", "page", "net", "sock", "alloc",
    "free", "count", "index", "name", "key", "value", "table", "entry", "next", "prev", "head",
    "tail", "size", "flag", "mode", "state", "item", "queue", "map", "open", "close", "error",
    "data", "info", "type", "id", "ptr", "addr", "port"};

// Identifiers in snake_case and CamelCase, made of one to three pieces and
// a suffix now and then; the keywords come first, as the most frequent.
std::vector<std::string> vocabulary(std::mt19937& rng, size_t size)
{
    std::vector<std::string> words(std::begin(keywords), std::end(keywords));
    std::unordered_set<std::string> seen(words.begin(), words.end());
    const size_t piece_count = std::size(pieces);
    while (words.size() < size) {
        bool camel = rng() % 3 == 0;
        std::string w;
        for (size_t i = 0, n = 1 + rng() % 3; i < n; i++) {
            std::string piece = pieces[rng() % piece_count];
            if (camel)
                piece[0] = static_cast<char>(piece[0] - 'a' + 'A');
            else if (i > 0)
                w += '_';
            w += piece;
        }
        if (rng() % 2 == 0)
            w += std::to_string(rng() % 100);
        if (seen.insert(w).second)
            words.push_back(w);
    }
    return words;
}

// Draws word ranks with a Zipf-like law: rank r comes up in proportion to
// 1 / (r + 1).
class ZipfPicker {
public:
    explicit ZipfPicker(size_t size)
        : cumulative_(size)
    {
        double sum = 0;
        for (size_t r = 0; r < size; r++)
            cumulative_[r] = sum += 1.0 / static_cast<double>(r + 1);
    }
    size_t pick(std::mt19937& rng) const
    {
        double u = std::uniform_real_distribution<double>(0, cumulative_.back())(rng);
        auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), u);
        return std::min<size_t>(it - cumulative_.begin(), cumulative_.size() - 1);
    }

private:
    std::vector<double> cumulative_;
};

struct Generator {
    std::mt19937 rng;
    std::vector<std::string> words;
    ZipfPicker zipf;

    explicit Generator(unsigned seed)
        : rng(seed)
        , words(vocabulary(rng, 150000))
        , zipf(150000)
    {
    }

    const std::string& word() { return words[zipf.pick(rng)]; }

    void statement(std::string& text, size_t tokens)
    {
        static const char* const punct[] = {
            " ", " ", " ", "(", ")", ";", " = ", ", ", "->", " + ", "[", "]", "."};
        for (size_t t = 0; t < tokens; t++) {
            switch (rng() % 12) {
            case 0:
                text += std::to_string(rng() % 1000);
                break;
            case 1:
                text += "0x" + std::to_string(rng() % 10000) + "f";
                break;
            default:
                text += word();
            }
            text += punct[rng() % std::size(punct)];
        }
    }

    void comment(std::string& text)
    {
        text += "/* ";
        for (size_t t = 0, n = 2 + rng() % 10; t < n; t++)
            text += word() + " ";
        if (rng() % 8 == 0)
            text += "\x93\xfa\x96\x7b\x8c\xea ";  // Shift_JIS text separates words
        text += "*/";
    }

    // A line of up to some tens of kilobytes: a table of numbers with a
    // name now and then, as in generated or minified files.
    void long_line(std::string& text)
    {
        text += "static const int " + word() + "[] = {";
        size_t size = 2000 + rng() % 30000;
        for (size_t start = text.size(); text.size() - start < size;)
            text += rng() % 64 ? std::to_string(rng() % 65536) + ", " : word() + ", ";
        text += "};";
    }

    void line(std::string& text, const char* newline)
    {
        unsigned kind = rng() % 4000;
        if (kind == 0)
            long_line(text);
        else if (kind < 400)
            comment(text);
        else if (kind < 800)
            text += "#define " + word() + " " + std::to_string(rng() % 256);
        else if (kind >= 1200) {  // the rest of 800..1200 are blank lines
            text.append(rng() % 4, '\t');
            statement(text, 1 + rng() % 10);
        }
        text += newline;
    }

    // Every fifth file has CR LF line ends; sizes vary from a quarter to
    // one and three quarters of the mean.
    std::string file_text(size_t mean_size, bool crlf)
    {
        size_t size = mean_size / 4 + rng() % (mean_size * 3 / 2 + 1);
        std::string text;
        text.reserve(size + 200000);
        while (text.size() < size)
            line(text, crlf ? "\r\n" : "\n");
        return text;
    }
};

int generate(const char* dir, long files, long megabytes, unsigned seed)
{
    Generator gen(seed);
    size_t mean_size = static_cast<size_t>(megabytes) * 1024 * 1024 / std::max(files, 1L);
    for (long f = 0; f < files; f++) {
        std::string name = std::string(dir) + "/f" + std::to_string(f) + ".c";
        FILE* out = fopen(name.c_str(), "wb");
        if (out == nullptr)
            return perror(name.c_str()), 1;
        std::string text = gen.file_text(mean_size, f % 5 == 4);
        bool ok = fwrite(text.data(), 1, text.size(), out) == text.size();
        if (fclose(out) != 0 || !ok)
            return perror(name.c_str()), 1;
    }
    return 0;
}

// ---- word ranks ----

template <typename F> void for_each_word_of_files(int count, char** names, F found)
{
    for (int i = 0; i < count; i++) {
        TextReader in(must_open_to_read(names[i]));
        TextLine line;
        while (in.next_line(line) == TextReader::LINE)
            for_each_word(line.data, line.size, found);
    }
}

int rank(int count, char** names)
{
    std::unordered_map<std::string, unsigned long> counts;
    for_each_word_of_files(count, names, [&](std::string_view w) { counts[std::string(w)]++; });
    std::vector<std::pair<std::string, unsigned long>> ranked(counts.begin(), counts.end());
    // The most frequent first; ties in byte order, so the ranks are stable.
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    for (const auto& [word, n] : ranked)
        printf("%lu %s\n", n, word.c_str());
    return 0;
}

// ---- the floors ----

// Reads the whole file at name into buf, which grows as needed; returns
// the size read.
size_t read_whole(const char* name, std::vector<char>& buf)
{
    int fd = must_open_to_read(name);
    size_t size = 0;
    for (;;) {
        if (buf.size() - size < 65536)
            buf.resize(std::max<size_t>(buf.size() * 2, 1 << 20));
        ssize_t n = ::read(fd, buf.data() + size, buf.size() - size);
        if (n < 0)
            return perror(name), exit(1), 0;
        if (n == 0)
            break;
        size += static_cast<size_t>(n);
    }
    close(fd);
    return size;
}

int read_files(int count, char** names, bool find_newlines)
{
    std::vector<char> buf;
    unsigned long total = 0;
    for (int i = 0; i < count; i++) {
        size_t size = read_whole(names[i], buf);
        if (!find_newlines) {
            total += size;
            continue;
        }
        const char* end = buf.data() + size;
        for (const char* p = buf.data(); (p = static_cast<const char*>(memchr(p, '\n', end - p)));
             p++)
            total++;
    }
    printf("%lu %s\n", total, find_newlines ? "lines" : "bytes");
    return 0;
}

// kovra's reader alone: CR bytes dropped, Ctrl-Z seen, text handed out in
// pieces of whole lines.
int read_pieces(int count, char** names)
{
    unsigned long bytes = 0;
    TextReader in(-1);
    for (int i = 0; i < count; i++) {
        in.reset(must_open_to_read(names[i]));
        TextLine piece;
        while (in.next_piece(piece) == TextReader::LINE)
            bytes += piece.size;
    }
    printf("%lu bytes\n", bytes);
    return 0;
}

// The number of runs of word characters in the text and its newlines, from
// the scanner's block masks: what a scan does before any lookup.
void count_runs(const char* text, size_t size, unsigned long& runs, unsigned long& newlines)
{
    uint64_t carry = 0;
    newlines += for_each_block(
        text, size, classify_blocks, nullptr, nullptr, [&](size_t, const BlockMasks& m, uint64_t) {
            runs += __builtin_popcountll(m.word & ~((m.word << 1) | carry));
            carry = m.word >> 63;
        });
}

// kovra's reader and its classification of the text into runs of word
// characters, without looking any run up.
int cut(int count, char** names)
{
    unsigned long runs = 0, newlines = 0;
    TextReader in(-1);
    for (int i = 0; i < count; i++) {
        in.reset(must_open_to_read(names[i]));
        TextLine piece;
        while (in.next_piece(piece) == TextReader::LINE)
            count_runs(piece.data, piece.size, runs, newlines);
    }
    printf("%lu runs, %lu newlines\n", runs, newlines);
    return 0;
}

// A child's peak memory counts what its parent used before the exec, so
// the timing script, much larger than most jobs, runs them through this.
int peak(const char* file, char** argv)
{
    pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv);
        perror(argv[0]);
        _exit(127);
    }
    int status;
    struct rusage usage;
    if (pid < 0 || wait4(pid, &status, 0, &usage) < 0)
        return perror("bench_tool peak"), 125;
    FILE* out = fopen(file, "w");
    if (out == nullptr || fprintf(out, "%ld\n", usage.ru_maxrss) < 0 || fclose(out) != 0)
        return perror(file), 125;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The write floor of a report: bytes bytes to standard output in writes of
// 1 MiB, as kovra's report buffer makes them.
int write_bytes(long long bytes)
{
    std::vector<char> block(1 << 20, 'x');
    while (bytes > 0) {
        size_t n = static_cast<size_t>(std::min<long long>(bytes, block.size()));
        ssize_t wrote = write(STDOUT_FILENO, block.data(), n);
        if (wrote <= 0)
            return perror("bench_tool write"), 1;
        bytes -= wrote;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string verb = argc > 1 ? argv[1] : "";
    if (verb == "gen" && argc == 6)
        return generate(argv[2], atol(argv[3]), atol(argv[4]), atoi(argv[5]));
    if (verb == "rank")
        return rank(argc - 2, argv + 2);
    if (verb == "read" || verb == "lines")
        return read_files(argc - 2, argv + 2, verb == "lines");
    if (verb == "pieces")
        return read_pieces(argc - 2, argv + 2);
    if (verb == "cut")
        return cut(argc - 2, argv + 2);
    if (verb == "write" && argc == 3)
        return write_bytes(atoll(argv[2]));
    if (verb == "peak" && argc > 3)
        return peak(argv[2], argv + 3);
    fprintf(stderr,
        "usage: bench_tool gen DIR FILES MEGABYTES SEED | rank FILE... | read FILE... |"
        " lines FILE... | pieces FILE... | cut FILE... | write BYTES | peak FILE PROGRAM ARG...\n");
    return 2;
}
