#include "files/file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include "files/links.h"

namespace {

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

}  // namespace

std::string file_identity(const std::string& name)
{
    struct stat st;
    if (stat(name.c_str(), &st) == 0)
        return device_and_inode('F', st);
    // A dangling link: the file that writing through it would create.  A
    // chain longer than the kernel follows may still end at a file.
    std::string path;
    follow_links(name, path);
    if (path != name && stat(path.c_str(), &st) == 0)
        return device_and_inode('F', st);
    std::string folder = folder_of(path);
    if (stat(folder.empty() ? "." : folder.c_str(), &st) != 0)
        return "N" + name;
    return device_and_inode('D', st) + '/' + path.substr(folder.size());
}
