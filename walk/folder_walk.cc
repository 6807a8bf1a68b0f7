#include "walk/folder_walk.h"

#include "walk/git_rules.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "base/allocation.h"
#include "base/allocator_arenas.h"
#include "files/descriptors.h"
#include "parallel/ordered_work.h"

WalkTuning walk_tuning;

NamePatterns::NamePatterns(std::string_view list)
{
    while (!list.empty()) {
        size_t comma = std::min(list.find(','), list.size());
        if (comma > 0)
            patterns_.emplace_back(list.substr(0, comma));
        list.remove_prefix(std::min(comma + 1, list.size()));
    }
}

bool NamePatterns::match(const char* last_name) const
{
    if (patterns_.empty())
        return true;
    for (const std::string& pattern : patterns_) {
        int result = fnmatch(pattern.c_str(), last_name, 0);
        if (result == 0)
            return true;
        // The only failure fnmatch has is running out of memory.
        if (result != FNM_NOMATCH)
            out_of_memory();
    }
    return false;
}

namespace {

enum class Kind : uint8_t { file, folder, failed };

struct Folder;

// An entry the walk takes: a file the patterns match, a folder, or one
// whose type could not be told.
struct Entry {
    uint32_t offset;  // of its name in the folder's names
    uint32_t length;
    Kind kind;
    int error = 0;  // failed: the errno of fstatat
    std::unique_ptr<Folder> folder;  // a folder's own entries, once read
};

// The state of a folder's reading, guarded by the walk's lock once
// workers run.
enum class State : uint8_t { unread, queued, reading, read, failed_on_worker };

struct Folder {
    std::string name;  // as the walk names it: the parent's name, "/", its own
    State state = State::unread;
    int error = 0;  // the errno of a failed open or read
    std::string names;  // the entries' names, each ended by a NUL
    std::vector<Entry> entries;  // sorted by name bytes
    // With -k: the rules of the folder above (null outside a work tree),
    // then once read the folder's own, and its place in its work tree.
    std::shared_ptr<const IgnoreLevel> rules_above;
    std::shared_ptr<const IgnoreLevel> rules;
    std::string work_path;  // "" at a work tree's top, else "src/"
    std::vector<UnreadRules> unread_rules;  // its rules files that could not be read

    const char* entry_name(const Entry& e) const { return names.data() + e.offset; }
};

// The name of an entry of the folder named folder.
void join_name(std::string& name, const std::string& folder, const char* entry, size_t length)
{
    name.assign(folder);
    if (name.empty() || name.back() != '/')
        name.push_back('/');
    name.append(entry, length);
}

// What the walk makes of an entry of the file type in mode (st_mode, or
// DTTOIF of a d_type); false when it skips it.
bool kind_of_mode(mode_t mode, Kind& kind)
{
    if (S_ISREG(mode))
        kind = Kind::file;
    else if (S_ISDIR(mode))
        kind = Kind::folder;
    else
        return false;
    return true;
}

// Whether git's rules take the entry name of folder out of the walk.
bool git_ignores(const Folder& folder, const char* name, Kind kind)
{
    if (folder.rules == nullptr)
        return false;
    std::string path = folder.work_path + name;
    return is_ignored(folder.rules.get(), path, kind == Kind::folder);
}

// Adds the entry d of the open folder dir, when the walk takes it.
void add_entry(Folder& folder, DIR* dir, const dirent* d, const NamePatterns& patterns)
{
    Entry e{};
    unsigned char type = walk_tuning.ask_entry_types ? uint8_t{DT_UNKNOWN} : d->d_type;
    if (type == DT_UNKNOWN) {
        struct stat st;
        if (fstatat(dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            e.kind = Kind::failed;
            e.error = errno;
        } else if (!kind_of_mode(st.st_mode, e.kind))
            return;
    } else if (!kind_of_mode(DTTOIF(type), e.kind))
        return;
    if (e.kind == Kind::file && !patterns.match(d->d_name))
        return;
    if (git_ignores(folder, d->d_name, e.kind))
        return;
    e.offset = static_cast<uint32_t>(folder.names.size());
    e.length = static_cast<uint32_t>(strlen(d->d_name));
    folder.names.append(d->d_name, e.length + 1);
    folder.entries.push_back(std::move(e));
}

void clear_entries(Folder& folder)
{
    folder.names.clear();
    folder.entries.clear();
}

void sort_entries(Folder& folder)
{
    std::sort(folder.entries.begin(), folder.entries.end(), [&](const Entry& a, const Entry& b) {
        // string_view compares chars as unsigned bytes.
        return std::string_view(folder.entry_name(a), a.length) <
            std::string_view(folder.entry_name(b), b.length);
    });
}

// Reads the entries of the folder at open_name into folder and closes it
// again; returns 0, or the errno of the failed open or read (and leaves
// no entries).  A link is followed only when follow_link is set.
// Which entries the walk looks at: none from "." outside a work tree; in
// one, as git, all but ".git" (and "." and "..").
bool looked_at(const Folder& folder, const char* name)
{
    if (folder.rules == nullptr)
        return name[0] != '.';
    return strcmp(name, ".git") != 0 && strcmp(name, ".") != 0 && strcmp(name, "..") != 0;
}

int read_folder(const char* open_name, bool follow_link, const NamePatterns& patterns,
    const GitRules* git, Folder& folder)
{
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;
    if (!follow_link)
        flags |= O_NOFOLLOW;
    int fd = open_long_name(open_name, flags);
    if (fd < 0)
        return errno;
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        int error = errno;
        close(fd);
        return error;
    }
    int error;
    if (git != nullptr) {
        bool top = false;
        folder.unread_rules.clear();
        folder.rules = git->level_of(fd, folder.rules_above, folder.work_path, top, folder.unread_rules);
        if (top)
            folder.work_path.clear();
    }
    for (;;) {
        errno = 0;
        const dirent* d = readdir(dir);
        if (d == nullptr) {
            error = errno;
            break;
        }
        if (looked_at(folder, d->d_name)) {
            try {
                add_entry(folder, dir, d, patterns);
            } catch (const std::bad_alloc&) {
                // Only on a worker: the folder is closed before the
                // calling thread reads it again.
                closedir(dir);
                clear_entries(folder);
                throw;
            }
        }
    }
    closedir(dir);
    if (error != 0) {
        clear_entries(folder);
        return error;
    }
    sort_entries(folder);
    return 0;
}

// An entry whose type could not be told, or a rules file that could not
// be read: read again alone, so that the failure is one thread's.
bool has_failed_entry(const Folder& folder)
{
    return !folder.unread_rules.empty() ||
        std::any_of(folder.entries.begin(), folder.entries.end(),
            [](const Entry& e) { return e.kind == Kind::failed; });
}

}  // namespace

// The walk's threads: the calling thread goes through the tree in order
// and hands on what it finds; workers read the folders ahead of it.
class FolderWalker::Walk {
public:
    Walk(NamePatterns patterns, unsigned workers, file_found_fn found, walk_failed_fn failed,
        const GitRules* git, walk_failed_fn rules_unread)
        : patterns_(std::move(patterns))
        , git_(git)
        , rules_unread_(std::move(rules_unread))
        , workers_wanted_(workers)
        , found_(std::move(found))
        , failed_(std::move(failed))
    {
    }

    ~Walk() { stop_workers(); }

    // Hands on a name that is not a folder as it stands.
    void found(const char* name) { found_(name, strlen(name), false); }

    void walk(const char* name)
    {
        auto root = std::make_unique<Folder>();
        root->name = name;
        // A named folder is walked whatever the rules say of it.
        if (git_ != nullptr) {
            std::vector<UnreadRules> unread;
            root->rules_above = git_->level_above(name, root->work_path, unread);
            for (const UnreadRules& u : unread)
                report_unread_rules(u.name.c_str(), u.error);
        }
        if (!read_on_this_thread(*root, name, true)) {
            report_failure(name, root->error);
            return;
        }
        report_unread_rules(*root);
        walk_in_order(std::move(root));
    }

private:
    // One folder on the way down, and the entry the walk comes to next.
    struct Level {
        std::unique_ptr<Folder> folder;
        size_t next = 0;
    };

    // Goes through the tree depth first without recursion, so that a deep
    // tree takes no stack.
    void walk_in_order(std::unique_ptr<Folder> root)
    {
        std::vector<Level> levels;
        levels.push_back({std::move(root)});
        std::string name;
        while (!levels.empty()) {
            Level& top = levels.back();
            Folder& folder = *top.folder;
            if (top.next == folder.entries.size()) {
                levels.pop_back();
                continue;
            }
            Entry& e = folder.entries[top.next++];
            join_name(name, folder.name, folder.entry_name(e), e.length);
            if (e.kind == Kind::file)
                found_(name.c_str(), name.size(), true);
            else if (e.kind == Kind::failed)
                report_failure(name.c_str(), e.error);
            else if (read_sub_folder(*e.folder)) {
                report_unread_rules(*e.folder);
                levels.push_back({std::move(e.folder)});
            } else {
                report_failure(name.c_str(), e.folder->error);
                e.folder.reset();
            }
        }
    }

    // The rules files of folder that could not be read, at its turn.
    void report_unread_rules(const Folder& folder)
    {
        std::string name;
        for (const UnreadRules& u : folder.unread_rules) {
            if (u.name[0] == '/')
                name = u.name;
            else
                join_name(name, folder.name, u.name.data(), u.name.size());
            report_unread_rules(name.c_str(), u.error);
        }
    }

    void report_unread_rules(const char* name, int error)
    {
        if (error == ENOMEM)
            out_of_memory();
        if (rules_unread_)
            rules_unread_(name, error);
    }

    // A folder the C library could not find memory for is no failure of
    // the walk: the run ends as it does wherever memory runs out.
    void report_failure(const char* name, int error)
    {
        if (error == ENOMEM)
            out_of_memory();
        failed_(name, error);
    }

    // Reads sub, or takes it as a worker read it; false when it cannot be
    // read.
    bool read_sub_folder(Folder& sub)
    {
        return take_from_workers(sub) || read_on_this_thread(sub, sub.name.c_str(), false);
    }

    // While workers run, what this thread fails to read it reads again
    // with the workers paused, holding no folder open, so that a failure
    // is one this thread meets alone (such as the limit on descriptors).
    bool read_on_this_thread(Folder& folder, const char* open_name, bool follow_link)
    {
        folder.error = read_folder(open_name, follow_link, patterns_, git_, folder);
        if ((folder.error != 0 || has_failed_entry(folder)) && !threads_.empty()) {
            clear_entries(folder);
            pause_workers();
            folder.error = read_folder(open_name, follow_link, patterns_, git_, folder);
            resume_workers();
        }
        if (folder.error != 0)
            return false;
        std::vector<Folder*> subs = make_sub_folders(folder);
        if (!subs.empty() && workers_wanted_ > 0) {
            std::lock_guard<std::mutex> hold(lock_);
            queue_for_workers(subs);
        }
        return true;
    }

    // Gives every folder entry a Folder of its own; returns them in order.
    static std::vector<Folder*> make_sub_folders(Folder& folder)
    {
        std::vector<Folder*> subs;
        for (Entry& e : folder.entries) {
            if (e.kind != Kind::folder)
                continue;
            e.folder = std::make_unique<Folder>();
            join_name(e.folder->name, folder.name, folder.entry_name(e), e.length);
            if (folder.rules != nullptr) {
                e.folder->rules_above = folder.rules;
                e.folder->work_path = folder.work_path;
                e.folder->work_path.append(folder.entry_name(e), e.length).push_back('/');
            }
            subs.push_back(e.folder.get());
        }
        return subs;
    }

    // ---- the workers ----

    // Starting a thread costs as much as reading tens of folders, so the
    // workers start one by one, and only as this thread finds folders that
    // none had time for: a small tree is walked without any.
    void start_worker_when_needed()
    {
        if (threads_.size() == workers_wanted_ || cannot_start_threads_ ||
            ++folders_read_here_ < walk_tuning.folders_before_workers)
            return;
        if (threads_.empty())
            share_allocator_arenas_under_address_limit();
        // As the scan's workers: small stacks, and none beyond what a limit
        // on the address space leaves room for.
        if (workers_for_address_space(threads_.size() + 1) <= threads_.size()) {
            cannot_start_threads_ = true;
            return;
        }
        WorkerStacks small;
        try {
            if (!unless_out_of_memory([&] { threads_.emplace_back([this] { work(); }); }))
                cannot_start_threads_ = true;
        } catch (const std::system_error&) {
            // No more threads to be had: go on with those that started.
            cannot_start_threads_ = true;
        }
    }

    // Called with lock_ held.
    void queue_for_workers(const std::vector<Folder*>& subs)
    {
        // The queue is taken from its back: the first sub-folder, which
        // the walk needs first, goes last.
        for (auto s = subs.rbegin(); s != subs.rend(); ++s) {
            (*s)->state = State::queued;
            queue_.push_back(*s);
        }
        if (subs.size() == 1)
            work_.notify_one();
        else
            work_.notify_all();
    }

    void stop_workers()
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stopping_ = true;
            work_.notify_all();
        }
        for (std::thread& t : threads_)
            t.join();
    }

    void work()
    {
        mark_worker_thread();
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            work_.wait(hold, [&] { return stopping_ || (!paused_ && !queue_.empty()); });
            if (stopping_)
                return;
            Folder* folder = queue_.back();
            queue_.pop_back();
            folder->state = State::reading;
            reading_++;
            hold.unlock();
            std::vector<Folder*> subs;
            bool read = false;
            try {
                read = read_on_worker(*folder, subs);
                hold.lock();
                // Room first, so that nothing is queued when that fails.
                queue_.reserve(queue_.size() + subs.size());
                queue_for_workers(subs);
            } catch (const std::bad_alloc&) {
                // Out of memory on a worker: the calling thread reads the
                // folder again at its turn, as one thread would.
                if (!hold.owns_lock())
                    hold.lock();
                clear_entries(*folder);
                read = false;
            }
            folder->state = read ? State::read : State::failed_on_worker;
            reading_--;
            done_.notify_all();
        }
    }

    // A failure here is left for the calling thread to meet again, so
    // that it is the failure of a one-thread walk.  Gives the sub-folders
    // to queue in subs.
    bool read_on_worker(Folder& folder, std::vector<Folder*>& subs)
    {
        int error = read_folder(folder.name.c_str(), false, patterns_, git_, folder);
        if (error != 0 || has_failed_entry(folder)) {
            clear_entries(folder);
            return false;
        }
        subs = make_sub_folders(folder);
        return true;
    }

    // Keeps the workers from starting a folder, and waits until none is
    // reading one.
    void pause_workers()
    {
        std::unique_lock<std::mutex> hold(lock_);
        paused_ = true;
        done_.wait(hold, [&] { return reading_ == 0; });
    }

    void resume_workers()
    {
        std::lock_guard<std::mutex> hold(lock_);
        paused_ = false;
        work_.notify_all();
    }

    // True when a worker read folder.  A folder still queued, which no
    // worker had time for, this thread takes back to read itself; one a
    // worker reads, it waits for.
    bool take_from_workers(Folder& folder)
    {
        std::unique_lock<std::mutex> hold(lock_);
        if (folder.state == State::queued) {
            // It is mostly the last one queued.
            auto queued = std::find(queue_.rbegin(), queue_.rend(), &folder);
            queue_.erase(std::next(queued).base());
            folder.state = State::unread;
            hold.unlock();
            start_worker_when_needed();
            return false;
        }
        done_.wait(hold, [&] { return folder.state != State::reading; });
        return folder.state == State::read;
    }

    const NamePatterns patterns_;
    const GitRules* const git_;  // -k: git's rules, else null
    const walk_failed_fn rules_unread_;
    const unsigned workers_wanted_;
    const file_found_fn found_;
    const walk_failed_fn failed_;

    // Of the calling thread only:
    std::vector<std::thread> threads_;
    bool cannot_start_threads_ = false;
    unsigned folders_read_here_ = 0;  // taken back from the queue
    std::mutex lock_;
    std::condition_variable work_;  // a folder is queued, or the walk ends
    // A worker is through with a folder: notified under lock_ once its
    // state and reading_ say so, so that a wait needs no time-out.
    std::condition_variable done_;
    // Guarded by lock_:
    std::vector<Folder*> queue_;  // taken from the back
    unsigned reading_ = 0;  // workers reading a folder
    bool paused_ = false;  // no worker starts a folder
    bool stopping_ = false;
};

FolderWalker::FolderWalker(NamePatterns patterns, unsigned workers, file_found_fn found,
    walk_failed_fn failed, const GitRules* git, walk_failed_fn rules_unread)
    : walk_(std::make_unique<Walk>(std::move(patterns), workers, std::move(found),
          std::move(failed), git, std::move(rules_unread)))
{
}

FolderWalker::~FolderWalker() = default;

void FolderWalker::walk_name(const char* name)
{
    struct stat st;
    if (stat(name, &st) != 0 || !S_ISDIR(st.st_mode))
        walk_->found(name);
    else
        walk_->walk(name);
}
