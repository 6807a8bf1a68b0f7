/*
 * Runs FileReplacement on real files in a fresh folder for each test and judges it from outside,
 * by bytes, modes, inodes and the names left behind. The usual path is open, write, close, commit;
 * many tests disturb it at one point, then check that the old bytes stand and no temporary file
 * remains. An inode comparison tells writing in place from replacing. Cases that end the process
 * run in the child of a death test, and the parent looks at the folder once the child is gone.
 */
#include "files/replace_file.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "text/capture_for_tests.h"
#include "text/fatal.h"
#include "text/std_out.h"
#include "text/format.h"
#include "text/messages.h"

namespace {

namespace fs = std::filesystem;

// The signals a death test raises in its children. Each must also be in ending_signals of
// replace_file.cc: one that is not would kill the child with its temporary file still there.
constexpr int cleanup_signals[] = {SIGHUP, SIGINT, SIGPIPE, SIGTERM};

// A test run started with a signal ignored (a background job of a script)
// would keep it ignored: these tests want the default actions.
const bool default_signal_actions = [] {
    // The replacement installs its handler only over a default action. Were the signal ignored,
    // raise() in the child would simply return, and the child would end with 98 instead of by the
    // signal.
    for (int s : cleanup_signals)
        signal(s, SIG_DFL);
    return true;
}();

std::string read_file(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, so a missing report fails a
    // comparison with the expected text instead of throwing.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_file(const std::string& path, const std::string& bytes, mode_t mode = 0644)
{
    std::ofstream(path, std::ios::binary) << bytes;
    // The mode is set after the bytes are written and the stream is closed: creation is subject to
    // the umask, an existing file would keep its old mode, and a mode such as 0444 would get in
    // the way of the writing.
    chmod(path.c_str(), mode);
}

void write_all(int fd, const std::string& bytes)
{
    // A failed ASSERT leaves only this helper; the calling test records the failure and goes on. A
    // short write counts as a failure too.
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// The names in folder, sorted.
std::vector<std::string> entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Counts by the prefix that make_temporary_name puts first, so the two must change together.
// Subfolders are not searched; a test that uses one asks for it by name.
size_t temporary_files_in(const std::string& folder)
{
    size_t count = 0;
    for (const std::string& name : entries(folder))
        count += name.starts_with(".kovra-");
    return count;
}

// Writes bytes through a replacement of name and commits it.
// Whether fd writes the very file that name leads to, with no temporary
// file in its place.
bool writes_in_place(int fd, const std::string& name)
{
    // stat follows links, so name may be a link or an entry of /proc/self/fd. With a temporary
    // file open, the name still leads to the old inode or to nothing, and the answer is false.
    struct stat opened, named;
    return fstat(fd, &opened) == 0 && stat(name.c_str(), &named) == 0 &&
        opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// The whole successful path in the order it requires: the descriptor is closed before commit(), so
// the file is complete when it is renamed. If an ASSERT returns early, the destructor removes the
// temporary file.
void replace(const std::string& name, const std::string& bytes)
{
    FileReplacement replacement(name);
    int fd = replacement.open();
    ASSERT_GE(fd, 3) << name << ": " << strerror(errno);
    write_all(fd, bytes);
    ASSERT_EQ(close(fd), 0);
    ASSERT_TRUE(replacement.commit()) << name << ": " << strerror(errno);
}

// The permission bits with setuid, setgid and sticky. 0 also stands for a file that cannot be
// looked at, which is no mode that these tests expect.
mode_t mode_of(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Gives each test an empty folder of its own, so that a test can compare the full list of names in
// it with what should be left.
class Replace : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "kovra-replace-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // Open to all, for the runs that drop root's rights.
        chmod(pattern.c_str(), 0755);
        // The final "/" lets tests append a name directly. It also makes dir_ with an empty name a
        // path to the folder itself, which the table of failing names uses.
        dir_ = pattern + "/";
    }
    void TearDown() override
    {
        std::error_code ignored;
        // A folder left at 0555 would stop a user other than root from deleting what is in it, so
        // folders get their write permission back first. symlink_status looks at the entry itself:
        // a link to a folder is passed over, and chmod never follows one out of the tree.
        for (const auto& entry : fs::recursive_directory_iterator(dir_, ignored))
            if (entry.symlink_status(ignored).type() == fs::file_type::directory)
                chmod(entry.path().c_str(), 0755);
        fs::remove_all(dir_, ignored);
    }

    std::string dir_;
};

TEST_F(Replace, ANewFileGetsTheModeTheUmaskLeaves)
{
    // umask can only be read by setting it, and it belongs to the whole process, so the value
    // found here is put back after the loop.
    const mode_t saved = umask(0);
    for (mode_t mask : {022, 077, 002, 0}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        umask(mask);
        // Each mask gets its own name, so no old file exists whose mode would be copied. The
        // number is decimal: mask 022 gives "new18", whose mode must be 0666 & ~022 = 0644.
        const std::string name = dir_ + "new" + std::to_string(mask);
        replace(name, "report\n");
        EXPECT_EQ(read_file(name), "report\n");
        EXPECT_EQ(mode_of(name), 0666 & ~mask);
    }
    umask(saved);
    EXPECT_EQ(temporary_files_in(dir_), 0u);
}

TEST_F(Replace, ARegularFileKeepsItsBytesUntilTheCommitThenItsModeAndOwner)
{
    const std::string name = dir_ + "report";
    write_file(name, "old report\n", 0640);
    // Only root can give the file to another owner. For other users the owner is not checked, as
    // the old and the new file would both be theirs anyway.
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(name.c_str(), 1234, 5678), 0);
    }
    struct stat before;
    ASSERT_EQ(stat(name.c_str(), &before), 0);

    FileReplacement replacement(name);
    int fd = replacement.open();
    ASSERT_GE(fd, 3);
    // The descriptor leads to the temporary file, so the old report stays readable at its name
    // until the commit.
    EXPECT_FALSE(writes_in_place(fd, name));
    write_all(fd, "new report\n");
    EXPECT_EQ(read_file(name), "old report\n");
    EXPECT_EQ(temporary_files_in(dir_), 1u);
    ASSERT_EQ(close(fd), 0);
    EXPECT_EQ(read_file(name), "old report\n");
    ASSERT_TRUE(replacement.commit());

    EXPECT_EQ(read_file(name), "new report\n");
    // The temporary file was renamed, not copied: its own name is gone and the report is the only
    // entry.
    EXPECT_EQ(entries(dir_), std::vector<std::string>{"report"});
    struct stat after;
    ASSERT_EQ(stat(name.c_str(), &after), 0);
    // Under the common umask 022 a new file would have 0644, so 0640 shows that the old file's
    // mode was copied.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
    }
}

TEST_F(Replace, ASymbolicLinkLeadsToTheFileReplacedAndStaysALink)
{
    fs::create_directory(dir_ + "sub");
    write_file(dir_ + "file", "old file\n");
    write_file(dir_ + "sub/deep", "old deep\n");
    struct Link {
        std::string name, target;
    };
    // A relative target is read from the folder of its link: "sub/inner" holds "../file" and so
    // leads to "file" in dir_. The targets are kept in this table to be compared again after all
    // the commits.
    const std::vector<Link> links = {
        {"soft", "file"},
        {"sub/inner", "../file"},
        {"chain", "sub/inner"},
        {"absolute", dir_ + "sub/deep"},
        {"down", "sub/deep"},
        {"dangling", "sub/missing"},
        {"dangling-chain", "dangling"},
    };
    for (const Link& link : links)
        fs::create_symlink(link.target, dir_ + link.name);
    struct Case {
        std::string name, replaced, folder_of_replaced;
    };
    // The chain is followed as "chain", "sub/inner", "sub/../file", so its temporary file belongs
    // in dir_, not in sub. The order counts for the last two: "dangling" creates sub/missing, and
    // "dangling-chain" then replaces a file that exists.
    const std::vector<Case> cases = {
        {"soft", "file", ""},
        {"chain", "file", ""},
        {"absolute", "sub/deep", "sub"},
        {"down", "sub/deep", "sub"},
        {"dangling", "sub/missing", "sub"},
        {"dangling-chain", "sub/missing", "sub"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileReplacement replacement(dir_ + c.name);
        int fd = replacement.open();
        ASSERT_GE(fd, 3);
        // The temporary file is beside the file it replaces, so the
        // rename stays within one file system.
        const std::string other_folder = c.folder_of_replaced.empty() ? "sub" : "";
        // Counted before the commit, while the temporary file still has its own name.
        EXPECT_EQ(temporary_files_in(dir_ + c.folder_of_replaced), 1u);
        EXPECT_EQ(temporary_files_in(dir_ + other_folder), 0u);
        write_all(fd, "through " + c.name + "\n");
        ASSERT_EQ(close(fd), 0);
        ASSERT_TRUE(replacement.commit());
        EXPECT_EQ(read_file(dir_ + c.replaced), "through " + c.name + "\n");
    }
    // A rename over the name given, instead of over the path its links lead to, would have turned
    // the link into a regular file.
    for (const Link& link : links) {
        SCOPED_TRACE(link.name);
        ASSERT_TRUE(fs::is_symlink(dir_ + link.name));
        EXPECT_EQ(fs::read_symlink(dir_ + link.name).string(), link.target);
    }
    EXPECT_EQ(temporary_files_in(dir_), 0u);
    EXPECT_EQ(temporary_files_in(dir_ + "sub"), 0u);
}

TEST_F(Replace, ADeviceOrAFifoIsWrittenInPlace)
{
    struct stat null_device;
    ASSERT_EQ(stat("/dev/null", &null_device), 0);
    fs::create_symlink("/dev/null", dir_ + "to-null");
    for (const std::string& name : {std::string("/dev/null"), dir_ + "to-null"}) {
        SCOPED_TRACE(name);
        FileReplacement replacement(name);
        int fd = replacement.open();
        ASSERT_GE(fd, 3);
        // Every open of a device by its name reaches the same inode, so equality here means that
        // no temporary file stands between.
        EXPECT_TRUE(writes_in_place(fd, name));
        struct stat st;
        ASSERT_EQ(fstat(fd, &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
        EXPECT_EQ(st.st_rdev, null_device.st_rdev);
        write_all(fd, "gone\n");
        ASSERT_EQ(close(fd), 0);
        // Nothing is pending for a file written in place, so commit() renames nothing and returns
        // true.
        EXPECT_TRUE(replacement.commit());
    }
    // The link still stands, so the report went through it to the device and did not replace it.
    EXPECT_TRUE(fs::is_symlink(dir_ + "to-null"));

    // Opening a FIFO for writing waits for its reader, so the reader
    // thread's open is the event the writer waits on.
    const std::string fifo = dir_ + "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::string received;
    // Reads until the writer closes its descriptor, when read() returns 0. That is why the test
    // closes fd before it joins the thread; the other way round both would wait for good.
    std::thread reader([&] {
        int fd = open(fifo.c_str(), O_RDONLY);
        char buf[256];
        ssize_t n;
        while (fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0)
            received.append(buf, n);
        close(fd);
    });
    FileReplacement replacement(fifo);
    int fd = replacement.open();
    ASSERT_GE(fd, 3);
    EXPECT_TRUE(writes_in_place(fd, fifo));
    write_all(fd, "through the fifo\n");
    ASSERT_EQ(close(fd), 0);
    EXPECT_TRUE(replacement.commit());
    reader.join();
    EXPECT_EQ(received, "through the fifo\n");
    EXPECT_EQ(entries(dir_), (std::vector<std::string>{"fifo", "to-null"}));
    struct stat st;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A file no name leads to any more can only be written in place.
// A derived name: a link (dangling or not), a FIFO, a folder or a socket
// there is refused before anything is created or opened, and nothing the
// link leads to changes.
TEST_F(Replace, ADerivedNameOnlyReplacesARegularFileOrNothing)
{
    // Both kinds of link point at or beside this file, so writing through one would show as
    // changed bytes here or as a new file next to it.
    const std::string outside = dir_ + "outside";
    write_file(outside, "outside\n");
    // Each entry makes one kind of obstacle at its first argument; only the two links use the
    // second, the path of the outside file.
    const std::vector<std::pair<const char*, void (*)(const std::string&, const std::string&)>>
        kinds = {
            {"link", [](const std::string& p, const std::string& to) { symlink(to.c_str(), p.c_str()); }},
            {"dangling link",
                [](const std::string& p, const std::string& to) {
                    // The target does not exist. Opening this link for writing with O_CREAT would
                    // create it, which the check for ".none" below would notice.
                    symlink((to + ".none").c_str(), p.c_str());
                }},
            {"fifo", [](const std::string& p, const std::string&) { mkfifo(p.c_str(), 0644); }},
            {"folder", [](const std::string& p, const std::string&) { mkdir(p.c_str(), 0755); }},
            {"socket",
                [](const std::string& p, const std::string&) {
                    // mknod makes the socket's name alone, with no process bound to it, and needs
                    // no root rights for this type.
                    mknod(p.c_str(), S_IFSOCK | 0644, 0);
                }},
        };
    for (const auto& [kind, make] : kinds) {
        SCOPED_TRACE(kind);
        const std::string name = dir_ + kind;
        make(name, outside);
        struct stat st;
        ASSERT_EQ(lstat(name.c_str(), &st), 0);
        EXPECT_TRUE(stands_no_regular_file(name));
        FileReplacement replacement(name, ReplaceTarget::derived);
        // The type is looked at before any open for writing. The FIFO here has no reader, so a
        // plain open for writing would hang the test instead of failing it.
        EXPECT_EQ(replacement.open(), -1);
        EXPECT_TRUE(replacement.stands_no_regular_file());
        EXPECT_EQ(temporary_files_in(dir_), 0u);
        EXPECT_EQ(read_file(outside), "outside\n");
        EXPECT_FALSE(fs::exists(outside + ".none"));
    }
    // The two cases a derived name accepts: a regular file that is replaced, and a name at which
    // nothing stands yet.
    for (const char* plain : {"regular", "new"}) {
        SCOPED_TRACE(plain);
        const std::string name = dir_ + plain;
        if (std::string(plain) == "regular")
            write_file(name, "old\n");
        EXPECT_FALSE(stands_no_regular_file(name));
        FileReplacement replacement(name, ReplaceTarget::derived);
        int fd = replacement.open();
        ASSERT_GE(fd, 3);
        write_all(fd, "new\n");
        ASSERT_EQ(close(fd), 0);
        ASSERT_TRUE(replacement.commit());
        EXPECT_EQ(read_file(name), "new\n");
        EXPECT_FALSE(replacement.stands_no_regular_file());
    }
}

// What appears at a derived name between open() and commit() (a link to a
// file elsewhere, a FIFO) is not renamed over: the commit fails, the
// temporary file goes, and what stands there stays as it is.
TEST_F(Replace, ADerivedNameThatChangesBeforeTheCommitIsRefused)
{
    const std::string outside = dir_ + "outside";
    write_file(outside, "outside\n");
    for (bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "fifo" : "link");
        const std::string name = dir_ + (fifo ? "fifo.___" : "link.___");
        // Nothing stands at the name yet, so open() accepts it and the refusal can only come from
        // the second look in commit().
        FileReplacement replacement(name, ReplaceTarget::derived);
        int fd = replacement.open();
        ASSERT_GE(fd, 3);
        write_all(fd, "report\n");
        ASSERT_EQ(close(fd), 0);
        // The temporary file is finished and closed by now. rename() would replace a link or a
        // FIFO without complaint, so only the look in may_rename() keeps them.
        if (fifo)
            ASSERT_EQ(mkfifo(name.c_str(), 0644), 0);
        else
            ASSERT_EQ(symlink(outside.c_str(), name.c_str()), 0);
        EXPECT_FALSE(replacement.commit());
        EXPECT_TRUE(replacement.stands_no_regular_file());
        EXPECT_EQ(temporary_files_in(dir_), 0u);
        EXPECT_EQ(read_file(outside), "outside\n");
        struct stat st;
        ASSERT_EQ(lstat(name.c_str(), &st), 0);
        // lstat is needed here: stat would follow the link and report the regular file outside.
        EXPECT_TRUE(fifo ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode));
    }
}

// The check is asked with the path the rename would replace (where a link
// leads), and its no keeps the old file.
TEST_F(Replace, TheRenameCheckSeesThePathReplacedAndCanRefuse)
{
    const std::string target = dir_ + "input.c";
    write_file(target, "input\n");
    const std::string link = dir_ + "report.txt";
    ASSERT_EQ(symlink("input.c", link.c_str()), 0);
    // Refusal comes first, while the target still holds the input; the allowed pass then
    // overwrites it.
    for (bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "allowed" : "refused");
        std::string asked;
        FileReplacement replacement(link);
        // The lambda refers to locals of this pass. They are declared before the replacement and
        // so outlive it.
        replacement.set_rename_check([&](const std::string& replaced) {
            asked = replaced;
            return allowed;
        });
        int fd = replacement.open();
        ASSERT_GE(fd, 3);
        write_all(fd, "report\n");
        ASSERT_EQ(close(fd), 0);
        EXPECT_EQ(replacement.commit(), allowed);
        // The check is given the link's folder joined with its target, not the name of the link.
        EXPECT_EQ(asked, target);
        EXPECT_EQ(read_file(target), allowed ? "report\n" : "input\n");
        EXPECT_EQ(temporary_files_in(dir_), 0u);
    }
}

TEST_F(Replace, AFileReachedOnlyThroughProcIsWrittenInPlace)
{
    const std::string gone = dir_ + "gone";
    write_file(gone, "old report\n");
    int held = open(gone.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    // The inode lives on through held, but no folder lists it any more. /proc still leads to it,
    // while the link's text is the old path with " (deleted)" added, a name at which nothing
    // stands.
    ASSERT_EQ(unlink(gone.c_str()), 0);
    FileReplacement replacement("/proc/self/fd/" + std::to_string(held));
    int fd = replacement.open();
    ASSERT_GE(fd, 3);
    EXPECT_TRUE(writes_in_place(fd, "/proc/self/fd/" + std::to_string(held)));
    write_all(fd, "new report\n");
    ASSERT_EQ(close(fd), 0);
    EXPECT_TRUE(replacement.commit());
    // Neither "gone" nor a file under the name with " (deleted)" was created.
    EXPECT_TRUE(entries(dir_).empty());
    char buf[64] = {};
    // The descriptor from before the unlink sees the new bytes, so the old inode itself was
    // written: "new report\n" is 11 bytes. pread reads from offset 0 whatever the position of
    // held.
    EXPECT_EQ(pread(held, buf, sizeof buf - 1, 0), 11);
    EXPECT_STREQ(buf, "new report\n");
    close(held);
}

TEST_F(Replace, AReplacementNotCommittedLeavesTheOldBytesAndNoTemporaryFile)
{
    const std::string name = dir_ + "report";
    write_file(name, "old report\n");
    {
        // The scope ends without a commit, so the destructor has to remove the temporary file. The
        // caller still closes the descriptor, which the object does not own.
        FileReplacement dropped(name);
        int fd = dropped.open();
        ASSERT_GE(fd, 3);
        write_all(fd, "half a rep");
        close(fd);
    }
    EXPECT_EQ(read_file(name), "old report\n");
    EXPECT_EQ(entries(dir_), std::vector<std::string>{"report"});
    {
        // What fatal_exit does, before the object could.
        FileReplacement cut(name);
        int fd = cut.open();
        ASSERT_GE(fd, 3);
        write_all(fd, "half a rep");
        // Takes the slot from armed to held and removes the file. When cut is destroyed later, its
        // disarm fails, so it frees the slot without a second unlink.
        remove_pending_replacements();
        EXPECT_EQ(entries(dir_), std::vector<std::string>{"report"});
        // Has the prefix of a temporary file but belongs to no slot of this process. It must
        // outlive the destructor, as clean-up goes by the names recorded in the slots, not by the
        // prefix.
        write_file(dir_ + ".kovra-later", "another run's file\n");
        close(fd);
    }
    EXPECT_EQ(read_file(name), "old report\n");
    EXPECT_EQ(read_file(dir_ + ".kovra-later"), "another run's file\n");
    unlink((dir_ + ".kovra-later").c_str());

    // A commit that fails: something that is no file took the new name.
    const std::string fresh = dir_ + "fresh";
    FileReplacement blocked(fresh);
    int fd = blocked.open();
    ASSERT_GE(fd, 3);
    write_all(fd, "report\n");
    close(fd);
    // The name is a chosen one, so may_rename() does not look at its type. The rename itself
    // fails, as a file cannot replace a folder.
    ASSERT_EQ(mkdir(fresh.c_str(), 0755), 0);
    EXPECT_FALSE(blocked.commit());
    // commit() saves errno around the removal of the temporary file, so the caller gets the reason
    // for the failed rename.
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(entries(dir_), (std::vector<std::string>{"fresh", "report"}));
    EXPECT_TRUE(fs::is_empty(fresh));
}

TEST_F(Replace, NamesThatCannotBeWrittenFailBeforeAnythingChanges)
{
    fs::create_symlink("loop2", dir_ + "loop1");
    fs::create_symlink("loop1", dir_ + "loop2");
    write_file(dir_ + "plain", "plain\n");
    struct Case {
        std::string name;
        int error;
    };
    // The errors arise at different steps. A missing folder fails when it is opened; "loop1" and
    // "plain/report" already fail in the first stat. "new/" leaves an empty last part, which
    // open_folder() reports as EISDIR. The empty name is dir_ itself, which exists as a folder and
    // so goes to open_in_place(), where opening it for writing gives EISDIR.
    const std::vector<Case> cases = {
        {"missing/report", ENOENT},
        {"loop1", ELOOP},
        {"plain/report", ENOTDIR},
        {"new/", EISDIR},
        {"", EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileReplacement replacement(dir_ + c.name);
        EXPECT_EQ(replacement.open(), -1);
        // Holds only because open() puts errno back after finish() has closed the folder.
        EXPECT_EQ(errno, c.error);
    }
    EXPECT_EQ(entries(dir_), (std::vector<std::string>{"loop1", "loop2", "plain"}));
}

using ReplaceDeathTest = Replace;

// Every way out of the run before the commit: the old bytes stay and the
// temporary file goes.
TEST_F(ReplaceDeathTest, AnEndBeforeTheCommitRemovesTheTemporaryFile)
{
    const std::string name = dir_ + "report";
    write_file(name, "old report\n");
    // In the child, which ends before any destructor could run.
    auto write_half = [&] {
        auto* replacement = new FileReplacement(name);
        int fd = replacement->open();
        // The exit codes tell failures apart: 99 means the half-written state was never reached,
        // 98 below that the signal did not end the child. _exit runs no destructors or exit
        // handlers, so it could not tidy up in place of the code under test.
        if (fd < 0 || write(fd, "half a rep", 10) != 10 || temporary_files_in(dir_) != 1)
            _exit(99);
    };
    for (int s : cleanup_signals) {
        SCOPED_TRACE(strsignal(s));
        // KilledBySignal asks for more than the clean-up: the handler must raise the signal again,
        // so that a parent process sees the same end as without a handler.
        EXPECT_EXIT(
            {
                write_half();
                raise(s);
                _exit(98);
            },
            testing::KilledBySignal(s), "");
        EXPECT_EQ(read_file(name), "old report\n");
        EXPECT_EQ(entries(dir_), std::vector<std::string>{"report"});
    }
    // Here no signal is involved; the file is removed by the clean-up that the first open()
    // registered with set_exit_cleanup.
    EXPECT_EXIT(
        {
            write_half();
            fatal_exit(1);
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(read_file(name), "old report\n");
    EXPECT_EQ(entries(dir_), std::vector<std::string>{"report"});
}

// Replacing the file that standard output or standard error goes to would
// lose what the run writes there.
TEST_F(ReplaceDeathTest, TheRunsOwnStandardOutputIsWrittenInPlace)
{
    const std::string out = dir_ + "out";
    struct Case {
        std::string name;
        int stream;
    };
    // The plain name is recognised by its inode alone; the names in /dev lead to the same file
    // through links of /proc.
    const std::vector<Case> cases = {
        {out, STDOUT_FILENO},
        {"/dev/stdout", STDOUT_FILENO},
        {"/dev/stderr", STDERR_FILENO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The child points the stream at "out" before it opens the replacement, because the
        // comparison is with whatever the stream is at that moment. Exit code 0 needs every step:
        // a descriptor above 2, the inode of the named file, 7 bytes written, and a close and a
        // commit that succeed.
        EXPECT_EXIT(
            {
                int stream = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                dup2(stream, c.stream);
                FileReplacement replacement(c.name);
                int fd = replacement.open();
                bool in_place = fd >= 3 && writes_in_place(fd, c.name) && write(fd, "report\n", 7) == 7;
                _exit(in_place && close(fd) == 0 && replacement.commit() ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
        EXPECT_EQ(read_file(out), "report\n");
        // A temporary file renamed or left behind would show here or in the inode check of the
        // child.
        EXPECT_EQ(entries(dir_), std::vector<std::string>{"out"});
    }
}

// Root may write anywhere: drop to nobody so the permissions count.
void drop_root()
{
    if (geteuid() != 0)
        return;
    // The order matters: after setuid the process has no right left to change its groups. 97 marks
    // a failed drop, so that it is not taken for a refused file.
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
        _exit(97);
}

TEST_F(ReplaceDeathTest, AFileThatCannotBeWrittenGivesTheOpenMessageForItsName)
{
    fs::create_directory(dir_ + "locked");
    // The file itself may be written by anyone, but its folder will not take a new entry, so it is
    // the creation of the temporary file that fails.
    write_file(dir_ + "locked/report", "old report\n", 0666);
    chmod((dir_ + "locked").c_str(), 0555);
    // A folder anyone may write, so only the file's own mode refuses.
    fs::create_directory(dir_ + "open");
    chmod((dir_ + "open").c_str(), 0777);
    // A rename needs write permission only on the folder and would succeed here. The trial open of
    // the old file for writing is what refuses it.
    write_file(dir_ + "open/read-only", "old report\n", 0444);
    fs::create_symlink("locked/report", dir_ + "to-locked");
    const std::string out = dir_ + "out";
    // "to-locked" fails in the folder its link leads to, and "locked/new" shows the same refusal
    // when there is no old file.
    for (const char* name : {"locked/report", "to-locked", "open/read-only", "locked/new"}) {
        SCOPED_TRACE(name);
        // Opened before the child drops its rights, so the child can write to it whatever its user
        // may open. O_TRUNC clears the message of the pass before.
        int out_fd = open(out.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(out_fd, 0);
        // std_out is flushed before dup2, so that text buffered earlier goes to the old stream and
        // "out" receives the message alone. Reaching _exit(98) would mean that must_open()
        // returned.
        EXPECT_EXIT(
            {
                drop_root();
                std_out().flush();
                dup2(out_fd, STDOUT_FILENO);
                install_failure_handlers();
                FileReplacement replacement(dir_ + name);
                replacement.must_open();
                _exit(98);
            },
            testing::ExitedWithCode(1), "");
        close(out_fd);
        // The expected text is printed from the same message with the name as given, so for
        // "to-locked" the link must be named, not the file behind it.
        const std::string expected =
            captured([&](TextWriter& w) { print(w, msg_cannot_open, {dir_ + name}); });
        EXPECT_EQ(read_file(out), expected);
        EXPECT_EQ(temporary_files_in(dir_ + "locked"), 0u);
        EXPECT_EQ(temporary_files_in(dir_ + "open"), 0u);
    }
    EXPECT_EQ(read_file(dir_ + "locked/report"), "old report\n");
    EXPECT_EQ(read_file(dir_ + "open/read-only"), "old report\n");
    EXPECT_EQ(entries(dir_ + "locked"), std::vector<std::string>{"report"});
    EXPECT_EQ(entries(dir_), (std::vector<std::string>{"locked", "open", "out", "to-locked"}));
}

}  // namespace
