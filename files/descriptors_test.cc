#include "files/descriptors.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

std::string described(const std::optional<DescriptorName>& d)
{
    if (!d)
        return "none";
    return std::string(d->own ? "own " : "other ") + std::to_string(d->fd);
}

// Every spelling of a descriptor's name, through /dev and /proc and the
// links of a tree, is known as one; a name that only goes through /proc
// or /dev, or holds "fd" or a number, is none.
TEST(DescriptorNames, EveryWayToADescriptorIsKnown)
{
    std::string pattern = (fs::temp_directory_path() / "kovra-descriptors-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string dir = pattern + "/";
    std::ofstream(dir + "file") << "text\n";
    fs::create_directory(dir + "fd");
    std::ofstream(dir + "fd/3") << "text\n";
    fs::create_symlink("/dev/fd/2", dir + "to_fd");
    fs::create_symlink("to_fd", dir + "to_link");
    fs::create_symlink("/proc/self", dir + "self");
    fs::create_symlink("/dev", dir + "dev");
    fs::create_symlink("file", dir + "to_file");
    const std::string pid = std::to_string(getpid());
    const struct {
        std::string name;
        std::string want;
    } cases[] = {
        {"/dev/fd/0", "own 0"},
        {"/dev/stdin", "own 0"},
        {"/dev/stdout", "own 1"},
        {"/proc/self/fd/2", "own 2"},
        {"/proc/thread-self/fd/2", "own 2"},
        {"/proc/" + pid + "/fd/1", "own 1"},
        {"/proc/" + pid + "/task/" + pid + "/fd/1", "own 1"},
        {"//dev/./fd/1", "own 1"},
        {"/dev/fd/12345", "own 12345"},
        {"/proc/1/fd/0", "other 0"},
        {dir + "to_fd", "own 2"},
        {dir + "to_link", "own 2"},
        {dir + "self/fd/1", "own 1"},
        {dir + "dev/stderr", "own 2"},
        {"/dev/null", "none"},
        {"/proc/self/status", "none"},
        {"/proc/self/fdinfo/1", "none"},
        {dir + "file", "none"},
        {dir + "to_file", "none"},
        {dir + "fd/3", "none"},
        {dir + "missing", "none"},
        {dir + "missing/fd/3", "none"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(described(descriptor_named(c.name.c_str())), c.want) << c.name;
    fs::remove_all(pattern);
}

// A worker opens no name that stands for a descriptor ahead of its turn;
// at the turn, one the process was not started with opens nothing.
TEST(DescriptorNames, OnlyTheDescriptorsOfTheStartAreInputs)
{
    note_descriptors_at_start();
    EXPECT_EQ(open_regular_file("/dev/fd/0"), -1);
    int later = open("/dev/null", O_RDONLY);
    ASSERT_GE(later, 0);
    const std::string name = "/dev/fd/" + std::to_string(later);
    errno = 0;
    EXPECT_EQ(open_to_read_without_waiting(name.c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
    // Started with it: opened.
    note_descriptors_at_start();
    int fd = open_to_read_without_waiting(name.c_str());
    EXPECT_GE(fd, 0);
    close(fd);
    close(later);
}

}  // namespace
