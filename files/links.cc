/*
 * Resolves only the last part of a name, one link per step, and leaves links among its folders to
 * the kernel.
 */
#include "files/links.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The kernel gives up on a path after as many links.
constexpr int max_links = 40;

}  // namespace

bool read_link(const std::string& link, std::string& target)
{
    target.assign(256, '\0');
    for (;;) {
        ssize_t size = readlink(link.c_str(), target.data(), target.size());
        if (size < 0)
            return false;
        // readlink cuts a long text without saying so, so a full buffer counts as cut: 256 bytes
        // read into 256 are read again into 512.
        if (static_cast<size_t>(size) < target.size()) {
            target.resize(size);
            return true;
        }
        target.resize(target.size() * 2);
    }
}

bool follow_links(const std::string& name, std::string& path)
{
    path = name;
    for (int links = 0; links <= max_links; links++) {
        struct stat st;
        // Any lstat failure also ends the chain with success, which lets a dangling link yield its
        // missing target.
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        std::string target;
        if (!read_link(path, target))
            return false;
        size_t slash = path.rfind('/');
        // From "a/b", target "c" gives "a/c".
        if (target[0] == '/' || slash == std::string::npos)
            path = target;
        else
            path = path.substr(0, slash + 1) + target;
    }
    errno = ELOOP;
    return false;
}
