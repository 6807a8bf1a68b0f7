/*
 * Compares files by identity strings instead of paths. The first question about the inputs
 * collects their identities into one vector that later questions reuse, so an input added or
 * replaced after that goes unnoticed. Long lists are split into tasks for run_in_order; short ones
 * stay on the calling thread.
 */
#include "settings/overwrite_guard.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_set>

#include "files/file_identity.h"
#include "parallel/ordered_work.h"

namespace {

// A look at a name on disk is a few system calls: a long list is shared
// out in tasks of this many names.
constexpr size_t names_per_task = 256;

// file_identity(name_of(i)) for every i below count.
std::vector<std::string> identities(
    size_t count, const std::function<std::string(size_t)>& name_of, unsigned workers)
{
    std::vector<std::string> ids(count);
    // Rounds up, so the last task may be short: 700 names make 3 tasks, the third covering 512 to
    // 699.
    const size_t tasks = (count + names_per_task - 1) / names_per_task;
    auto look = [&](size_t task) -> size_t {
        size_t end = std::min(count, (task + 1) * names_per_task);
        // Each task writes only its own slots of the presized vector, so tasks share no element
        // and the results keep the order of the names.
        for (size_t i = task * names_per_task; i < end; i++)
            ids[i] = file_identity(name_of(i));
        return 0;
    };
    auto make_looker = [&]() -> produce_fn { return look; };
    if (tasks > 1 && workers > 0 &&
        run_in_order(tasks, std::min<size_t>(workers, tasks), tasks, make_looker, [](size_t) {}))
        return ids;
    // Reached with at most one task, with no workers, or when run_in_order returns false; it
    // starts from task 0 and overwrites any slot already filled.
    for (size_t task = 0; task < tasks; task++)
        look(task);
    return ids;
}

}  // namespace

OverwriteGuard::OverwriteGuard(const std::vector<FileEntry*>& files,
    const std::vector<std::string>& response_files, unsigned workers)
    : files_(files)
    , response_files_(response_files)
    , workers_(workers)
{
}

// Numbers the inputs through both lists: with 2 files, input 2 is response file 0.
std::string_view OverwriteGuard::input_name(size_t input) const
{
    if (input < files_.size())
        return {files_[input]->name, files_[input]->name_len};
    return response_files_[input - files_.size()];
}

void OverwriteGuard::look_at_inputs()
{
    if (looked_)
        return;
    auto name_of = [this](size_t i) { return std::string(input_name(i)); };
    identities_ = identities(files_.size() + response_files_.size(), name_of, workers_);
    looked_ = true;
}

bool OverwriteGuard::would_overwrite_an_input(const std::string& name)
{
    look_at_inputs();
    const std::string identity = file_identity(name);
    return std::find(identities_.begin(), identities_.end(), identity) != identities_.end();
}

std::vector<bool> OverwriteGuard::would_overwrite_inputs(
    const std::vector<std::string>& identities)
{
    look_at_inputs();
    // The views point into identities_, which must not change while the set lives.
    std::unordered_set<std::string_view> ids(identities_.begin(), identities_.end());
    std::vector<bool> overwrites(identities.size());
    for (size_t i = 0; i < identities.size(); i++)
        overwrites[i] = ids.count(identities[i]) != 0;
    return overwrites;
}

// The index is not checked: file must be below files_.size(), as the response files' identities
// follow.
const std::string& OverwriteGuard::identity_of_file(uint32_t file)
{
    look_at_inputs();
    return identities_[file];
}

std::vector<std::string> OverwriteGuard::identities_of(const std::vector<std::string>& names) const
{
    return identities(
        names.size(), [&](size_t i) { return names[i]; }, workers_);
}
