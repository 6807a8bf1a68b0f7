// Helpers for bench/run.sh.
//   bench_tool gen DIR FILES MEGABYTES   writes a C-like corpus of FILES files
//   bench_tool cut FILE...               only reads and cuts every byte into
//                                        words: the floor a full run is
//                                        measured against
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <string>
#include <vector>

#include "platform/fatal.h"
#include "platform/textio.h"
#include "scan/words.h"

namespace {

std::vector<std::string> vocabulary(std::mt19937& rng)
{
    static const char* const common[] = {"int", "return", "if", "else", "for", "while", "static",
        "const", "char", "void", "struct", "main", "printf", "size_t", "NULL", "buffer"};
    std::vector<std::string> words(common, common + sizeof common / sizeof *common);
    const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
    while (words.size() < 5000) {
        std::string w;
        size_t len = 3 + rng() % 12;
        for (size_t i = 0; i < len; i++)
            w += letters[rng() % (sizeof letters - 1)];
        words.push_back(w);
    }
    return words;
}

int generate(const char* dir, long files, long megabytes)
{
    std::mt19937 rng(42);
    std::vector<std::string> words = vocabulary(rng);
    static const char* const punct[] = {
        " ", " ", " ", "(", ")", ";", " = ", ", ", "->", " + ", "[", "]"};
    long per_file = megabytes * 1024 * 1024 / files;
    for (long f = 0; f < files; f++) {
        std::string name = std::string(dir) + "/f" + std::to_string(f) + ".c";
        FILE* out = fopen(name.c_str(), "wb");
        if (out == nullptr)
            return perror(name.c_str()), 1;
        std::string text;
        while (static_cast<long>(text.size()) < per_file) {
            std::string line(rng() % 8, '\t');
            size_t tokens = 2 + rng() % 10;
            for (size_t t = 0; t < tokens; t++) {
                // Zipf-like: the common words come up often.
                size_t pick = rng() % 4 == 0 ? rng() % 16 : rng() % words.size();
                line += rng() % 9 == 0 ? std::to_string(rng() % 1000) : words[pick];
                line += punct[rng() % (sizeof punct / sizeof *punct)];
            }
            text += line + (rng() % 4 == 0 ? "\r\n" : "\n");
        }
        fwrite(text.data(), 1, text.size(), out);
        fclose(out);
    }
    return 0;
}

int cut(int count, char** names)
{
    unsigned long words = 0;
    for (int i = 0; i < count; i++) {
        TextReader in(must_fopen(names[i], "r"));
        TextLine line;
        while (in.next_line(line) == TextReader::LINE)
            for_each_word(line.data, line.size, [&](std::string_view) { words++; });
    }
    printf("%lu words\n", words);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string verb = argc > 1 ? argv[1] : "";
    if (verb == "gen" && argc == 5)
        return generate(argv[2], atol(argv[3]), atol(argv[4]));
    if (verb == "cut")
        return cut(argc - 2, argv + 2);
    fprintf(stderr, "usage: bench_tool gen DIR FILES MEGABYTES | cut FILE...\n");
    return 2;
}
