#include "walk/folder_walk.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// What a walk handed on, a line per call: a file found by the walk as its
// name, a name given as it stands as "named NAME", a failure as
// "failed NAME ERRNO".
Lines walk_once(const Lines& names, const std::string& patterns, unsigned workers)
{
    Lines seen;
    FolderWalker walker(
        NamePatterns(patterns), workers,
        [&](const char* name, size_t length, bool found_by_walk) {
            seen.push_back((found_by_walk ? "" : "named ") + std::string(name, length));
        },
        [&](const char* name, int error) {
            seen.push_back("failed " + std::string(name) + " " + std::to_string(error));
        });
    for (const std::string& name : names)
        walker.walk_name(name.c_str());
    return seen;
}

// The walk on one thread, which every other walk must repeat exactly: on
// worker threads (started at once, and as usual), and with the entries'
// types asked of fstatat.
Lines walk(const Lines& names, const std::string& patterns = "")
{
    const WalkTuning usual;
    Lines alone = walk_once(names, patterns, 0);
    for (bool ask_types : {false, true})
        for (unsigned before_workers : {0u, usual.folders_before_workers})
            for (unsigned workers : {0u, 1u, 3u, 8u}) {
                walk_tuning = {ask_types, before_workers};
                EXPECT_EQ(walk_once(names, patterns, workers), alone)
                    << workers << " workers, the first after " << before_workers
                    << " folders, types asked: " << ask_types;
            }
    walk_tuning = usual;
    return alone;
}

std::string failed(const std::string& name, int error)
{
    return "failed " + name + " " + std::to_string(error);
}

// Each test runs in a fresh temporary folder, the current one while it
// runs, so that names are spelled as a user would.
class FolderWalk : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "kovra-walk-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        old_dir_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override
    {
        fs::current_path(old_dir_);
        // rm copes with trees too deep for a name to reach their bottom.
        chmod_all_writable();
        ASSERT_EQ(system(("rm -rf '" + dir_ + "'").c_str()), 0);
    }

    static void file(const std::string& name) { std::ofstream(name) << "text\n"; }
    static void files(const Lines& names)
    {
        for (const std::string& name : names) {
            fs::create_directories(fs::path(name).parent_path());
            file(name);
        }
    }
    void chmod_all_writable()
    {
        for (const std::string& name : locked_)
            chmod((dir_ + "/" + name).c_str(), 0755);
    }

    std::string dir_;
    fs::path old_dir_;
    Lines locked_;  // folders a test made unreadable
};

TEST_F(FolderWalk, EntriesInNameByteOrderEachSubFolderInItsPlace)
{
    files({"t/B", "t/Z", "t/a/x", "t/a/y/z", "t/a-b", "t/a.c", "t/b", "t/\xe9", "t/\x7f"});
    fs::create_directory("t/a0");
    // "/" sorts after "-" and ".", but the folder "a" is the entry "a".
    EXPECT_EQ(walk({"t"}),
        Lines({"t/B", "t/Z", "t/a/x", "t/a/y/z", "t/a-b", "t/a.c", "t/b", "t/\x7f", "t/\xe9"}));
}

TEST_F(FolderWalk, NamesKeepTheFolderAsTheUserSpeltIt)
{
    files({"t/s/x"});
    const std::vector<std::pair<std::string, Lines>> cases = {
        {"t", {"t/s/x"}},
        {"t/", {"t/s/x"}},
        {"t//", {"t//s/x"}},
        {"./t", {"./t/s/x"}},
        {"t/.", {"t/./s/x"}},
        {"t/s/..", {"t/s/../s/x"}},
        {"t/s", {"t/s/x"}},
    };
    for (const auto& [name, found] : cases)
        EXPECT_EQ(walk({name}), found) << name;
    fs::current_path("t/s");
    EXPECT_EQ(walk({"."}), Lines({"./x"}));
    EXPECT_EQ(walk({".."}), Lines({"../s/x"}));
    EXPECT_EQ(walk({dir_ + "/t"}), Lines({dir_ + "/t/s/x"}));
}

TEST_F(FolderWalk, DotNamesAreSkippedUnlessNamed)
{
    files({"t/.hidden", "t/.git/config", "t/ok", "t/sub/.profile", "t/sub/x"});
    EXPECT_EQ(walk({"t"}), Lines({"t/ok", "t/sub/x"}));
    EXPECT_EQ(walk({"t/.git"}), Lines({"t/.git/config"}));
    EXPECT_EQ(walk({"t/.hidden"}), Lines({"named t/.hidden"}));
}

TEST_F(FolderWalk, LinksFoundAreNotFollowedNamedOnesAre)
{
    files({"t/file", "t/sub/x", "other/y"});
    fs::create_symlink("file", "t/link-to-file");
    fs::create_symlink("sub", "t/link-to-sub");
    fs::create_symlink("../other", "t/link-outside");
    fs::create_symlink("nowhere", "t/dangling");
    fs::create_symlink(".", "t/sub/loop");
    EXPECT_EQ(walk({"t"}), Lines({"t/file", "t/sub/x"}));
    EXPECT_EQ(walk({"t/link-to-sub"}), Lines({"t/link-to-sub/x"}));
    EXPECT_EQ(walk({"t/link-outside"}), Lines({"t/link-outside/y"}));
    EXPECT_EQ(walk({"t/link-to-file"}), Lines({"named t/link-to-file"}));
    EXPECT_EQ(walk({"t/sub/loop"}), Lines({"t/sub/loop/x"}));
}

TEST_F(FolderWalk, OnlyRegularFilesAreFound)
{
    files({"t/a", "t/z"});
    ASSERT_EQ(mkfifo("t/fifo", 0644), 0);
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strcpy(address.sun_path, "t/socket");
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(sock);
    // Found by the walk, they are skipped without being opened (a FIFO
    // would block an open); named, they are given as they stand.
    EXPECT_EQ(walk({"t"}), Lines({"t/a", "t/z"}));
    EXPECT_EQ(walk({"t/fifo", "t/socket"}), Lines({"named t/fifo", "named t/socket"}));
}

TEST_F(FolderWalk, PatternsChooseFilesByTheirLastNameOnly)
{
    files({"t/Makefile", "t/a.c", "t/a.h", "t/b.cc", "t/keep/y.h", "t/keep/z.txt", "t/sub.c/x.c",
        "t/sub.c/x.o"});
    const Lines all = {"t/Makefile", "t/a.c", "t/a.h", "t/b.cc", "t/keep/y.h", "t/keep/z.txt",
        "t/sub.c/x.c", "t/sub.c/x.o"};
    const Lines c_and_h = {"t/a.c", "t/a.h", "t/keep/y.h", "t/sub.c/x.c"};
    const std::vector<std::pair<std::string, Lines>> cases = {
        {"", all},
        {"*", all},
        {",", all},
        {"*.c,*.h", c_and_h},
        {"*.c,,*.h", c_and_h},
        {",*.c,*.h,", c_and_h},
        {"*.[ch]", c_and_h},
        {"Makefile", {"t/Makefile"}},
        {"*.txt,Makefile", {"t/Makefile", "t/keep/z.txt"}},
        {"*.C", {}},
        {"keep/*.h", {}},
        {"t/a.c", {}},
        {"*/a.c", {}},
    };
    for (const auto& [patterns, found] : cases)
        EXPECT_EQ(walk({"t"}, patterns), found) << "-r" << patterns;
    // A named file is read whatever the patterns say.
    EXPECT_EQ(walk({"t/keep", "t/Makefile"}, "*.h"), Lines({"t/keep/y.h", "named t/Makefile"}));
}

TEST_F(FolderWalk, AFolderNamedTwiceIsWalkedTwice)
{
    files({"t/a", "t/s/b"});
    EXPECT_EQ(walk({"t", "t/s", "t"}), Lines({"t/a", "t/s/b", "t/s/b", "t/a", "t/s/b"}));
}

TEST_F(FolderWalk, ANameThatIsNoFolderIsGivenAsItStands)
{
    files({"t/a"});
    EXPECT_EQ(walk({"missing", "t/a", "t/a/", "t"}),
        Lines({"named missing", "named t/a", "named t/a/", "t/a"}));
}

// Runs the walk in a child process that is not root, when this one is:
// root opens a folder whatever its permissions say.  Null when no such
// child can be had.
std::unique_ptr<Lines> walk_without_privileges(const Lines& names)
{
    if (geteuid() != 0)
        return std::make_unique<Lines>(walk(names));
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        return nullptr;
    pid_t child = fork();
    if (child == 0) {
        close(pipe_fds[0]);
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        std::string text;
        for (const std::string& line : walk(names))
            text += line + '\n';
        bool written = write(pipe_fds[1], text.data(), text.size()) == ssize_t(text.size());
        _exit(written && !testing::Test::HasFailure() ? 0 : 1);
    }
    close(pipe_fds[1]);
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, got);
    close(pipe_fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 2)
        return nullptr;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the walk in the child";
    auto lines = std::make_unique<Lines>();
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1)
        lines->push_back(text.substr(start, end - start));
    return lines;
}

TEST_F(FolderWalk, AnUnreadableFolderIsReportedAndTheWalkGoesOn)
{
    files({"t/a", "t/locked/x", "t/listless/y", "t/z"});
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    ASSERT_EQ(chmod("t/locked", 0), 0);
    ASSERT_EQ(chmod("t/listless", 0311), 0);  // may be entered, not read
    locked_ = {"t/locked", "t/listless"};
    auto seen = walk_without_privileges({"t", "t/locked", "t/z"});
    if (seen == nullptr)
        GTEST_SKIP() << "no unprivileged user to run the walk as";
    EXPECT_EQ(*seen,
        Lines({"t/a", failed("t/listless", EACCES), failed("t/locked", EACCES), "t/z",
            failed("t/locked", EACCES), "named t/z"}));
}

// Makes depth nested folders named name under the folder at, without a
// name for the deepest one (which may be longer than the system takes);
// the file "f" at the bottom.
void make_deep_tree(const std::string& at, const std::string& name, int depth)
{
    int fd = open(at.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < depth; i++) {
        ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
        int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        ASSERT_GE(fd = sub, 0);
    }
    int f = openat(fd, "f", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(f, 0);
    close(f);
    close(fd);
}

// Folders whose names are PATH_MAX bytes or more are opened a part at a
// time: the walk reaches the bottom of the tree, in its place.
TEST_F(FolderWalk, AFolderWhoseNameIsTooLongIsWalkedAllTheSame)
{
    files({"t/a", "t/z"});
    const std::string level(200, 'd');
    const int depth = PATH_MAX / 200 + 2;
    make_deep_tree("t", level, depth);
    std::string name = "t";
    for (int i = 0; i < depth; i++)
        name += "/" + level;
    ASSERT_GT(name.size(), size_t{PATH_MAX});
    EXPECT_EQ(walk({"t"}), Lines({"t/a", name + "/f", "t/z"}));
}

// Lowers the limit on descriptors so that one more can be opened, and
// raises it again when it goes.  Under the address sanitizer a few more:
// its runtime makes a pipe of its own now and then, to check memory it is
// about to read, and fails when it cannot.
class OneFreeDescriptor {
public:
    OneFreeDescriptor()
    {
#if defined(__SANITIZE_ADDRESS__)
        constexpr int for_the_sanitizer = 16;
#else
        constexpr int for_the_sanitizer = 0;
#endif
        getrlimit(RLIMIT_NOFILE, &saved_);
        int lowest_free = open("/dev/null", O_RDONLY);
        close(lowest_free);
        rlimit lowered = saved_;
        lowered.rlim_cur = lowest_free + 1 + for_the_sanitizer;
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~OneFreeDescriptor()
    {
        setrlimit(RLIMIT_NOFILE, &saved_);
    }

private:
    rlimit saved_;
};

TEST_F(FolderWalk, ADeepTreeTakesOneDescriptorAndNoStack)
{
    constexpr int depth = 2000;
    fs::create_directory("t");
    file("t/z");
    make_deep_tree("t", "d", depth);
    std::string bottom = "t";
    for (int i = 0; i < depth; i++)
        bottom += "/d";
    bottom += "/f";
    ASSERT_LT(bottom.size(), PATH_MAX);
    OneFreeDescriptor limit;
    // Each walk of this tree takes long: not every way of walking it.
    walk_tuning.folders_before_workers = 0;
    for (unsigned workers : {0u, 3u})
        EXPECT_EQ(walk_once({"t"}, "", workers), Lines({bottom, "t/z"})) << workers << " workers";
    walk_tuning = WalkTuning();
}

TEST_F(FolderWalk, WorkersHoldingDescriptorsMakeNoFailureOfTheirOwn)
{
    Lines wide;
    for (int i = 100; i < 400; i++)
        wide.push_back("t/" + std::to_string(i) + "/f");
    files(wide);
    // The workers compete for the one descriptor; what one cannot open,
    // the calling thread reads again while none holds one.
    OneFreeDescriptor limit;
    EXPECT_EQ(walk({"t"}), wide);
}

// ---- against a plain reference on a random tree ----

// The walk's rules written plainly: sorted entries, recursion, lstat.
void reference_walk(const std::string& folder, Lines& found)
{
    Lines entries;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        entries.push_back(e.path().filename().string());
    std::sort(entries.begin(), entries.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
            });
    });
    for (const std::string& entry : entries) {
        if (entry[0] == '.')
            continue;
        std::string name = folder + "/" + entry;
        fs::file_status status = fs::symlink_status(name);
        if (fs::is_directory(status))
            reference_walk(name, found);
        else if (fs::is_regular_file(status))
            found.push_back(name);
    }
}

TEST_F(FolderWalk, ARandomTreeIsWalkedAsThePlainReferenceWalksIt)
{
    std::mt19937 rng(14);
    const std::string letters = "aAbB.-_0~\x80\xe9z";
    auto random_name = [&] {
        std::string name;
        for (size_t i = 0, n = 1 + rng() % 3; i < n; i++)
            name += letters[rng() % letters.size()];
        return name;
    };
    Lines folders = {"r"};
    fs::create_directory("r");
    for (int i = 0; i < 1500; i++) {
        std::string name = folders[rng() % folders.size()] + "/" + random_name();
        if (fs::exists(fs::symlink_status(name)))
            continue;
        switch (rng() % 8) {
        case 0:
        case 1:
            fs::create_directory(name);
            folders.push_back(name);
            break;
        case 2:
            fs::create_symlink(folders[rng() % folders.size()], name);
            break;
        default:
            file(name);
        }
    }
    Lines expected;
    reference_walk("r", expected);
    ASSERT_GT(expected.size(), 500u);
    EXPECT_EQ(walk({"r"}), expected);
}

}  // namespace
