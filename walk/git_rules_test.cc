#include "walk/git_rules.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A temporary folder with a home, a config folder and work trees in it;
// the environment points git's names there for the test.
class GitRulesFiles : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = testing::TempDir() + "git_rules_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        mkdirs("home");
        mkdirs("xdg/git");
        setenv("HOME", (root_ + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ + "/xdg").c_str(), 1);
        setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
        unsetenv("GIT_CONFIG_GLOBAL");
    }

    void TearDown() override
    {
        for (int fd : open_)
            close(fd);
        std::string command = "rm -rf '" + root_ + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }

    void mkdirs(const std::string& path)
    {
        std::string command = "mkdir -p '" + root_ + "/" + path + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }

    void write(const std::string& path, const std::string& bytes)
    {
        std::string full = root_ + "/" + path;
        std::string command = "mkdir -p \"$(dirname '" + full + "')\"";
        ASSERT_EQ(system(command.c_str()), 0);
        std::ofstream(full, std::ios::binary) << bytes;
    }

    int open_folder(const std::string& path)
    {
        int fd = open((root_ + "/" + path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_GE(fd, 0) << path;
        open_.push_back(fd);
        return fd;
    }

    // The rules at the top of the work tree at path.
    std::shared_ptr<const IgnoreLevel> top_level(const GitRules& rules, const std::string& path,
        std::vector<UnreadRules>& unread)
    {
        bool top = false;
        auto level = rules.level_of(open_folder(path), nullptr, "", top, unread);
        EXPECT_TRUE(top) << path;
        return level;
    }

    std::string root_;
    std::vector<int> open_;
};

// A relative core.excludesFile is the work tree's top's, wherever the
// walk runs from; "~/" is the home folder.
TEST_F(GitRulesFiles, ARelativeExcludesFileIsTakenFromTheTop)
{
    write("repo/.git/config", "[core]\n\texcludesFile = rel.ignore\n");
    write("repo/rel.ignore", "top.c\n");
    write("rel.ignore", "cwd.c\n");
    write("home/.gitconfig", "[core]\n\texcludesFile = ~/home.ignore\n");
    write("home/home.ignore", "home.c\n");
    write("other/.git/HEAD", "ref: refs/heads/main\n");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(root_.c_str()), 0);
    GitRules rules;
    std::vector<UnreadRules> unread;
    auto repo = top_level(rules, "repo", unread);
    auto other = top_level(rules, "other", unread);
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_TRUE(is_ignored(repo.get(), "top.c", false));
    EXPECT_FALSE(is_ignored(repo.get(), "cwd.c", false));
    EXPECT_FALSE(is_ignored(repo.get(), "home.c", false));
    EXPECT_TRUE(is_ignored(other.get(), "home.c", false));
    EXPECT_TRUE(unread.empty());
}

// include.path and includeIf follow where they stand; an empty value
// names no file and so turns the user's off.
TEST_F(GitRulesFiles, IncludesAndAnEmptyExcludesFile)
{
    write("home/.gitconfig",
        "[includeIf \"gitdir:in/\"]\n\tpath = inc/in.cfg\n"
        "[includeIf \"gitdir:nowhere/\"]\n\tpath = inc/no.cfg\n");
    write("home/inc/in.cfg", "[include]\n\tpath = deeper.cfg\n");
    write("home/inc/deeper.cfg", "[core]\nexcludesFile = ~/in.ignore\n");
    write("home/inc/no.cfg", "[core]\nexcludesFile = ~/no.ignore\n");
    write("home/in.ignore", "in.c\n");
    write("home/no.ignore", "no.c\n");
    write("xdg/git/ignore", "xdg.c\n");
    write("in/.git/HEAD", "ref: refs/heads/main\n");
    write("off/.git/config", "[core]\n\texcludesFile =\n");
    write("plain/.git/HEAD", "ref: refs/heads/main\n");
    GitRules rules;
    std::vector<UnreadRules> unread;
    auto in = top_level(rules, "in", unread);
    auto off = top_level(rules, "off", unread);
    auto plain = top_level(rules, "plain", unread);
    EXPECT_TRUE(is_ignored(in.get(), "in.c", false));
    EXPECT_FALSE(is_ignored(in.get(), "no.c", false));
    EXPECT_FALSE(is_ignored(in.get(), "xdg.c", false));
    for (const char* name : {"in.c", "no.c", "xdg.c"})
        EXPECT_FALSE(is_ignored(off.get(), name, false)) << name;
    EXPECT_TRUE(is_ignored(plain.get(), "xdg.c", false));
}

// A folder is a work tree's top when it holds .git, a folder or a file,
// a link to either followed; the folder above a named folder is found by
// the same test.
TEST_F(GitRulesFiles, OneTestOfAWorkTreesTop)
{
    write("real/.git/info/exclude", "x.c\n");
    mkdirs("linked/sub");
    ASSERT_EQ(symlink("../real/.git", (root_ + "/linked/.git").c_str()), 0);
    mkdirs("dangling/sub");
    ASSERT_EQ(symlink("nothing", (root_ + "/dangling/.git").c_str()), 0);
    mkdirs("fifo/sub");
    ASSERT_EQ(mkfifo((root_ + "/fifo/.git").c_str(), 0600), 0);
    EXPECT_TRUE(GitRules::is_top(open_folder("real")));
    EXPECT_TRUE(GitRules::is_top(open_folder("linked")));
    EXPECT_FALSE(GitRules::is_top(open_folder("dangling")));
    EXPECT_FALSE(GitRules::is_top(open_folder("fifo")));
    GitRules rules;
    std::vector<UnreadRules> unread;
    std::string path;
    auto linked = rules.level_above((root_ + "/linked/sub").c_str(), path, unread);
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(path, "sub/");
    EXPECT_TRUE(is_ignored(linked.get(), "sub/x.c", false));
    for (const char* tree : {"/dangling/sub", "/fifo/sub"}) {
        auto level = rules.level_above((root_ + tree).c_str(), path, unread);
        // The search goes on above the temporary folder, where there is
        // no work tree.
        if (level != nullptr) {
            EXPECT_NE(path.substr(path.size() - 4), "sub/") << tree;
        }
    }
}

// A linked work tree reads the common folder's info/exclude; a commondir
// that holds only a line end is the git folder itself.
TEST_F(GitRulesFiles, CommonFolderOfALinkedWorkTree)
{
    write("main/.git/info/exclude", "common.c\n");
    write("main/.git/worktrees/w/commondir", "../..\n");
    write("main/.git/worktrees/w/info/exclude", "own.c\n");
    write("w/.git", "gitdir: " + root_ + "/main/.git/worktrees/w\n");
    write("v/.git", "gitdir: ../main/.git/worktrees/v\r\n");
    write("main/.git/worktrees/v/commondir", "\n");
    write("main/.git/worktrees/v/info/exclude", "own.c\n");
    write("bad/.git", "gitdir:no-blank\n");
    GitRules rules;
    std::vector<UnreadRules> unread;
    auto w = top_level(rules, "w", unread);
    EXPECT_TRUE(is_ignored(w.get(), "common.c", false));
    EXPECT_FALSE(is_ignored(w.get(), "own.c", false));
    auto v = top_level(rules, "v", unread);
    EXPECT_TRUE(is_ignored(v.get(), "own.c", false));
    EXPECT_FALSE(is_ignored(v.get(), "common.c", false));
    auto bad = top_level(rules, "bad", unread);
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->lists.size(), 1u);  // its .gitignore alone
}

// A rules file that is there but cannot be read holds no rules and is
// handed back with its reason: a .gitignore that is a link (git reads
// none through a link), one too large; a missing one or a folder is
// nothing to tell.
TEST_F(GitRulesFiles, RulesThatCannotBeReadAreHandedBack)
{
    write("repo/.git/HEAD", "ref: refs/heads/main\n");
    write("repo/target", "*.c\n");
    mkdirs("repo/link");
    ASSERT_EQ(symlink("../target", (root_ + "/repo/link/.gitignore").c_str()), 0);
    mkdirs("repo/large");
    write("repo/large/.gitignore", "");
    ASSERT_EQ(truncate((root_ + "/repo/large/.gitignore").c_str(), 17 << 20), 0);
    mkdirs("repo/folder/.gitignore");
    mkdirs("repo/none");
    GitRules rules;
    std::vector<UnreadRules> unread;
    auto top = top_level(rules, "repo", unread);
    EXPECT_TRUE(unread.empty());
    const std::vector<std::pair<std::string, int>> cases = {
        {"link", ELOOP}, {"large", EFBIG}, {"folder", 0}, {"none", 0}};
    for (const auto& [folder, error] : cases) {
        unread.clear();
        bool is_top;
        auto level = rules.level_of(open_folder("repo/" + folder), top, folder + "/", is_top, unread);
        EXPECT_FALSE(is_top);
        EXPECT_EQ(level, top) << folder;
        if (error == 0) {
            EXPECT_TRUE(unread.empty()) << folder;
        } else {
            ASSERT_EQ(unread.size(), 1u) << folder;
            EXPECT_EQ(unread[0].name, ".gitignore");
            EXPECT_EQ(unread[0].error, error) << folder;
        }
    }
}

}  // namespace
