/*
 * Runs a folder replacement against a real file system, from the first look at the name through
 * open, the writing of files and commit, or the object's end without one. Each test works in a
 * temporary folder of its own and gives the replacement a check that knows a replaceable folder by
 * a file in it. The results are read back from disk: what stands at the name, and which entries
 * remain beside it. That second look shows whether a working folder was left behind.
 */
#include "files/replace_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class Scratch {
public:
    Scratch()
    {
        char name[] = "/tmp/replace_folder_test.XXXXXX";
        path_ = mkdtemp(name);
    }
    // Each test declares its Scratch first, so it is destroyed last, after a replacement has
    // cleaned up inside it.
    ~Scratch() { fs::remove_all(path_); }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // Names beginning with a dot are listed too, so a leftover working folder shows up. Sorting
    // makes the result independent of directory order.
    std::vector<std::string> names() const
    {
        std::vector<std::string> all;
        for (const auto& e : fs::directory_iterator(path_))
            all.push_back(e.path().filename().string());
        std::sort(all.begin(), all.end());
        return all;
    }

private:
    std::string path_;
};

// Returns void because the ASSERT macros need it; a failed one leaves this helper but not the test
// that called it.
void put(int folder, const char* name, const char* bytes)
{
    int fd = openat(folder, name, O_WRONLY | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes, strlen(bytes)), static_cast<ssize_t>(strlen(bytes)));
    close(fd);
}

// A file that cannot be opened reads as empty, so callers compare with text that is not empty.
std::string read_file(const std::string& path)
{
    std::string bytes;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char buffer[256];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        fclose(f);
    }
    return bytes;
}

// A folder holding a file named "mine" is the caller's own.
bool marked(int folder)
{
    struct stat st;
    return fstatat(folder, "mine", &st, AT_SYMLINK_NOFOLLOW) == 0;
}

TEST(FolderReplacement, ANewFolderTakesTheNameOfNothing)
{
    Scratch dir;
    // The trailing slash is dropped by the constructor, so the folder is made as "out".
    FolderReplacement target(dir / "out/", marked);
    EXPECT_TRUE(target.may_replace());
    int folder = target.open();
    ASSERT_GE(folder, 3);
    put(folder, "mine", "new");
    put(folder, "page", "new page");
    EXPECT_FALSE(fs::exists(dir / "out")) << "nothing in place before commit";
    ASSERT_TRUE(target.commit());
    EXPECT_EQ(read_file(dir / "out/page"), "new page");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"out"});
}

TEST(FolderReplacement, AnAcceptedFolderIsReplacedWholeAndAnythingElseRefused)
{
    Scratch dir;
    fs::create_directory(dir / "out");
    {
        FolderReplacement target(dir / "out", marked);
        EXPECT_FALSE(target.may_replace()) << "not the caller's";
        // open() does not ask the check, so the refusal comes only from commit().
        int folder = target.open();
        ASSERT_GE(folder, 0);
        put(folder, "mine", "new");
        EXPECT_FALSE(target.commit());
        EXPECT_EQ(errno, EEXIST);
    }
    EXPECT_EQ(dir.names(), std::vector<std::string>{"out"});
    EXPECT_TRUE(fs::is_empty(dir / "out"));

    int old = open((dir / "out").c_str(), O_RDONLY | O_DIRECTORY);
    put(old, "mine", "old");
    put(old, "stale", "old page");
    close(old);
    FolderReplacement target(dir / "out", marked);
    EXPECT_TRUE(target.may_replace());
    int folder = target.open();
    put(folder, "mine", "new");
    ASSERT_TRUE(target.commit());
    EXPECT_EQ(read_file(dir / "out/mine"), "new");
    // The folders are exchanged, not merged, so a file only the old one held is gone.
    EXPECT_FALSE(fs::exists(dir / "out/stale"));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"out"});
}

TEST(FolderReplacement, AFolderSwappedInBeforeTheExchangeIsPutBack)
{
    Scratch dir;
    fs::create_directory(dir / "out");
    int old = open((dir / "out").c_str(), O_RDONLY | O_DIRECTORY);
    put(old, "mine", "old");
    close(old);
    // The check accepts the folder when asked before the exchange, and
    // not when it looks again at what it took the place of.
    int asked = 0;
    // The count goes 1 in may_replace(), 2 in commit() before the exchange, 3 after it; only the
    // third answer is forced to false.
    FolderReplacement target(dir / "out", [&](int folder) { return ++asked != 3 && marked(folder); });
    EXPECT_TRUE(target.may_replace());
    int folder = target.open();
    put(folder, "mine", "new");
    EXPECT_FALSE(target.commit());
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(read_file(dir / "out/mine"), "old");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"out"});
}

TEST(FolderReplacement, WhatIsNotCommittedLeavesNothing)
{
    Scratch dir;
    {
        FolderReplacement target(dir / "out", marked);
        int folder = target.open();
        put(folder, "a", "x");
        put(folder, "b", "y");
        // The one entry is the new folder under its temporary name.
        EXPECT_EQ(dir.names().size(), 1u);
    }
    EXPECT_EQ(dir.names(), std::vector<std::string>{});
    // And a link at the name is no folder to replace.
    ASSERT_EQ(symlink("elsewhere", (dir / "out").c_str()), 0);
    FolderReplacement target(dir / "out", marked);
    EXPECT_FALSE(target.may_replace());
}

}  // namespace
