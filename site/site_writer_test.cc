/*
 * Checks which folders holds_a_site accepts, using real scratch folders on disk. ScratchFolder
 * makes a folder, fills it by file name and passes a fresh descriptor of it to the function under
 * test. The one test goes from an empty folder to a marked one full of pages, then spoils marked
 * folders one way at a time.
 */
#include "site/site_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A scratch folder, removed with its files.
class ScratchFolder {
public:
    ScratchFolder()
    {
        char name[] = "/tmp/site_test.XXXXXX";
        path_ = mkdtemp(name);
    }
    ~ScratchFolder()
    {
        // rm removes a symbolic link itself and not its target, so the file the linked case points
        // to stays.
        std::string command = "rm -rf '" + path_ + "'";
        if (system(command.c_str()) != 0) {
        }
    }
    const std::string& path() const { return path_; }
    // Returns void because a failing ASSERT returns from the function it stands in; the test that
    // called add goes on.
    void add(const std::string& name, std::string_view bytes = "x") const
    {
        int fd = open((path_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(fd);
    }
    bool holds_a_site() const
    {
        int fd = open(path_.c_str(), O_RDONLY | O_DIRECTORY);
        // The :: is needed, since the member of the same name hides the free function here.
        bool held = ::holds_a_site(fd);
        close(fd);
        return held;
    }

private:
    std::string path_;
};

TEST(HoldsASite, OnlyAMarkedFolderOfPagesAlone)
{
    ScratchFolder empty;
    EXPECT_FALSE(empty.holds_a_site());

    ScratchFolder site;
    for (const char* name : {"index.html", "k.css", "k.js", "f0.html", "f12-3.html", "e0.html",
             "w1.html"})
        site.add(name);
    EXPECT_FALSE(site.holds_a_site()) << "no mark";
    site.add(std::string(site_mark_name), "kovra site\n");
    EXPECT_TRUE(site.holds_a_site());

    // Anything else in it, and it is the user's.
    for (const char* stranger : {"notes.txt", "f.html", "e1-.html", "x1.html", "f-1.html",
             "index.htm", "e12.html.bak"}) {
        // A new folder for each name, so that a refusal can come only from that one stranger.
        ScratchFolder mixed;
        mixed.add(std::string(site_mark_name));
        mixed.add("index.html");
        mixed.add(stranger);
        EXPECT_FALSE(mixed.holds_a_site()) << stranger;
    }

    // A page that is a link or a folder.
    ScratchFolder linked;
    linked.add(std::string(site_mark_name));
    ASSERT_EQ(symlink("/etc/passwd", (linked.path() + "/index.html").c_str()), 0);
    EXPECT_FALSE(linked.holds_a_site());
    ScratchFolder nested;
    nested.add(std::string(site_mark_name));
    ASSERT_EQ(mkdir((nested.path() + "/e1.html").c_str(), 0777), 0);
    EXPECT_FALSE(nested.holds_a_site());
}

}  // namespace
