/*
 * Runs the guard against real files, hard links and symbolic links in a fresh temporary folder.
 * The fixture builds the folder and a file table, and each test hands that table to a guard and
 * compares its answers with known ones. One test covers the different paths to an input, the other
 * a list long enough to be split into tasks.
 */
#include "settings/overwrite_guard.h"

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/file_identity.h"

namespace {

namespace fs = std::filesystem;

class OverwriteGuardTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "kovra-guard-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so pattern holds the real folder name only after
        // this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern + "/";
        fs::create_directory(dir_ + "sub");
        for (const char* name : {"a.c", "sub/b.c", "list"})
            std::ofstream(dir_ + name) << "text\n";
        // The target of a hard link must exist already, so the files are written first.
        fs::create_hard_link(dir_ + "a.c", dir_ + "hard.c");
        // A relative target is resolved from the folder that holds the link, so this leads to dir_
        // + "list".
        fs::create_symlink("list", dir_ + "link");
        fs::create_symlink("sub", dir_ + "folder");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A file table of the given names in dir_, as add_file_name makes one.
    void set_inputs(const std::vector<std::string>& names)
    {
        // Entries keep raw pointers into names_, and files_ keeps pointers into entries_. A
        // deque's push_back leaves earlier elements where they are; a vector could move them and
        // leave those pointers dangling.
        for (const std::string& n : names) {
            names_.push_back(dir_ + n);
            auto index = static_cast<uint32_t>(entries_.size());
            entries_.push_back({names_.back().data(), names_.back().size(), index});
        }
        // Adds the whole of entries_, so a second call in one test would list the earlier files
        // twice.
        for (FileEntry& e : entries_)
            files_.push_back(&e);
    }

    std::string dir_;
    std::deque<std::string> names_;
    std::deque<FileEntry> entries_;
    std::vector<FileEntry*> files_;
    std::vector<std::string> responses_;
};

// Every name that leads to an input file or a response file is one of the
// inputs; the one and the many questions give the same answers.
TEST_F(OverwriteGuardTest, KnowsTheInputsByEveryPathToThem)
{
    set_inputs({"a.c", "sub/b.c"});
    responses_ = {dir_ + "list"};
    OverwriteGuard guard(files_, responses_, 0);
    const std::vector<std::pair<std::string, bool>> cases = {
        {"a.c", true},
        {"./a.c", true},
        {"sub/../a.c", true},
        {"hard.c", true},
        {"folder/b.c", true},
        {"list", true},
        {"link", true},
        {"sub/a.c", false},
        {"new.c", false},
        {"sub", false},
    };
    std::vector<std::string> outputs;
    for (const auto& [name, input] : cases) {
        EXPECT_EQ(guard.would_overwrite_an_input(dir_ + name), input) << name;
        outputs.push_back(dir_ + name);
    }
    // The same names go through the batch path, whose answers must come back in the order of
    // outputs.
    std::vector<bool> all = guard.would_overwrite_inputs(guard.identities_of(outputs));
    for (size_t i = 0; i < cases.size(); i++)
        EXPECT_EQ(all[i], cases[i].second) << cases[i].first;
    EXPECT_EQ(guard.identity_of_file(1), file_identity(dir_ + "sub/b.c"));
}

// A long list is looked at on the worker threads, with the answers of one.
TEST_F(OverwriteGuardTest, AnswersTheSameForALongListOnWorkers)
{
    std::vector<std::string> names;
    for (int i = 0; i < 700; i++)
        names.push_back(std::string("f").append(std::to_string(i)).append(".c"));
    set_inputs(names);
    // Only this one of the 700 names exists on disk, so the checks below cover both an input that
    // exists and inputs that do not.
    std::ofstream(dir_ + "f650.c") << "text\n";
    for (unsigned workers : {0u, 3u}) {
        SCOPED_TRACE(workers);
        OverwriteGuard guard(files_, responses_, workers);
        // Index 650 lies in the third task (512 to 699), and the detour through sub makes the path
        // differ from the listed name.
        EXPECT_TRUE(guard.would_overwrite_an_input(dir_ + "sub/../f650.c"));
        EXPECT_TRUE(guard.would_overwrite_an_input(dir_ + "f699.c"));
        EXPECT_FALSE(guard.would_overwrite_an_input(dir_ + "f700.c"));
        // 255 and 256 are the last name of the first task and the first of the second; 0 and 699
        // are the ends of the list.
        for (uint32_t i : {0u, 255u, 256u, 699u})
            EXPECT_EQ(guard.identity_of_file(i), file_identity(names_[i]));
    }
}

}  // namespace
