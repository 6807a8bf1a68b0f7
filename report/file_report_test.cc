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

}  // namespace
