// Runs the built kovra in a scratch folder and shows the bytes it wrote.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/types.h>
#include <utility>
#include <vector>

struct RunResult {
    std::string out;  // standard output, exact bytes
    std::string err;  // standard error
    int status = -1;  // exit status; 128 + signal when killed
    // The run's peak resident set in KB: what the process took from the
    // memory at most, and no less than the test held when it started it.
    long peak_kb = 0;
};

// How a run's process starts, beyond its arguments.
struct RunSetup {
    std::string stdout_to;  // a file that takes standard output instead of capturing it
    std::string stderr_to;  // the same for standard error (a terminal, say)
    bool stdout_closed = false;  // start with descriptor 1 closed
    std::optional<rlim_t> address_space;  // RLIMIT_AS in bytes
    std::optional<rlim_t> file_size;  // RLIMIT_FSIZE in bytes
    std::string stdin_from;  // a file of the run's folder for standard input; else /dev/null
    std::optional<rlim_t> open_files;  // RLIMIT_NOFILE
    // Standard output into a pipe that the test drains: out then holds a
    // large output's size, a hash of it and its two ends, not its bytes.
    bool stdout_digest = false;
    // A user id and group id to run as: a test run as root sets them
    // (test_user() below) so that a file's permissions keep the run out.
    std::optional<uid_t> user;
    std::optional<gid_t> group;  // the user's id when unset
    // NAME=VALUE, set on top of the test's own environment, from which
    // every KOVRA_ variable is removed and where KOVRA_CONFIG is empty (no
    // config file); NAME alone removes the variable.  A value that names
    // the scratch folder names the copy's in the run made in the copy.
    std::vector<std::string> environment;
    // Seconds after which SIGALRM ends a run that hangs (0: never).
    unsigned timeout = 0;
    // Files of the run's folder, each opened for reading on the descriptor
    // given: the run then starts with these beside the standard streams
    // and no other.
    std::vector<std::pair<int, std::string>> descriptors;
};

// The user that the cases which need a file's mode to keep the run out
// (a folder that cannot be entered, a file that cannot be read, a report
// that cannot be created) run as.  Root passes every mode: as root the
// runs take the ids of the user that KOVRA_TEST_USER names (.ci/run makes
// one), and without such a user the case is skipped with why; as anyone
// else the runs are the tests' own user, whom the modes keep out.
struct TestUser {
    std::optional<uid_t> user;  // unset: the tests' own user
    std::optional<gid_t> group;
    std::string why_not;  // set when the cases cannot be run as a user here
};
TestUser test_user();

// In a test's body: the user of test_user(), or the test is skipped with
// the reason.
#define RUN_AS_TEST_USER(setup_user, setup_group)                                      \
    do {                                                                            \
        const TestUser found_test_user = test_user();                                \
        if (!found_test_user.why_not.empty())                                        \
            GTEST_SKIP() << found_test_user.why_not;                                 \
        setup_user = found_test_user.user;                                           \
        setup_group = found_test_user.group;                                         \
    } while (0)

// A fresh folder holding a copy of every fixture; removed afterwards.
class Scratch {
public:
    Scratch();
    ~Scratch();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes a file, making the folders it is in.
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

// Starts kovra with args in folder, standard input on /dev/null, standard
// output into setup.stdout_to or else folder + ".out", standard error into
// setup.stderr_to or else folder + ".err", and the limits and environment
// of setup; stdout_fd, when given, takes standard output instead.  Returns
// the process id; the caller waits for it.
pid_t start_kovra(const std::string& folder, const std::vector<std::string>& args,
    const RunSetup& setup, int stdout_fd = -1);

// Waits for a process that start_kovra started; its exit status, or 128
// + the signal that ended it, and its peak resident set in KB.
int wait_for_kovra(pid_t pid, long* peak_kb = nullptr);

// The bytes of the file at path; empty when there is none.
std::string file_bytes(const std::string& path);

// A whole-program case: a run in a fresh scratch folder and what it gives.
struct CliCase {
    std::string name;
    std::vector<std::string> args;
    std::string out;  // exact bytes on standard output
    int status = 0;
    std::vector<std::string> absent = {};  // files that must not exist afterwards
    std::vector<std::string> environment = {};  // NAME=VALUE for the run
    std::optional<std::string> err = std::nullopt;  // exact bytes on standard error, when given
};

// Files (name and bytes) written into a case's folder before it runs.
using Files = std::vector<std::pair<std::string, std::string>>;

// Runs every case in a scratch folder of its own holding the fixtures and
// files, and checks its output, status and absent files, and its standard
// error when the case gives it.
void run_cases(const std::vector<CliCase>& cases, const Files& files = {});

// The text with every "\n" as CR LF.
std::string crlf(std::string_view text);

// The Shift_JIS bytes of UTF-8 text, with every "\n" as CR LF: what the
// tool writes for that text.
std::string dos(std::string_view utf8);

// The usage text and the empty line after it, in UTF-8 with "\n" line
// ends: what the tool's usage must say.
const std::string& usage_utf8();

// The usage text and the empty line after it, as the tool writes them.
std::string usage_bytes();

// The bytes with CR, LF, tabs and bytes outside ASCII made visible, for
// readable failures.
std::string shown(const std::string& bytes);

#define EXPECT_BYTES(actual, expected) EXPECT_EQ(shown(actual), shown(expected))
