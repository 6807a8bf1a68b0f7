#include "files/file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The kernel gives up on a path after as many links.
constexpr int max_links = 40;

std::string device_and_inode(char kind, const struct stat& st)
{
    std::string key(1, kind);
    key += std::to_string(st.st_dev);
    key += ':';
    key += std::to_string(st.st_ino);
    return key;
}

// The folder part of name, with its final "/"; empty when there is none.
std::string folder_of(const std::string& name)
{
    size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// When name is a symbolic link, replaces it by the link's target, read
// from the link's folder when relative, and returns true.
bool follow_link(std::string& name)
{
    struct stat st;
    if (lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return false;
    std::string target(256, '\0');
    for (;;) {
        ssize_t size = readlink(name.c_str(), target.data(), target.size());
        if (size <= 0)
            return false;
        if (static_cast<size_t>(size) < target.size()) {
            target.resize(size);
            break;
        }
        target.resize(target.size() * 2);
    }
    name = target[0] == '/' ? target : folder_of(name) + target;
    return true;
}

}  // namespace

std::string file_identity(const std::string& name)
{
    std::string path = name;
    struct stat st;
    for (int links = 0; links <= max_links; links++) {
        if (stat(path.c_str(), &st) == 0)
            return device_and_inode('F', st);
        if (!follow_link(path))
            break;
    }
    std::string folder = folder_of(path);
    if (stat(folder.empty() ? "." : folder.c_str(), &st) != 0)
        return "N" + name;
    return device_and_inode('D', st) + '/' + path.substr(folder.size());
}
