// Whole-program runs of -c (a word's number of places and of files) and
// -a (every identifier of the input a search word).
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness.h"

namespace {

// Files of identifiers, numbers, Shift_JIS bytes and CR LF lines, some
// words frequent and some rare, so that words span files and pieces.
std::string random_text(std::mt19937& rng)
{
    static const char* const parts[] = {"int", "main", "_x", "foo1", "Foo", "1st", "0x1F", " ",
        "\t", "(", ";", "\r\n", "\n", "\x83\x41", "a_b_c", "zeta", "\n\n", "++"};
    std::string text;
    size_t length = rng() % 400;
    for (size_t i = 0; i < length; i++) {
        if (rng() % 8 == 0) {
            // A rare word of its own, from letters, digits and "_".
            static const char chars[] = "abcXYZ_019";
            std::string word(1, "abcXYZ_"[rng() % 7]);
            for (unsigned k = rng() % 6; k > 0; k--)
                word += chars[rng() % (sizeof chars - 1)];
            text += word;
        } else {
            text += parts[rng() % (sizeof parts / sizeof parts[0])];
        }
    }
    return text;
}

// A word's places and files, counted from the grouped report's lines.
struct Counted {
    uint64_t places = 0;
    std::set<std::string> files;
};

std::map<std::string, Counted> counts_of_grouped(const std::string& report)
{
    std::map<std::string, Counted> counts;
    std::istringstream lines(report);
    std::string line;
    Counted* current = nullptr;
    while (std::getline(lines, line)) {
        if (line.starts_with("; ")) {
            current = &counts[line.substr(2)];
        } else if (line.starts_with("\t") && current != nullptr) {
            current->places++;
            current->files.insert(line.substr(1, line.find('\t', 1) - 1));
        }
    }
    return counts;
}

// The count layout the grouped counts give: word, places, files.
std::string count_lines(const std::map<std::string, Counted>& counts, bool quiet)
{
    std::string lines;
    for (const auto& [word, c] : counts) {
        if (quiet && c.places == 0)
            continue;
        lines += word + "\t" + std::to_string(c.places) + "\t" +
            std::to_string(c.files.size()) + "\n";
    }
    return lines;
}

TEST(Counts, TheCountLayout)
{
    const std::vector<CliCase> cases = {
        {"word, places and files, CR LF", {"-v-", "-c", "foo", "main", "none", "--", "a.c",
                                              "words.c", "tail.c"},
            "foo\t5\t2\r\nmain\t1\t1\r\nnone\t0\t0\r\n"},
        {"LF with -u", {"-u", "-c", "foo", "main", "none", "--", "a.c", "words.c", "tail.c"},
            "foo\t5\t2\nmain\t1\t1\nnone\t0\t0\n"},
        {"-q leaves out the words found nowhere",
            {"-v-", "-q", "-c", "foo", "main", "none", "--", "a.c", "words.c"},
            "foo\t3\t1\r\nmain\t1\t1\r\n"},
        {"a file named twice counts twice", {"-v-", "-c", "main", "--", "a.c", "a.c"},
            "main\t2\t2\r\n"},
        {"a later -x chooses its layout", {"-v-", "-c", "-x3", "main", "--", "a.c"},
            "a.c\r\n\tmain\r\n"},
        {"a later -c chooses counts", {"-v-", "-x3", "-c", "main", "--", "a.c"}, "main\t1\t1\r\n"},
        {"-c after -x4 writes no report files", {"-v-", "-x4", "-c", "main", "--", "a.c"},
            "main\t1\t1\r\n", 0, {"a.___"}},
        {"a later -g chooses editor lines", {"-u", "-c", "-g", "main", "--", "a.c"},
            "a.c:3:5:main\n"},
        {"-n still wins", {"-v-", "-c", "-n", "main", "none", "--", "a.c"}, "main\r\n"},
        {"-m changes nothing", {"-v-", "-m", "-c", "main", "--", "a.c"}, "main\t1\t1\r\n"},
        {"with progress lines", {"-c", "main", "--", "a.c"}, "[a.c]\r\nmain\t1\t1\r\n"},
    };
    run_cases(cases);
}

TEST(Counts, TheReportToAFile)
{
    Scratch dir;
    RunResult r = dir.run({"-v-", "-c", "-ocounts.txt", "foo", "--", "words.c"});
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES(r.out, "");
    EXPECT_BYTES(dir.read("counts.txt"), "foo\t3\t1\r\n");
}

// Many files, on several thread counts: the counts are those of the
// grouped report's own places, and every thread count gives the bytes of
// one thread.
TEST(Counts, TheGroupedReportsPlacesAtEveryThreadCount)
{
    std::mt19937 rng(24);
    Scratch dir;
    std::string list = "--";
    for (int i = 0; i < 120; i++) {
        std::string name = "f";
        name += std::to_string(i);
        name += ".c";
        dir.write(name, random_text(rng));
        list += ' ';
        list += name;
    }
    dir.write("files.rsp", list);
    const std::vector<std::string> words = {"int", "main", "_x", "foo1", "Foo", "zeta", "a_b_c",
        "none", "1st", "x"};
    std::vector<std::string> grouped_args = {"-u", "-v-"};
    grouped_args.insert(grouped_args.end(), words.begin(), words.end());
    grouped_args.push_back("@files.rsp");
    RunResult grouped = dir.run(grouped_args);
    ASSERT_EQ(grouped.status, 0);
    const std::map<std::string, Counted> counted = counts_of_grouped(grouped.out);
    for (bool quiet : {false, true}) {
        std::vector<std::string> args = {"-u", "-v-", "-c"};
        if (quiet)
            args.push_back("-q");
        args.insert(args.end(), words.begin(), words.end());
        args.push_back("@files.rsp");
        for (const char* threads : {"1", "2", "8", "15"}) {
            SCOPED_TRACE(std::string("threads ") + threads + (quiet ? " -q" : ""));
            RunSetup setup;
            setup.environment = {std::string("KOVRA_THREADS=") + threads};
            RunResult r = dir.run(args, setup);
            EXPECT_EQ(r.status, 0);
            EXPECT_BYTES(r.out, count_lines(counted, quiet));
        }
    }
}

}  // namespace
