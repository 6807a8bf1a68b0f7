// libFuzzer target: reads the input as a text file, with a small buffer
// chosen by the first byte, cuts every line into words, and checks lines and
// words against a plain byte-at-a-time reading of the same rules.
//   cmake -S . -B build-fuzz -DKOVRA_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++
//   cmake --build build-fuzz --target words_fuzz && build-fuzz/words_fuzz
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "text/textio.h"
#include "scan/word_cutting_for_tests.h"

#include "text/capture_for_tests.h"
#include "text/reference_lines_for_tests.h"
#include "scan/reference_words_for_tests.h"

using Lines = std::vector<std::string>;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    size_t buffer_size = data[0] % 16 + 1;
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    int fd = file_holding(bytes);

    Lines expected = reference_lines(bytes);
    TextReader in(fd, buffer_size);
    TextLine line;
    size_t n = 0;
    while (in.next_line(line) == TextReader::LINE) {
        std::string got(line.data, line.size);
        if (n >= expected.size() || got != expected[n])
            abort();
        std::vector<std::string> words;
        for_each_word(line.data, line.size, [&](std::string_view w) { words.emplace_back(w); });
        if (words != reference_words(got))
            abort();
        n++;
    }
    if (n != expected.size())
        abort();
    return 0;
}
