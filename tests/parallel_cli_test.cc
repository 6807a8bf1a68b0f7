// Whole-program runs over many small generated files: every thread count
// gives the bytes of the one-thread run, in every layout.
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness.h"

namespace {

const char* const vocabulary[] = {"main", "foo", "bar_1", "x", "Zeta", "int", "_", "q9"};

// A file of random lines: words, numbers, punctuation, high bytes; some
// files use CR LF, some end early at a Ctrl-Z, some are empty.
std::string random_file(std::mt19937& rng)
{
    if (rng() % 10 == 0)
        return "";
    bool crlf = rng() % 3 == 0;
    std::string text;
    size_t lines = rng() % 40;
    for (size_t l = 0; l < lines; l++) {
        size_t tokens = rng() % 8;
        for (size_t t = 0; t < tokens; t++) {
            switch (rng() % 6) {
            case 0: text += "123"; break;
            case 1: text += "\x83\x41"; break;
            case 2: text += " = "; break;
            default: text += vocabulary[rng() % 8];
            }
            text += rng() % 2 ? " " : "(";
        }
        text += crlf ? "\r\n" : "\n";
        if (rng() % 200 == 0)
            text += "\x1A" "main after the end\n";
    }
    return text;
}

TEST(Parallel, EveryThreadCountGivesTheOneThreadBytes)
{
    std::mt19937 rng(2024);
    Scratch dir;
    std::vector<std::string> names;
    for (int i = 0; i < 300; i++) {
        std::string name = "f";
        name += std::to_string(i);
        name += i % 5 == 0 ? ".h" : ".c";
        dir.write(name, random_file(rng));
        names.push_back(name);
    }
    // Some names twice, and a file that is no regular file.
    std::string list = "--";
    for (int i = 0; i < 330; i++) {
        list += ' ';
        list += i == 150 ? std::string("/dev/null") : names[rng() % names.size()];
    }
    dir.write("files.rsp", list + "\n");
    const std::vector<std::vector<std::string>> option_sets = {
        {}, {"-m"}, {"-x1"}, {"-x1", "-m"}, {"-x2"}, {"-x3"}, {"-x4"}, {"-n"}, {"-q", "-m"}};
    for (const std::vector<std::string>& options : option_sets) {
        std::vector<std::string> args = options;
        for (const char* w : {"main", "bar_1", "Zeta", "absent", "q9", "1x"})
            if (rng() % 4 != 0)
                args.push_back(w);
        args.push_back("@files.rsp");
        std::string first;
        std::string first_report;
        for (const char* threads : {"1", "2", "3", "8"}) {
            std::string trace = "threads " + std::string(threads);
            for (const std::string& a : args)
                trace += " " + a;
            SCOPED_TRACE(trace);
            RunSetup setup;
            setup.environment = {std::string("KOVRA_THREADS=") + threads};
            RunResult r = dir.run(args, setup);
            EXPECT_EQ(r.status, 0);
            // Layout 4 writes its reports beside the inputs: compare one.
            std::string report = dir.read("f7.___") + dir.read("f10.___");
            if (first.empty()) {
                first = r.out;
                first_report = report;
            } else {
                EXPECT_BYTES(r.out, first);
                EXPECT_BYTES(report, first_report);
            }
        }
    }
}

// A report large enough to be formatted in parts on several threads, in
// every layout: the parts come out whole and in order.
TEST(Parallel, ALargeReportFormattedInPartsGivesTheOneThreadBytes)
{
    Scratch dir;
    std::string text;
    for (int i = 0; i < 10000; i++)
        text += i % 3 ? "foo bar foo;\n" : "bar\r\n";
    for (const char* name : {"one.c", "two.c", "three.c"})
        dir.write(name, text);
    const std::vector<std::vector<std::string>> option_sets = {
        {"-x0"}, {"-x0", "-m"}, {"-x1"}, {"-x1", "-m"}, {"-x2"}, {"-n"}};
    for (const std::vector<std::string>& options : option_sets) {
        std::vector<std::string> args = options;
        for (const char* a : {"-v-", "bar", "baz", "foo", "--", "one.c", "two.c", "three.c", "two.c"})
            args.push_back(a);
        std::string first;
        for (const char* threads : {"1", "3", "8"}) {
            SCOPED_TRACE(options.back() + ", threads " + threads);
            RunSetup setup;
            setup.environment = {std::string("KOVRA_THREADS=") + threads};
            RunResult r = dir.run(args, setup);
            EXPECT_EQ(r.status, 0);
            if (first.empty())
                first = r.out;
            else
                EXPECT_TRUE(r.out == first) << "the reports differ";
        }
        if (options[0] != "-n") {
            EXPECT_GT(first.size(), 1000000u / 2);
        }
    }
}

// A missing file, a folder and a file that cannot be read, in the middle
// of a long list: the progress lines up to it, then its message.
TEST(Parallel, AFailureInTheMiddleGivesTheOneThreadOutput)
{
    Scratch dir;
    std::string list = "--";
    for (int i = 0; i < 200; i++) {
        std::string name = "g";
        name += std::to_string(i);
        name += ".c";
        dir.write(name, "main\n");
        list += ' ';
        list += name;
    }
    dir.write("list.rsp", list + "\n");
    dir.write("secret.c", "main\n");
    chmod(dir.file("secret.c").c_str(), 0);
    mkdir(dir.file("folder.c").c_str(), 0755);
    for (const char* bad : {"missing.c", "folder.c", "secret.c"}) {
        std::vector<std::string> args = {"main", "@list.rsp", bad, "@list.rsp"};
        if (std::string(bad) == "secret.c" && geteuid() == 0)
            continue;  // root reads it anyway
        std::string first;
        for (const char* threads : {"1", "2", "8"}) {
            SCOPED_TRACE(std::string(bad) + ", threads " + threads);
            RunSetup setup;
            setup.environment = {std::string("KOVRA_THREADS=") + threads};
            RunResult r = dir.run(args, setup);
            EXPECT_EQ(r.status, 1);
            if (first.empty())
                first = r.out;
            EXPECT_BYTES(r.out, first);
        }
        std::string progress = "[";
        progress += bad;
        progress += "]\r\n";
        EXPECT_NE(first.find(progress), std::string::npos);
        EXPECT_EQ(first.find("g0.c]\r\n", first.find(bad)), std::string::npos);
    }
}

TEST(Parallel, AThreadCountThatIsNoWholeNumberFrom1To1024IsRefused)
{
    Scratch dir;
    for (const char* value : {"0", "1025", "-1", "+2", "2x", "", " 2", "99999999999999999999"}) {
        SCOPED_TRACE(std::string("KOVRA_THREADS=") + value);
        RunSetup setup;
        setup.environment = {std::string("KOVRA_THREADS=") + value};
        RunResult r = dir.run({"main", "--", "a.c"}, setup);
        EXPECT_BYTES(r.out, dos("環境変数 KOVRA_THREADS の値 ") + value +
                dos(" は 1 から 1024 までの整数ではありません\n"));
        EXPECT_EQ(r.status, 1);
    }
    for (const char* value : {"1", "1024", "007"}) {
        RunSetup setup;
        setup.environment = {std::string("KOVRA_THREADS=") + value};
        RunResult r = dir.run({"-v-", "main", "--", "a.c"}, setup);
        EXPECT_EQ(r.status, 0) << value;
    }
}

}  // namespace
