#include "files/replace_file.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/failure.h"
#include "files/descriptors.h"
#include "files/links.h"
#include "files/replace_folder.h"

// A temporary file not yet renamed over its target: a fixed record, so
// that a signal handler can read it without allocating or locking, on
// whichever thread the signal lands.
struct PendingFile {
    std::atomic<int> state{0};
    int folder = -1;  // the folder the name is in
    char name[24];  // NUL-terminated
};

namespace {

// free: unused.  held: an object's, with no file to remove.  armed: name
// in folder is a temporary file of this run, to be removed on the way out.
enum : int { slot_free, slot_held, slot_armed };
static_assert(std::atomic<int>::is_always_lock_free);

// The replacements of the process: the table of the pending ones, which
// the exit cleanup and the signal handler read without allocating (one
// replacement is in progress at a time; a few more cost nothing), whether
// that cleanup is installed, and the temporary names made without the
// kernel's random bytes.
struct Replacements {
    PendingFile pending[8];
    bool cleanup_installed = false;
    uint64_t names_made = 0;
} replacements;

PendingFile* hold_slot()
{
    for (PendingFile& slot : replacements.pending) {
        int expected = slot_free;
        if (slot.state.compare_exchange_strong(expected, slot_held))
            return &slot;
    }
    return nullptr;
}

// True for the one caller that takes the slot from armed to held: that
// caller, and no other, removes the file.
bool disarm(PendingFile* slot)
{
    int expected = slot_armed;
    return slot->state.compare_exchange_strong(expected, slot_held);
}

// Every signal whose default action ends the process and that can be
// caught; SIGXFSZ is not among them, as the run ignores it (a write past
// the file-size limit is a write error).  The faults too, so that a crash
// leaves no temporary file either.
constexpr int ending_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1,
    SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGSTKFLT, SIGPWR, SIGSEGV, SIGBUS, SIGFPE,
    SIGILL, SIGTRAP, SIGSYS, SIGABRT};

void remove_and_resend(int signal_number)
{
    int saved = errno;
    remove_pending_replacements();
    errno = saved;
    // SA_RESETHAND has put the default action back: the signal ends the
    // process as soon as this returns (or right away), as if never caught.
    raise(signal_number);
}

// A signal ignored when the run started (nohup, a background job of a
// script) stays ignored, and one that has a handler already (a
// sanitizer's) keeps it.
void catch_if_default(int signal_number, const struct sigaction& action)
{
    struct sigaction old;
    if (sigaction(signal_number, nullptr, &old) == 0 && old.sa_handler == SIG_DFL &&
        (old.sa_flags & SA_SIGINFO) == 0)
        sigaction(signal_number, &action, nullptr);
}

}  // namespace

void install_replacement_cleanup()
{
    if (replacements.cleanup_installed)
        return;
    replacements.cleanup_installed = true;
    set_exit_cleanup(remove_pending_replacements);
    struct sigaction action = {};
    action.sa_handler = remove_and_resend;
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigfillset(&action.sa_mask);
    for (int s : ending_signals)
        catch_if_default(s, action);
    for (int s = SIGRTMIN; s <= SIGRTMAX; s++)
        catch_if_default(s, action);
}

namespace {

constexpr char temporary_prefix[] = ".kovra-";
constexpr size_t random_letters = 10;
static_assert(sizeof temporary_prefix - 1 + random_letters < sizeof PendingFile::name);

// A name no one can guess, so that no one can take it first: the prefix
// and random letters, from the kernel's generator or, where it fails,
// from the clock, the process and a count.
void make_temporary_name(char* name)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[random_letters];
    if (getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        uint64_t x = (static_cast<uint64_t>(now.tv_sec) << 30) ^ now.tv_nsec ^
            (static_cast<uint64_t>(getpid()) << 40) ^ ++replacements.names_made * 0x9E3779B97F4A7C15u;
        for (unsigned char& r : random) {
            x = x * 6364136223846793005u + 1442695040888963407u;
            r = static_cast<unsigned char>(x >> 56);
        }
    }
    memcpy(name, temporary_prefix, sizeof temporary_prefix - 1);
    char* p = name + sizeof temporary_prefix - 1;
    for (unsigned char r : random)
        *p++ = letters[r % (sizeof letters - 1)];
    *p = '\0';
}

// The old file's owner and mode, where the process may give them: a user
// other than root can give a file only itself as owner, and only a group
// it belongs to.
void copy_owner_and_mode(int fd, const struct stat& old)
{
    if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, -1, old.st_gid) != 0) {
        // The new file keeps the writer as its owner.
    }
    if (fchmod(fd, old.st_mode & 07777) != 0) {
        // A file system without modes.
    }
}

bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Standard output or standard error: what the run writes there would be
// lost with the old file if it were replaced.
bool is_standard_output(const struct stat& file)
{
    struct stat st;
    for (int fd : {STDOUT_FILENO, STDERR_FILENO})
        if (fstat(fd, &st) == 0 && same_file(st, file))
            return true;
    return false;
}

}  // namespace

bool stands_no_regular_file(const std::string& name)
{
    struct stat st;
    return lstat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

void remove_pending_replacements()
{
    for (PendingFile& slot : replacements.pending)
        if (disarm(&slot))
            unlinkat(slot.folder, slot.name, 0);
    remove_pending_folders();
}

FileReplacement::FileReplacement(std::string name, ReplaceTarget target)
    : name_(std::move(name))
    , target_(target)
{
}

FileReplacement::~FileReplacement()
{
    finish(true);
}

int FileReplacement::open()
{
    int fd = target_ == ReplaceTarget::derived ? open_derived() : open_chosen();
    if (fd < 0) {
        int error = errno;
        finish(true);
        errno = error;
    }
    return fd;
}

int FileReplacement::open_chosen()
{
    struct stat old;
    bool exists = stat(name_.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        return -1;
    if (exists && (!S_ISREG(old.st_mode) || is_standard_output(old)))
        return open_in_place();
    if (exists) {
        // The old file must be writable, as writing it in place would need.
        int probe = ::open(name_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (probe < 0)
            return -1;
        ::close(probe);
    }
    if (!follow_links(name_, path_))
        return -1;
    struct stat reached;
    if (exists && path_ != name_ &&
        (stat(path_.c_str(), &reached) != 0 || !same_file(reached, old))) {
        // No name leads to the file (a link of /proc/self/fd to a deleted
        // one): there is no name to replace.
        return open_in_place();
    }
    int fd = open_folder(path_) ? create_temporary() : -1;
    if (fd >= 0 && exists)
        copy_owner_and_mode(fd, old);
    return fd;
}

// Nothing here follows the name's last part or opens what is no regular
// file: a FIFO opened to be written could block the run for good, and a
// link could lead anywhere.
int FileReplacement::open_derived()
{
    path_ = name_;
    if (!open_folder(path_))
        return -1;
    struct stat old;
    bool exists = fstatat(folder_, base_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT)
        return -1;
    if (exists && !S_ISREG(old.st_mode)) {
        not_a_file_ = true;
        errno = EEXIST;
        return -1;
    }
    if (exists) {
        // The old file must be writable; what was opened is looked at, as
        // it may have changed since.
        int probe = openat(
            folder_, base_.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (probe < 0 && (errno == ELOOP || errno == ENXIO || errno == EISDIR))
            not_a_file_ = true;
        if (probe < 0)
            return -1;
        bool regular = fstat(probe, &old) == 0 && S_ISREG(old.st_mode);
        ::close(probe);
        if (!regular) {
            not_a_file_ = true;
            errno = EEXIST;
            return -1;
        }
        if (is_standard_output(old))
            return open_derived_in_place(old);
    }
    int fd = create_temporary();
    if (fd >= 0 && exists)
        copy_owner_and_mode(fd, old);
    return fd;
}

int FileReplacement::open_in_place()
{
    return keep_above_standard_streams(
        ::open(name_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

// The regular file old, opened again and truncated only when it is still
// the file that stands at the name.
int FileReplacement::open_derived_in_place(const struct stat& old)
{
    int fd = keep_above_standard_streams(openat(
        folder_, base_.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (fd < 0)
        return -1;
    struct stat now;
    if (fstat(fd, &now) != 0 || !same_file(now, old) || ftruncate(fd, 0) != 0) {
        ::close(fd);
        not_a_file_ = true;
        errno = EEXIST;
        return -1;
    }
    return fd;
}

bool FileReplacement::open_folder(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        base_ = path;
        folder_ = keep_above_standard_streams(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    } else {
        base_ = path.substr(slash + 1);
        std::string folder = path.substr(0, slash + 1);
        folder_ = keep_above_standard_streams(
            open_long_name(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    if (base_.empty()) {
        // A name that ends in "/" can only be a folder.
        errno = EISDIR;
        return false;
    }
    return folder_ >= 0;
}

int FileReplacement::create_temporary()
{
    install_replacement_cleanup();
    pending_ = hold_slot();
    if (pending_ == nullptr) {
        errno = EMFILE;
        return -1;
    }
    pending_->folder = folder_;
    for (int attempt = 0; attempt < 100; attempt++) {
        make_temporary_name(pending_->name);
        // Armed before the file exists, so that no signal finds it
        // unlisted.  A signal just before a clash (EEXIST) would remove a
        // name of this form that was there already: one only a run of
        // this program makes.
        pending_->state.store(slot_armed);
        int fd = openat(folder_, pending_->name,
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd >= 0)
            return keep_above_standard_streams(fd);
        int error = errno;
        disarm(pending_);
        errno = error;
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

int FileReplacement::must_open()
{
    int fd = open();
    if (fd < 0)
        cannot_open(name_);
    return fd;
}

// What stands at the name now, just before the rename: the check's say,
// and for a derived name a regular file or nothing.
bool FileReplacement::may_rename()
{
    if (check_ && !check_(path_)) {
        errno = EEXIST;
        return false;
    }
    if (target_ != ReplaceTarget::derived)
        return true;
    struct stat st;
    if (fstatat(folder_, base_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (S_ISREG(st.st_mode))
        return true;
    not_a_file_ = true;
    errno = EEXIST;
    return false;
}

bool FileReplacement::commit()
{
    if (pending_ == nullptr)
        return true;
    if (!may_rename() || renameat(folder_, pending_->name, folder_, base_.c_str()) != 0) {
        int error = errno;
        finish(true);
        errno = error;
        return false;
    }
    finish(false);
    return true;
}

void FileReplacement::must_commit()
{
    if (!commit())
        cannot_open(name_);
}

void FileReplacement::finish(bool remove_file)
{
    if (pending_ != nullptr) {
        // Disarmed first, whether or not the file is to go: after a
        // rename its name is free for anyone.
        if (disarm(pending_) && remove_file)
            unlinkat(folder_, pending_->name, 0);
        pending_->state.store(slot_free);
        pending_ = nullptr;
    }
    if (folder_ >= 0) {
        ::close(folder_);
        folder_ = -1;
    }
}
