/*
 * Builds a small tree of files, hard links and symbolic links and checks when file_identity gives
 * two names the same key. The fixture makes a fresh folder for each test, and key() puts that
 * folder before the short names in the tables. Keys are compared only with each other, so their
 * text may change without touching these tests.
 */
#include "files/file_identity.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class FileIdentity : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the real name over the X's in this buffer, so dir_ must be taken from it
        // afterwards.
        std::string pattern = (fs::temp_directory_path() / "kovra-identity-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern + "/";
        std::ofstream(dir_ + "file") << "text\n";
        std::ofstream(dir_ + "other") << "text\n";
        fs::create_directory(dir_ + "sub");
        fs::create_hard_link(dir_ + "file", dir_ + "hard");
        fs::create_symlink("file", dir_ + "soft");
        fs::create_symlink("sub", dir_ + "folder");
        // "new" is never created, so names leading to it get a key from their folder and last
        // part.
        fs::create_symlink("new", dir_ + "dangling");
        // Read from sub, this gives "sub/../new", whose folder has the inode of dir_ itself: the
        // same key as "new".
        fs::create_symlink("../new", dir_ + "sub/up");
        fs::create_symlink("dangling", dir_ + "chain");
        fs::create_symlink("loop2", dir_ + "loop1");
        fs::create_symlink("loop1", dir_ + "loop2");
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string key(const std::string& name) { return file_identity(dir_ + name); }

    std::string dir_;
};

TEST_F(FileIdentity, NamesOfOneFileShareAKey)
{
    const std::vector<std::pair<std::string, std::string>> same = {
        {"file", "./file"},
        {"file", "sub/../file"},
        {"file", "hard"},
        {"file", "soft"},
        {"sub/x", "folder/x"},
        {"new", "dangling"},
        {"new", "sub/up"},
        {"new", "chain"},
        {"nowhere/x", "nowhere/x"},
    };
    for (const auto& [a, b] : same)
        EXPECT_EQ(key(a), key(b)) << a << " and " << b;
}

TEST_F(FileIdentity, NamesOfDifferentFilesHaveDifferentKeys)
{
    const std::vector<std::pair<std::string, std::string>> different = {
        {"file", "other"},
        {"new", "sub/new"},
        {"new", "New"},
        {"nowhere/x", "nowhere/y"},
    };
    for (const auto& [a, b] : different)
        EXPECT_NE(key(a), key(b)) << a << " and " << b;
}

TEST_F(FileIdentity, ALoopOfLinksEnds)
{
    // No file is reached through the loop, so its key starts with 'D', that of "file" with 'F'.
    EXPECT_NE(key("loop1"), key("file"));
}

}  // namespace
