// Whole-program runs of -c (a word's number of places and of files) and
// -a (every identifier of the input a search word).
#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness.h"

namespace {

// Files of identifiers, numbers, Shift_JIS bytes and CR LF lines, some
// words frequent and some rare, so that words span files and pieces.
std::string random_text(std::mt19937& rng)
{
    // The pieces are joined with nothing between them, so neighbours can fuse: "int" then "1st"
    // makes the one word "int1st". The second byte of "\x83\x41" is the letter "A", so followed by
    // "main" it gives "Amain" once 0x83 has separated.
    static const char* const parts[] = {"int", "main", "_x", "foo1", "Foo", "1st", "0x1F", " ",
        "\t", "(", ";", "\r\n", "\n", "\x83\x41", "a_b_c", "zeta", "\n\n", "++"};
    std::string text;
    // This counts pieces, not bytes, from 0 to 399; 0 gives an empty file.
    size_t length = rng() % 400;
    for (size_t i = 0; i < length; i++) {
        // The text depends on the exact sequence of draws, so adding, dropping or moving one
        // changes the rest of this file and the files made after it from the same generator.
        if (rng() % 8 == 0) {
            // A rare word of its own, from letters, digits and "_".
            static const char chars[] = "abcXYZ_019";
            // The first character comes from a set without digits, so the word standing alone
            // counts as an identifier.
            std::string word(1, "abcXYZ_"[rng() % 7]);
            // Zero to five more characters make words of one to six; the "- 1" keeps the literal's
            // closing NUL out of the draw.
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
    // A set, so that several places in one file count that file once.
    std::set<std::string> files;
};

// Expects LF line ends, as -u gives: with CR LF a "\r" would stay on the end of each word read
// from a "; " line.
std::map<std::string, Counted> counts_of_grouped(const std::string& report)
{
    std::map<std::string, Counted> counts;
    std::istringstream lines(report);
    std::string line;
    // Null until the first "; " line, so place lines before any word are ignored. Adding words
    // later does not move a std::map's entries, so the pointer stays good.
    Counted* current = nullptr;
    while (std::getline(lines, line)) {
        if (line.starts_with("; ")) {
            // The lookup creates the entry even if no place follows, which keeps a word found
            // nowhere in the map with 0 places and 0 files.
            current = &counts[line.substr(2)];
        } else if (line.starts_with("\t") && current != nullptr) {
            current->places++;
            // The name lies between the two tabs: in "\ta.c \t     3" the second tab is at 5, so 4
            // bytes from 1 give "a.c ". The padding stays on, which does no harm, as only distinct
            // names are counted.
            current->files.insert(line.substr(1, line.find('\t', 1) - 1));
        }
    }
    return counts;
}

// The count layout the grouped counts give: word, places, files.
std::string count_lines(const std::map<std::string, Counted>& counts, bool quiet)
{
    std::string lines;
    // The map runs in byte order of the words, so the expected lines come in that order whatever
    // order the words were named in.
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
    // A row holds a name, the arguments and the expected output, then optionally the exit status
    // and files that must not exist afterwards. The foo numbers fit together: 3 places without
    // tail.c and 5 in 2 files with it, so tail.c holds 2.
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
    // The report in the file has CR LF ends as on standard output, since -u is not given.
    EXPECT_BYTES(dir.read("counts.txt"), "foo\t3\t1\r\n");
}

// Many files, on several thread counts: the counts are those of the
// grouped report's own places, and every thread count gives the bytes of
// one thread.
TEST(Counts, TheGroupedReportsPlacesAtEveryThreadCount)
{
    // A fixed seed, and mt19937's sequence is set by the C++ standard, so a failure comes back
    // with the same files.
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
    // No piece of random_text begins with "n" or "x", so "none" and "x" cannot stand there as
    // whole words; they give the zero counts that -q must leave out.
    const std::vector<std::string> words = {"int", "main", "_x", "foo1", "Foo", "zeta", "a_b_c",
        "none", "1st", "x"};
    std::vector<std::string> grouped_args = {"-u", "-v-"};
    grouped_args.insert(grouped_args.end(), words.begin(), words.end());
    // The response file goes last because its "--" ends the words; what follows that is taken as
    // file names.
    grouped_args.push_back("@files.rsp");
    RunResult grouped = dir.run(grouped_args);
    // Stops here on a failed run, since the counts read from its output would mean nothing.
    ASSERT_EQ(grouped.status, 0);
    // The expected counts come from the program's own grouped report, so this test ties two
    // layouts together. The check against an independent count is the one made with
    // reference_vocabulary.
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

// The places of every identifier, from the rule alone: ASCII letters,
// digits and "_", not led by a digit; CR bytes dropped first.  For each
// word, its (file, line, column) in file order.
struct Place {
    // An index from 0 into the names and texts, which must therefore be in the order the program
    // is given the files; line and column count from 1.
    size_t file;
    uint64_t line;
    uint64_t column;
};
using Vocabulary = std::map<std::string, std::vector<Place>>;

// The ranges are written out because isalnum depends on the locale and is undefined for negative
// values. Bytes from 0x80 fail all of them, whether char is signed or not.
bool word_byte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

Vocabulary reference_vocabulary(const std::vector<std::string>& texts)
{
    Vocabulary places;
    for (size_t f = 0; f < texts.size(); f++) {
        // Dropping the CRs before counting keeps them from taking up a column or splitting a word.
        std::string text;
        for (char c : texts[f])
            if (c != '\r')
                text += c;
        uint64_t line = 1, column = 1;
        for (size_t i = 0; i < text.size();) {
            if (text[i] == '\n') {
                line++, column = 1, i++;
                continue;
            }
            if (!word_byte(text[i])) {
                column++, i++;
                continue;
            }
            // The run is taken to its full length before its first byte is judged, so "0x1F" is
            // dropped whole and does not leave "x1F" behind.
            size_t end = i;
            while (end < text.size() && word_byte(text[end]))
                end++;
            // Files are read by index and texts from front to back, so a word's places are already
            // in file, line and column order; reference_report writes them as they stand.
            if (!(text[i] >= '0' && text[i] <= '9'))
                places[text.substr(i, end - i)].push_back({f, line, column});
            column += end - i;
            i = end;
        }
    }
    return places;
}

// The comparison comes before the subtraction because the sizes are unsigned: a name longer than
// width would otherwise wrap to a huge count. "a.c" at width 4 becomes "a.c ".
std::string padded(const std::string& name, size_t width)
{
    return name + std::string(name.size() < width ? width - name.size() : 0, ' ');
}

// Right-aligned in six columns: 3 gets five spaces before it, and a number of seven digits or more
// is written in full.
std::string six(uint64_t n)
{
    std::string digits = std::to_string(n);
    return std::string(digits.size() < 6 ? 6 - digits.size() : 0, ' ') + digits;
}

// Appends the parts to out (a fold, not operator+, which g++ 12 warns
// about wrongly here).
void add(std::string& out, std::initializer_list<std::string_view> parts)
{
    for (std::string_view part : parts)
        out += part;
}

// The report of a layout, from the reference places, with LF line ends.
std::string reference_report(const Vocabulary& places, const std::vector<std::string>& names,
    const std::string& layout)
{
    // The name column is at least 4 wide and otherwise as wide as the longest name of the whole
    // list, including files in which nothing was found.
    size_t width = 4;
    for (const std::string& n : names)
        width = std::max(width, n.size());
    std::string out;
    // This layout goes by file and not by word, so it is handled apart. A file without words still
    // gets its name line.
    if (layout == "-x3") {
        for (size_t f = 0; f < names.size(); f++) {
            add(out, {names[f], "\n"});
            for (const auto& [word, at] : places)
                if (std::any_of(at.begin(), at.end(), [&](const Place& p) { return p.file == f; }))
                    add(out, {"\t", word, "\n"});
        }
        return out;
    }
    for (const auto& [word, at] : places) {
        // Only -c uses this: its last number is of distinct files, while the one before it is of
        // places.
        std::set<size_t> files;
        for (const Place& p : at)
            files.insert(p.file);
        if (layout == "-n")
            add(out, {word, "\n"});
        else if (layout == "-c")
            add(out, {word, "\t", std::to_string(at.size()), "\t", std::to_string(files.size()),
                         "\n"});
        else if (layout == "-x0")
            add(out, {"; ", word, "\n"});
        // The layouts -n and -c have nothing to add per place. With -x2 a word standing twice in a
        // file gives the same line twice.
        for (const Place& p : at) {
            const std::string& name = names[p.file];
            if (layout == "-x0")
                add(out, {"\t", padded(name, width), "\t", six(p.line), "\n"});
            else if (layout == "-x1")
                add(out, {padded(name, width), "\t", six(p.line), " : ", word, "\n"});
            else if (layout == "-x2")
                add(out, {padded(name, width), " : ", word, "\n"});
            else if (layout == "-g")
                add(out, {name, ":", std::to_string(p.line), ":", std::to_string(p.column), ":",
                             word, "\n"});
        }
    }
    // A layout with no branch above yields an empty string, so a new one needs its branch here
    // before a test can compare with it.
    return out;
}

TEST(AllWords, TheFixturesWords)
{
    const std::vector<CliCase> cases = {
        {"every identifier, in word order", {"-u", "-a", "-c", "--", "a.c"},
            "a\t1\t1\nc\t1\t1\nh\t1\t1\ninclude\t1\t1\nint\t1\t1\nmain\t1\t1\nreturn\t1\t1\n"
            "stdio\t1\t1\nvoid\t1\t1\n"},
        {"the words named are left out", {"-u", "-a", "-c", "int", "void", "c", "--", "a.c"},
            "a\t1\t1\nh\t1\t1\ninclude\t1\t1\nmain\t1\t1\nreturn\t1\t1\nstdio\t1\t1\n"},
        {"also from a response file, and after -a",
            {"-u", "-c", "-a", "@stop.rsp", "void", "--", "a.c"},
            "h\t1\t1\ninclude\t1\t1\nmain\t1\t1\nreturn\t1\t1\nstdio\t1\t1\n"},
        {"-a- turns it off", {"-u", "-a", "-a-", "-c", "main", "--", "a.c"}, "main\t1\t1\n"},
        {"a file without words gives nothing", {"-v-", "-a", "--", "empty.c"}, ""},
        {"grouped, CR LF", {"-v-", "-a", "a", "c", "include", "int", "return", "stdio", "void",
                               "--", "a.c"},
            "; h\r\n\ta.c \t     2\r\n; main\r\n\ta.c \t     3\r\n"},
        {"a word named twice is a stop word once",
            {"-u", "-a", "-c", "int", "int", "a", "c", "include", "return", "stdio", "void",
                "--", "a.c"},
            "h\t1\t1\nmain\t1\t1\n"},
    };
    // The second argument gives extra files for the cases. All of empty.c's runs of word
    // characters start with a digit, so it holds no identifier.
    run_cases(cases, {{"stop.rsp", "int a c ; and the rest\n"}, {"empty.c", "0x1F 123 ++\n"}});
}

// Writes 90 random files f0.c ... f89.c and files.rsp, which names them
// after "--"; their names and texts in names and texts.
void write_random_files(Scratch& dir, std::mt19937& rng, std::vector<std::string>& names,
    std::vector<std::string>& texts)
{
    std::string list = "--";
    for (int i = 0; i < 90; i++) {
        std::string name = "f";
        name += std::to_string(i);
        name += ".c";
        // The names, the texts and the list in files.rsp grow together, so index i means the same
        // file in all three. Both vectors must come in empty, or the indexes would no longer match
        // the list.
        texts.push_back(random_text(rng));
        dir.write(name, texts.back());
        names.push_back(name);
        list += ' ';
        list += name;
    }
    dir.write("files.rsp", list);
}

// Random files against the plain tokenizer, in every layout the reference
// writes, at several thread counts.
TEST(AllWords, EveryLayoutAgainstAPlainTokenizerAtEveryThreadCount)
{
    std::mt19937 rng(7);
    Scratch dir;
    std::vector<std::string> names, texts;
    write_random_files(dir, rng, names, texts);
    Vocabulary places = reference_vocabulary(texts);
    // A std::string and not a const char*, so that the comparisons in reference_report go by
    // content and the trace message can be joined with "+".
    for (const std::string layout : {"-x0", "-x1", "-x2", "-x3", "-n", "-g", "-c"}) {
        std::string expected = reference_report(places, names, layout);
        for (const char* threads : {"1", "2", "8", "15"}) {
            SCOPED_TRACE("layout " + layout + ", threads " + threads);
            RunSetup setup;
            setup.environment = {std::string("KOVRA_THREADS=") + threads};
            // The reference has LF line ends and no progress lines, hence -u and -v-.
            RunResult r = dir.run({"-u", "-v-", "-a", layout, "@files.rsp"}, setup);
            EXPECT_EQ(r.status, 0);
            // A plain comparison, so that a failure names the layout without printing two long
            // reports.
            EXPECT_TRUE(r.out == expected) << "layout " << layout;
        }
    }
    // A stop list leaves its words out and changes nothing else.
    for (const char* stop : {"int", "main", "Foo", "zeta"})
        places.erase(stop);
    // "1st" is not an identifier and has no entry to erase, so naming it must change nothing. No
    // layout is given, and the output expected is that of -x0.
    RunResult r = dir.run({"-u", "-v-", "-a", "int", "main", "Foo", "zeta", "1st", "@files.rsp"});
    EXPECT_TRUE(r.out == reference_report(places, names, "-x0"));
}

// With -i every spelling of a word is the one word: its entry is spelled
// as its first place in file order, and the entries are in the byte order
// of those spellings.
TEST(AllWords, CaseFoldedOneEntryPerWordSpelledAsItFirstStands)
{
    // For Foo, up.c has Foo, foo and FOO and low.c has fOO: 4 places in 2 files. With low.c first
    // the entries are spelled Bar and fOO, and "B" sorts before "f".
    const std::vector<CliCase> cases = {
        {"the first spelling in file order", {"-u", "-a", "-i", "-c", "--", "up.c", "low.c"},
            "Foo\t4\t2\nbar\t3\t2\nx\t1\t1\n"},
        {"the files the other way round", {"-u", "-a", "-i", "-c", "--", "low.c", "up.c"},
            "Bar\t3\t2\nfOO\t4\t2\nx\t1\t1\n"},
        {"a stop word in any spelling leaves out every one",
            {"-u", "-a", "-i", "-c", "BAR", "--", "up.c", "low.c"}, "Foo\t4\t2\nx\t1\t1\n"},
        {"the places carry the entry's spelling", {"-u", "-a", "-i", "-x1", "x", "bar", "--",
                                                      "up.c", "low.c"},
            "up.c \t     1 : Foo\nup.c \t     1 : Foo\nup.c \t     2 : Foo\nlow.c\t     1 : Foo\n"},
        {"-i- keeps the spellings apart", {"-u", "-a", "-i", "-i-", "-c", "--", "up.c", "low.c"},
            "BAR\t1\t1\nBar\t1\t1\nFOO\t1\t1\nFoo\t1\t1\nbar\t1\t1\nfOO\t1\t1\n"
            "foo\t1\t1\nx\t1\t1\n"},
        {"with the word characters of -w", {"-u", "-a", "-i", "-w$", "-c", "--", "dollar.c"},
            "a$B\t2\t1\nx\t1\t1\n"},
    };
    run_cases(cases, {{"up.c", "Foo foo\nFOO bar\n"}, {"low.c", "fOO Bar BAR x\n"},
                         {"dollar.c", "a$B A$b x\n"}});
}

// The encoding options' word rules make the words of -a too.
TEST(AllWords, TheWordsOfTheEncodingInForce)
{
    // In s.c the bytes are a, 0x83, 0x41, b. Read as Shift_JIS the middle two are one character,
    // leaving a and b; read bytewise, 0x83 separates and 0x41 is "A", which joins the b as "Ab".
    const std::vector<CliCase> cases = {
        {"UTF-8 identifiers", {"-u", "-a", "-c", "-eUTF-8", "--", "u.c"},
            "Caf\xc3\xa9\t1\t1\ncaf\xc3\xa9\t1\t1\nna\xc3\xafve\t1\t1\n"},
        {"UTF-8, ASCII case folded", {"-u", "-a", "-c", "-eUTF-8", "-i", "--", "u.c"},
            "caf\xc3\xa9\t2\t1\nna\xc3\xafve\t1\t1\n"},
        {"bytes from 0x80 separate words without it", {"-u", "-a", "-c", "--", "u.c"},
            "Caf\t1\t1\ncaf\t1\t1\nna\t1\t1\nve\t1\t1\n"},
        {"a Shift_JIS character separates words", {"-u", "-a", "-c", "-eSJIS", "--", "s.c"},
            "a\t1\t1\nb\t1\t1\n"},
        {"its second byte is a letter without it", {"-u", "-a", "-c", "--", "s.c"},
            "Ab\t1\t1\na\t1\t1\n"},
    };
    // The literal is split before "b" because a hex escape takes as many hex digits as follow, and
    // "\x41b" would be read as one escape.
    run_cases(cases, {{"u.c", "caf\xc3\xa9 na\xc3\xafve Caf\xc3\xa9\n"}, {"s.c", "a\x83\x41" "b\n"}});
}

// The plain tokenizer's places with case folded: one word per folded
// spelling, keyed by its first spelling in file order.
Vocabulary folded_vocabulary(const Vocabulary& places)
{
    std::map<std::string, std::string> first;  // folded -> first spelling
    // File, line and column come first in the tuple so that sorting gives file order; two words
    // cannot start at the same place, so the word itself does not decide.
    std::vector<std::tuple<size_t, uint64_t, uint64_t, std::string>> all;
    for (const auto& [word, at] : places)
        for (const Place& p : at)
            all.emplace_back(p.file, p.line, p.column, word);
    // The map hands the places over by spelling, "FOO" before "Foo". Without the sort the first
    // spelling met would be the lowest in byte order and not the first in the files.
    std::sort(all.begin(), all.end());
    Vocabulary folded;
    for (const auto& [file, line, column, word] : all) {
        std::string key = word;
        // Only A to Z are folded; other bytes stay as they are.
        for (char& c : key)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        // An existing entry is left alone by emplace, which returns it, so later spellings lead to
        // the first one: Foo and then FOO are both filed under "Foo".
        auto it = first.emplace(key, word).first;
        folded[it->second].push_back({file, line, column});
    }
    return folded;
}

TEST(AllWords, CaseFoldedAgainstAPlainTokenizerAtEveryThreadCount)
{
    std::mt19937 rng(11);
    Scratch dir;
    std::vector<std::string> names, texts;
    write_random_files(dir, rng, names, texts);
    // Folding works on the finished reference places, so it changes which words are joined and not
    // where they stand.
    const Vocabulary places = folded_vocabulary(reference_vocabulary(texts));
    for (const std::string layout : {"-x0", "-g", "-c"}) {
        const std::string expected = reference_report(places, names, layout);
        for (const char* threads : {"1", "2", "8", "15"}) {
            SCOPED_TRACE("layout " + layout + ", threads " + threads);
            RunSetup setup;
            setup.environment = {std::string("KOVRA_THREADS=") + threads};
            RunResult r = dir.run({"-u", "-v-", "-a", "-i", layout, "@files.rsp"}, setup);
            EXPECT_EQ(r.status, 0);
            EXPECT_TRUE(r.out == expected) << "layout " << layout;
        }
    }
}

// Layouts the reference does not write, -m, -q and layout 4: the same at
// one thread and four (the harness's twin runs).
TEST(AllWords, TheOtherLayoutsAreThoseOfOneThread)
{
    Scratch dir;
    for (const std::vector<std::string>& args :
        std::vector<std::vector<std::string>>{{"-v-", "-a", "-m", "--", "a.c", "words.c"},
            {"-v-", "-a", "-m", "-x", "--", "a.c", "words.c"}, {"-a", "-q", "-x4", "--", "a.c"},
            {"-v-", "-a", "-q", "-c", "foo", "--", "words.c", "tail.c"}}) {
        RunResult r = dir.run(args);
        EXPECT_EQ(r.status, 0);
    }
    // All four runs share one folder, so the report file of the -x4 run is still there after the
    // loop.
    EXPECT_TRUE(dir.exists("a.___"));
    // The nine words are those of the first case in TheFixturesWords, here with the tab and CR LF
    // of a report file.
    EXPECT_BYTES(dir.read("a.___"),
        "\ta\r\n\tc\r\n\th\r\n\tinclude\r\n\tint\r\n\tmain\r\n\treturn\r\n\tstdio\r\n\tvoid\r\n");
}

}  // namespace
