// libFuzzer target: reads the input as a response file, with a small buffer
// chosen by the first byte so that CR bytes, Ctrl-Z and long lines fall
// across buffer edges, and checks the names of every line against a plain
// tokenizer written from the format: names are runs of bytes above 0x20
// between blanks (0x00 to 0x20); a ";" that begins a name ends the line.
// The same bytes as a -0 list, fed to NulSeparatedNames in pieces of that
// size, against a plain split: the runs of bytes between NUL bytes that
// are not empty.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "driver/response_file.h"
#include "driver/nul_names_for_tests.h"
#include "text/textio.h"

#include "text/capture_for_tests.h"
#include "text/reference_lines_for_tests.h"

namespace {

using Names = std::vector<std::string>;

Names reference_names(const std::string& line)
{
    auto byte = [&](size_t at) { return static_cast<unsigned char>(line[at]); };
    Names names;
    size_t i = 0;
    for (;;) {
        while (i < line.size() && byte(i) <= 0x20)
            i++;
        if (i == line.size() || byte(i) == ';')
            return names;
        size_t start = i;
        while (i < line.size() && byte(i) > 0x20)
            i++;
        names.push_back(line.substr(start, i - start));
    }
}

Names reference_nul_names(const std::string& list)
{
    Names names;
    std::string name;
    for (char c : list) {
        if (c != '\0') {
            name += c;
        } else if (!name.empty()) {
            names.push_back(name);
            name.clear();
        }
    }
    if (!name.empty())
        names.push_back(name);
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    size_t buffer_size = data[0] % 16 + 1;
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    int fd = file_holding(bytes);

    std::vector<Names> expected;
    for (const std::string& line : reference_lines(bytes))
        expected.push_back(reference_names(line));
    std::vector<Names> got;
    TextReader in(fd, buffer_size);
    TextLine line;
    TextReader::Result result;
    while ((result = in.next_line(line)) == TextReader::LINE) {
        got.emplace_back();
        for_each_response_name(
            line.data, line.size, [&](std::string_view name) { got.back().emplace_back(name); });
    }
    if (result != TextReader::END || got != expected)
        abort();
    if (nul_names_in_pieces(bytes, buffer_size) != reference_nul_names(bytes))
        abort();
    return 0;
}
