// The names a NulSeparatedNames splitter gives for a list fed to it in
// pieces of a given size, for the test and the fuzzer of the splitter.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/response_file.h"

inline std::vector<std::string> nul_names_in_pieces(const std::string& list, size_t piece)
{
    std::vector<std::string> names;
    NulSeparatedNames splitter;
    auto found = [&](std::string_view name) { names.emplace_back(name); };
    for (size_t at = 0; at < list.size(); at += piece)
        splitter.take(std::string_view(list).substr(at, piece), found);
    splitter.finish(found);
    return names;
}
