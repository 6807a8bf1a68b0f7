#include "report/file_report.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(ReportNames, ReplaceTheExtensionOfTheBaseName)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"src\\main.c", "src\\main.___"},
        {"src/main.c", "src/main.___"},
        {"README", "README.___"},
        {"a.b.c", "a.b.___"},
        {"dir.x\\file", "dir.x\\file.___"},
        {"dir.x/file", "dir.x/file.___"},
        {"c:x.y", "c:x.___"},
        {".profile", ".___"},
        {"x.\x95\x5C", "x.___"},
        {"dir\x95\x5C"
         "file",
            "dir\x95\x5C"
            "file.___"},
        {"a.___", "a.___"},
        {"\x95", "\x95.___"},
    };
    for (const auto& [name, report] : cases) {
        std::string path = name;
        EXPECT_EQ(replace_extension(path, "___"), report) << name;
    }
}

TEST(ReportNames, BaseNameSkipsShiftJisSecondBytes)
{
    const char* path = "d\x95\x5C"
                       "e\\f";
    EXPECT_STREQ(base_name(path), "f");
    EXPECT_STREQ(base_name("x\\\x95"), "\x95");
    EXPECT_STREQ(base_name("plain"), "plain");
}

// A byte of 0x81-0x9F or 0xE0-0xFC takes the next byte with it only when
// that one can be a second byte (0x40-0x7E, 0x80-0xFC): UTF-8 folder
// names, whose bytes fall in the lead range too, keep their "/".
TEST(ReportNames, BaseNamePairsALeadByteOnlyWithASecondByte)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"v1.\xE3\x81\x82/readme", "readme"},  // UTF-8 あ
        {"\x81/a", "a"},
        {"\x9F:a", "a"},
        {"\xE0/a", "a"},
        {"\xFC:a", "a"},
        {"\x81\x81\\a", "a"},  // 81 81 is one character
        {"\x81\xFC\\a", "a"},
        {"\x81\x40\\a", "a"},
        {"\x81\x7E/a", "a"},
        {"\x81\x7F\\a", "a"},
        {"\x81\x5Cz", "\x81\x5Cz"},
        {"\xFC\x5C", "\xFC\x5C"},
    };
    for (const auto& [path, base] : cases)
        EXPECT_EQ(std::string(base_name(path.c_str())), base) << path;
}

}  // namespace
