// Runs the built kovra in a scratch folder and shows the bytes it wrote.
#pragma once

#include <string>
#include <string_view>
#include <sys/resource.h>
#include <vector>

struct RunResult {
    std::string out;  // standard output, exact bytes
    std::string err;  // standard error
    int status = -1;  // exit status; 128 + signal when killed
};

// How a run's process starts, beyond its arguments.
struct RunSetup {
    std::string stdout_to;  // a file that takes standard output instead of capturing it
    bool stdout_closed = false;  // start with descriptor 1 closed
    rlim_t address_space = 0;  // RLIMIT_AS in bytes; 0 for none
    rlim_t file_size = 0;  // RLIMIT_FSIZE in bytes; 0 for none
    rlim_t open_files = 0;  // RLIMIT_NOFILE; 0 for none
    // Standard output into a pipe that the test drains: out then holds a
    // large output's size, a hash of it and its two ends, not its bytes.
    bool stdout_digest = false;
    // NAME=VALUE, set on top of the test's own environment, from which
    // KOVRA_MESSAGES is removed.
    std::vector<std::string> environment;
};

// A fresh folder holding a copy of every fixture; removed afterwards.
class Scratch {
public:
    Scratch();
    ~Scratch();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

    // Runs kovra with args in this folder.  stdout_to names a file to take
    // standard output instead of capturing it; address_space limits the
    // process's address space (0 for none).
    RunResult run(const std::vector<std::string>& args, const std::string& stdout_to = "",
        rlim_t address_space = 0) const;
    RunResult run(const std::vector<std::string>& args, const RunSetup& setup) const;

private:
    std::string path_;
};

// The Shift_JIS bytes of UTF-8 text, with every "\n" as CR LF: what the
// tool writes for that text.
std::string dos(std::string_view utf8);

// The usage text and the empty line after it, as the tool writes them.
std::string usage_bytes();

// The bytes with CR, LF, tabs and bytes outside ASCII made visible, for
// readable failures.
std::string shown(const std::string& bytes);

#define EXPECT_BYTES(actual, expected) EXPECT_EQ(shown(actual), shown(expected))
