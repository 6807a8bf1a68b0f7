#include "driver/progress_line.h"

#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The counts first, then the file's name, its end kept after "..." when
// the width is short, never cut inside a UTF-8 character; control bytes
// are no terminal commands.
TEST(ProgressLine, TheLineFitsTheWidth)
{
    const std::vector<std::tuple<size_t, size_t, uint64_t, std::string, size_t, std::string>>
        cases = {
            {0, 3, 0, "a.c", 79, "0/3  0.0 MB  a.c"},
            {1234, 11659, 52428800, "src/x.c", 79, "1234/11659  50.0 MB  src/x.c"},
            {2, 3, 1 << 19, "src/long/name.c", 20, "2/3  0.5 MB  ...me.c"},
            {2, 3, 0, "src/long/name.c", 16, "2/3  0.0 MB  "},
            {2, 3, 0, "src/long/name.c", 8, "2/3  0.0"},
            {2, 3, 0, "dir/gr\xC3\xBCn.c", 20, "2/3  0.0 MB  ...n.c"},
            {2, 3, 0, "a\nb\x1B[2J\x7F", 79, "2/3  0.0 MB  a?b?[2J?"},
        };
    for (const auto& [done, total, bytes, name, width, want] : cases) {
        std::string got = ProgressLine::text(done, total, bytes, name.c_str(), width);
        EXPECT_EQ(got, want) << name << " in " << width;
        EXPECT_LE(got.size(), width);
    }
}

}  // namespace
