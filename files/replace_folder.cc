#include "files/replace_folder.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "files/descriptors.h"
#include "files/replace_file.h"

// A new folder not yet put in place, or an old one being removed: a
// fixed record that a signal handler reads without allocating.
struct PendingFolder {
    std::atomic<int> state{0};
    int parent = -1;
    char name[24];
};

namespace {

enum : int { slot_free, slot_held, slot_armed };

// The folder replacements of the process: the table of the pending ones,
// which the exit cleanup and the signal handler read, and the names made
// without the kernel's random bytes.
struct FolderReplacements {
    PendingFolder pending[2];
    unsigned names_made = 0;
} replacements;

PendingFolder* hold_slot()
{
    for (PendingFolder& slot : replacements.pending) {
        int expected = slot_free;
        if (slot.state.compare_exchange_strong(expected, slot_held))
            return &slot;
    }
    return nullptr;
}

bool disarm(PendingFolder* slot)
{
    int expected = slot_armed;
    return slot->state.compare_exchange_strong(expected, slot_held);
}

// The files of the folder, one pass over its entries; whether one was
// removed.  Async-signal-safe: the entries are read with getdents64 into
// a buffer on the stack.
bool remove_files(int fd)
{
    alignas(8) char buffer[4096];
    bool removed = false;
    if (lseek(fd, 0, SEEK_SET) != 0)
        return false;
    for (;;) {
        long n = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (n <= 0)
            return removed;
        for (long at = 0; at < n;) {
            struct Entry {
                uint64_t inode;
                int64_t offset;
                unsigned short size;
                unsigned char type;
                char name[1];
            };
            const Entry* e = reinterpret_cast<const Entry*>(buffer + at);
            at += e->size;
            if (strcmp(e->name, ".") == 0 || strcmp(e->name, "..") == 0)
                continue;
            if (unlinkat(fd, e->name, 0) == 0)
                removed = true;
        }
    }
}

// The folder's files, then the folder; what is no file (a folder someone
// made in it) stays, and so does the folder then.  Passes go on while
// they remove files, and again while a file comes in before the folder
// goes: workers may still write a page or two, until their window ahead
// of the calling thread, which runs this, is full.
void remove_folder(int parent, const char* name)
{
    int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    for (int attempt = 0; attempt < 1000; attempt++) {
        if (fd >= 0)
            while (remove_files(fd)) {
            }
        if (unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno != ENOTEMPTY)
            break;
    }
    if (fd >= 0)
        close(fd);
}

void make_name(char* name)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[10] = {};
    if (getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        unsigned x =
            static_cast<unsigned>(getpid()) * 2654435761u + ++replacements.names_made * 40503u;
        for (unsigned char& r : random) {
            x = x * 1103515245u + 12345u;
            r = static_cast<unsigned char>(x >> 16);
        }
    }
    char* p = name + snprintf(name, 24, ".kovra-site-");
    for (unsigned char r : random)
        *p++ = letters[r % (sizeof letters - 1)];
    *p = '\0';
}

// What stands at name in parent, not followed.
enum class Standing { nothing, folder, other, unknown };

Standing standing(int parent, const char* name)
{
    struct stat st;
    if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Standing::nothing : Standing::unknown;
    return S_ISDIR(st.st_mode) ? Standing::folder : Standing::other;
}

bool accepted(int parent, const char* name, const FolderCheck& check)
{
    int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = check(fd);
    close(fd);
    return ok;
}

}  // namespace

void remove_pending_folders()
{
    for (PendingFolder& slot : replacements.pending)
        if (disarm(&slot))
            remove_folder(slot.parent, slot.name);
}

FolderReplacement::FolderReplacement(std::string name, FolderCheck may_replace)
    : name_(std::move(name))
    , may_replace_(std::move(may_replace))
{
    // "site/" names the folder site.
    while (name_.size() > 1 && name_.back() == '/')
        name_.pop_back();
}

FolderReplacement::~FolderReplacement()
{
    finish(true);
    if (parent_ >= 0)
        close(parent_);
}

bool FolderReplacement::open_parent()
{
    if (parent_ >= 0)
        return true;
    size_t slash = name_.rfind('/');
    std::string parent = slash == std::string::npos ? "." : name_.substr(0, slash + 1);
    base_ = slash == std::string::npos ? name_ : name_.substr(slash + 1);
    if (base_.empty() || base_ == "." || base_ == "..") {
        errno = EINVAL;
        return false;
    }
    parent_ = keep_above_standard_streams(
        open_long_name(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return parent_ >= 0;
}

bool FolderReplacement::may_replace()
{
    if (!open_parent())
        return false;
    switch (standing(parent_, base_.c_str())) {
    case Standing::nothing: return true;
    case Standing::folder:
        if (accepted(parent_, base_.c_str(), may_replace_))
            return true;
        break;
    case Standing::other: break;
    case Standing::unknown: return false;
    }
    errno = EEXIST;
    return false;
}

int FolderReplacement::open()
{
    if (!open_parent())
        return -1;
    install_replacement_cleanup();
    pending_ = hold_slot();
    if (pending_ == nullptr) {
        errno = EMFILE;
        return -1;
    }
    pending_->parent = parent_;
    for (int attempt = 0; attempt < 100; attempt++) {
        make_name(pending_->name);
        pending_->state.store(slot_armed);
        if (mkdirat(parent_, pending_->name, 0777) == 0) {
            folder_ = keep_above_standard_streams(openat(parent_, pending_->name,
                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (folder_ >= 0)
                return folder_;
            int error = errno;
            finish(true);
            errno = error;
            return -1;
        }
        int error = errno;
        disarm(pending_);
        errno = error;
        if (errno != EEXIST)
            break;
    }
    int error = errno;
    finish(false);
    errno = error;
    return -1;
}

bool FolderReplacement::commit()
{
    if (pending_ == nullptr) {
        errno = EBADF;
        return false;
    }
    auto refuse = [&](int error) {
        finish(true);
        errno = error;
        return false;
    };
    switch (standing(parent_, base_.c_str())) {
    case Standing::nothing:
        // Nothing there, and nothing may come between: the rename fails
        // then instead of taking the place of what came.
        if (renameat2(parent_, pending_->name, parent_, base_.c_str(), RENAME_NOREPLACE) != 0)
            return refuse(errno);
        finish(false);
        return true;
    case Standing::folder:
        if (!accepted(parent_, base_.c_str(), may_replace_))
            return refuse(EEXIST);
        // The two folders change places in one step; the old one, now
        // under the new one's name, is looked at once more and removed.
        if (renameat2(parent_, pending_->name, parent_, base_.c_str(), RENAME_EXCHANGE) != 0)
            return refuse(errno);
        if (!accepted(parent_, pending_->name, may_replace_)) {
            // Swapped for something else in between: put back.
            renameat2(parent_, pending_->name, parent_, base_.c_str(), RENAME_EXCHANGE);
            return refuse(EEXIST);
        }
        finish(true);
        return true;
    default:
        return refuse(EEXIST);
    }
}

void FolderReplacement::finish(bool remove_folder_too)
{
    if (folder_ >= 0) {
        close(folder_);
        folder_ = -1;
    }
    if (pending_ != nullptr) {
        if (disarm(pending_) && remove_folder_too)
            remove_folder(pending_->parent, pending_->name);
        pending_->state.store(slot_free);
        pending_ = nullptr;
    }
}
