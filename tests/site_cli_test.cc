// Whole-program runs of -s: the site's links read back from its pages and
// held to the places of the editor lines (-g) of the same run, one link
// for every place each way; hostile names and texts; what stands at the
// site's name; a run that fails on the way.  Each run at one thread and
// at four (the harness compares every byte of the two folders).
#include <algorithm>
#include <dirent.h>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness.h"

namespace fs = std::filesystem;

namespace {

// The names in a folder, sorted.
std::vector<std::string> names_in(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& e : fs::directory_iterator(folder, error))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Element text back to its bytes: the three references of markup and the
// pictures of the control bytes; U+FFFD, which stands for one byte that
// is no UTF-8 (the fixtures hold no U+FFFD of their own), as "?".
std::string unescaped(std::string_view page)
{
    std::string bytes;
    for (size_t i = 0; i < page.size();) {
        if (page.substr(i, 3) == "\xEF\xBF\xBD") {
            bytes += '?';
            i += 3;
            continue;
        }
        if (page[i] != '&') {
            bytes += page[i++];
            continue;
        }
        size_t end = page.find(';', i);
        std::string_view ref = page.substr(i, end + 1 - i);
        if (ref == "&amp;")
            bytes += '&';
        else if (ref == "&lt;")
            bytes += '<';
        else if (ref == "&gt;")
            bytes += '>';
        else if (ref == "&#x2421;")
            bytes += '\x7F';
        else if (ref.starts_with("&#x24") && ref.size() == 8)
            bytes += static_cast<char>(std::stoi(std::string(ref.substr(5, 2)), nullptr, 16));
        else
            bytes += ref;  // &#x2026; and the like: not input bytes
        i = end + 1;
    }
    return bytes;
}

// A place: file name, line, column (0 where not known), word.
using Place = std::tuple<std::string, uint64_t, uint64_t, std::string>;

// What a site's pages say, read back from their bytes.
struct SiteLinks {
    std::vector<Place> in_files;  // every link of the file pages, at its column
    std::vector<Place> in_entries;  // every place link of the entries (column 0)
    std::vector<std::string> faults;  // links that lead nowhere, and the like
};

// The value of href=... at p (unquoted, as the site writes them).
std::string href_at(std::string_view page, size_t p)
{
    size_t start = p + 8;  // after "<a href="
    size_t end = page.find_first_of("> ", start);
    return std::string(page.substr(start, end - start));
}

SiteLinks read_site(const std::string& folder)
{
    SiteLinks site;
    std::map<std::string, std::string> pages;
    for (const std::string& name : names_in(folder))
        pages[name] = file_bytes(folder + "/" + name);
    // Every link leads to a page of the site and an id in it.
    std::set<std::string> targets;  // "page" and "page#id"
    for (const auto& [name, page] : pages) {
        targets.insert(name);
        for (size_t p = page.find("id="); p != std::string::npos; p = page.find("id=", p + 1))
            if (p > 0 && (page[p - 1] == ' ' || page[p - 1] == '\n'))
                targets.insert(name + "#" + page.substr(p + 3, page.find_first_of("> ", p) - p - 3));
    }
    auto target_exists = [&](const std::string& href) { return targets.count(href) != 0; };
    for (const auto& [name, page] : pages)
        for (size_t p = page.find("<a "); p != std::string::npos; p = page.find("<a ", p + 1)) {
            if (page.compare(p, 8, "<a href=") != 0) {
                site.faults.push_back(name + ": a link without href first");
                continue;
            }
            if (!target_exists(href_at(page, p)))
                site.faults.push_back(name + ": " + href_at(page, p) + " leads nowhere");
        }
    // Entries: the word of every section, by page and id.
    std::map<std::string, std::string> word_of;  // "eP.html#ID"
    std::map<std::string, std::string> name_of_file;  // "fN" from the page titles
    for (const auto& [name, page] : pages) {
        if (name[0] == 'f') {
            size_t t = page.find("<title>") + 7;
            std::string key = name.substr(0, name.find_first_of("-."));
            name_of_file[key] = unescaped(page.substr(t, page.find("</title>") - t));
        }
        if (name[0] != 'e')
            continue;
        for (size_t s = page.find("<section id="); s != std::string::npos;
             s = page.find("<section id=", s + 1)) {
            size_t id_end = page.find('>', s);
            std::string id = page.substr(s + 12, id_end - s - 12);
            size_t w = id_end + 5;  // after "><h2>"
            std::string word = unescaped(page.substr(w, page.find_first_of("< ", w) - w));
            word_of[name + "#" + id] = word;
        }
    }
    for (const auto& [name, page] : pages) {
        if (name[0] == 'f') {
            const std::string& file = name_of_file[name.substr(0, name.find_first_of("-."))];
            const size_t list_end = page.find("</ol>");
            for (size_t li = page.find("<li\nid=L"); li != std::string::npos;) {
                size_t text = page.find('>', li) + 1;
                uint64_t line = std::stoull(page.substr(li + 8, text - 1 - li - 8));
                size_t next = page.find("<li\nid=L", text);
                size_t end = std::min(next, list_end);
                std::string_view body = std::string_view(page).substr(text, end - text);
                std::string before;  // the line's bytes before the link
                for (size_t at = 0; at < body.size();) {
                    size_t a = body.find("<a ", at);
                    before += unescaped(body.substr(at, a == std::string_view::npos ? a : a - at));
                    if (a == std::string_view::npos)
                        break;
                    std::string href = href_at(body, a);
                    size_t open_end = body.find('>', a) + 1;
                    // A definition (-t) is marked, as -g marks it with "*".
                    const bool definition =
                        body.substr(a, open_end - a).find(" class=d>") != std::string_view::npos;
                    size_t close = body.find("</a>", open_end);
                    std::string shown = unescaped(body.substr(open_end, close - open_end));
                    auto word = word_of.find(href);
                    if (word == word_of.end()) {
                        site.faults.push_back(name + ": " + href + " is no entry");
                    } else {
                        if (shown != word->second)
                            site.faults.push_back(name + ": " + shown + " links to " + word->second);
                        site.in_files.emplace_back(
                            file, line, before.size() + 1, word->second + (definition ? "*" : ""));
                    }
                    before += shown;
                    at = close + 4;
                }
                li = next;
            }
        }
        if (name[0] == 'e') {
            std::string word, file;
            for (size_t p = page.find('<'); p != std::string::npos; p = page.find('<', p + 1)) {
                const size_t section = p, h3 = p, a = p;
                if (page.compare(p, 12, "<section id=") == 0) {
                    std::string id = page.substr(section + 12, page.find('>', section) - section - 12);
                    word = word_of[name + "#" + id];
                } else if (page.compare(p, 4, "<h3>") == 0) {
                    file = unescaped(page.substr(h3 + 4, page.find("</h3>", h3) - h3 - 4));
                } else if (page.compare(p, 9, "<a href=f") == 0) {
                    std::string href = href_at(page, a);
                    std::string key = href.substr(0, href.find_first_of("-."));
                    if (name_of_file[key] != file)
                        site.faults.push_back(name + ": " + href + " is not in " + file);
                    uint64_t line = std::stoull(href.substr(href.find("#L") + 2));
                    size_t text = page.find('>', a) + 1;
                    if (page.substr(text, page.find('<', text) - text) != std::to_string(line))
                        site.faults.push_back(name + ": " + href + " shows another number");
                    const bool definition =
                        page.substr(a, text - a).find(" class=d>") != std::string::npos;
                    site.in_entries.emplace_back(file, line, 0, word + (definition ? "*" : ""));
                }
            }
        }
    }
    std::sort(site.in_files.begin(), site.in_files.end());
    std::sort(site.in_entries.begin(), site.in_entries.end());
    return site;
}

// The places of -g's lines NAME:LINE:COLUMN:WORD (CR LF line ends).
std::vector<Place> editor_places(const std::string& report, bool with_columns)
{
    std::vector<Place> places;
    size_t at = 0;
    while (at < report.size()) {
        size_t end = report.find('\n', at);
        std::string line = report.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t c1 = line.rfind(':'), c2 = line.rfind(':', c1 - 1), c3 = line.rfind(':', c2 - 1);
        places.emplace_back(line.substr(0, c3), std::stoull(line.substr(c3 + 1, c2 - c3 - 1)),
            with_columns ? std::stoull(line.substr(c2 + 1, c1 - c2 - 1)) : 0, line.substr(c1 + 1));
    }
    std::sort(places.begin(), places.end());
    return places;
}

// Checks the site in folder against the -g report of the same arguments.
void expect_site_matches_places(const Scratch& dir, const std::string& folder,
    const std::vector<std::string>& words_and_files)
{
    std::vector<std::string> g_args = {"-v-", "-g", "-otmp.g"};
    g_args.insert(g_args.end(), words_and_files.begin(), words_and_files.end());
    ASSERT_EQ(dir.run(g_args).status, 0);
    const std::string report = dir.read("tmp.g");
    unlink(dir.file("tmp.g").c_str());
    SiteLinks site = read_site(dir.file(folder));
    EXPECT_EQ(site.faults, std::vector<std::string>{});
    const std::vector<Place> places = editor_places(report, true);
    EXPECT_EQ(site.in_files.size(), places.size());
    EXPECT_TRUE(site.in_files == places) << "every place is one link of its file's page";
    const std::vector<Place> lines = editor_places(report, false);
    EXPECT_TRUE(site.in_entries == lines) << "every place is one link of its word's entry";
}

TEST(Site, EveryPlaceIsOneLinkEachWayAndEveryLinkAPlace)
{
    Scratch dir;
    dir.write("src/main.c",
        "#include \"util.h\"\n\nint main(void)\n{\n\treturn helper(1) + helper(2);\n}\n");
    dir.write("src/util.h", "int helper(int x);\n");
    dir.write("src/lib/util.c", "int helper(int x) { return x * 2; }  // helper helper\n");
    dir.write("src/empty.txt", "\n\n");
    dir.write("src/text.txt", "a line with no\r\nend of line, and a last one");
    dir.write("src/sjis.c", "int \x95\x5C\x8E\xA6 = x\x95\x5Cy; /* \x95\x5C */\n");
    dir.write("src/utf8.c", "int \xE8\xA1\xA8\xE7\xA4\xBA = x\xE8\xA1\xA8y;\n");
    dir.write("tags", "helper\tsrc/lib/util.c\t/^int helper(int x)/;\"\tf\n"
                      "helper\tsrc/util.h\t1;\"\tp\n"
                      "main\tsrc/main.c\t3;\"\tf\n");
    const std::vector<std::string> cases[] = {
        {"-a", "--", "src/main.c", "src/util.h", "src/lib/util.c", "src/empty.txt",
            "src/text.txt"},
        {"-r", "helper", "main", "never", "--", "src"},
        {"-q", "-r", "helper", "main", "never", "--", "src"},
        {"-a", "-i", "-r*.c", "--", "src"},
        // Shift_JIS pages, and UTF-8 words.
        {"-eSJIS", "-a", "-r", "--", "src"},
        {"-eUTF-8", "-a", "-r", "--", "src"},
        // Unix text: a carriage return is a byte of its line.
        {"-u", "-a", "-r", "--", "src"},
        // Definitions: marked on both sides, as -g marks them.
        {"-a", "-ttags", "-r*.[ch]", "--", "src"},
        {"-t", "-ttags", "helper", "--", "src/util.h", "src/main.c", "src/lib/util.c"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        std::vector<std::string> site_args = {"-v-", "-ssite"};
        site_args.insert(site_args.end(), args.begin(), args.end());
        const RunResult r = dir.run(site_args);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.out, "");
        expect_site_matches_places(dir, "site", args);
    }
    // With -eSJIS the pages are Shift_JIS, its bytes as they are.
    dir.run({"-v-", "-ssite", "-eSJIS", "-a", "--", "src/sjis.c"});
    EXPECT_NE(dir.read("site/f0.html").find("<meta charset=shift_jis>"), std::string::npos);
    EXPECT_NE(dir.read("site/f0.html").find("<a href=e0.html#0>int</a> \x95\x5C\x8E\xA6 = "),
        std::string::npos);
    // The definitions are there to be compared: marked on the pages and
    // counted in the index.
    dir.run({"-v-", "-ssite", "-a", "-ttags", "-r*.[ch]", "--", "src"});
    EXPECT_NE(dir.read("site/index.html").find("<th>definitions"), std::string::npos);
    EXPECT_NE(dir.read("site/f0.html").find(" class=d>helper</a>"), std::string::npos);
    // -q leaves the word found nowhere out; without it, it has an entry.
    dir.run({"-v-", "-ssite", "-r", "helper", "never", "--", "src"});
    EXPECT_NE(dir.read("site/e0.html").find("<h2>never</h2>"), std::string::npos);
    dir.run({"-v-", "-ssite", "-q", "-r", "helper", "never", "--", "src"});
    EXPECT_EQ(dir.read("site/e0.html").find("<h2>never</h2>"), std::string::npos);
}

// A file of many lines goes over several pages, a word of many places over
// several entry pages and many words over pages of the word list; every
// link still finds its line.
TEST(Site, LargeInputsGoOverPagesThatStayUnderTheirSize)
{
    Scratch dir;
    std::string big;
    for (int i = 0; i < 40000; i++)
        big += "int v" + std::to_string(i) + " = x + x; /* " + std::string(i % 90, '-') + " */\n";
    dir.write("big.c", big);
    dir.write("small.c", "int x;\n");
    const RunResult r = dir.run({"-v-", "-a", "-ssite", "--", "big.c", "small.c"});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> names = names_in(dir.file("site"));
    auto count = [&](char kind) {
        return std::count_if(names.begin(), names.end(), [&](const std::string& n) { return n[0] == kind; });
    };
    EXPECT_GT(count('f'), 3) << "big.c in parts";
    EXPECT_GT(count('e'), 3) << "x and int over pages";
    EXPECT_GT(count('w'), 1) << "the word list in pages";
    EXPECT_TRUE(dir.exists("site/f0-2.html"));
    for (const std::string& name : names)
        EXPECT_LT(file_bytes(dir.file("site/" + name)).size(), size_t{3} << 20) << name;
    expect_site_matches_places(dir, "site", {"-a", "--", "big.c", "small.c"});
}

// The tags a page may hold: the site's own, nothing a name or a text
// brought in.
const std::set<std::string> site_tags = {"!DOCTYPE", "html", "head", "meta", "title", "link",
    "script", "body", "h1", "h2", "h3", "p", "input", "table", "thead", "tbody", "tr", "th",
    "td", "a", "ul", "li", "li\n", "details", "summary", "span", "nav", "b", "ol", "section",
    "pre"};

void expect_only_site_markup(const std::string& name, const std::string& page)
{
    for (size_t p = page.find('<'); p != std::string::npos; p = page.find('<', p + 1)) {
        size_t start = p + 1 + (page[p + 1] == '/');
        size_t end = page.find_first_of(" >", start);
        std::string tag = page.substr(start, end - start);
        if (tag.starts_with("li\n"))
            tag = "li\n";
        EXPECT_TRUE(site_tags.count(tag)) << name << ": <" << tag << " at " << p;
        // What a text brought in shows as text: no tag has a handler or
        // a script's address.
        const std::string inside = page.substr(p, page.find('>', p) - p);
        for (std::string_view bad : {" on", "\non", "javascript:"})
            EXPECT_EQ(inside.find(bad), std::string::npos) << name << ": " << inside;
        if (tag == "script") {
            EXPECT_EQ(page.compare(p, 32, "<script src=k.js defer></script>"), 0) << name;
            p += 24;
        }
    }
}

TEST(Site, HostileNamesAndTextsBreakNoPageAndNoLink)
{
    Scratch dir;
    const std::string hostile_names[] = {"<script>alert(1)<", "\"><img src=x onerror=alert(1)>",
        "javascript:alert(1)", "a#b?c%20d&amp;", "</textarea>", "new\nline", "bad\xFF\xFEutf8",
        "'single'"};
    const std::string hostile_text = "int main() { return 0; } // <script>alert('x')</script>\n"
                                     "char* s = \"\"><img src=x onerror=alert(1)>\";\n"
                                     "/* </textarea></pre></ol><a href=javascript:alert(1)>x</a> */\n"
                                     "\x01\x1B[31m red \x7F \xC3\x28 \xE6\x97\xA5 &amp; &lt;\n";
    std::vector<std::string> args = {"-v-", "-a", "-ssite", "--"};
    for (const std::string& name : hostile_names) {
        dir.write("in/" + name + ".c", hostile_text);
        args.push_back("in/" + name + ".c");
    }
    const RunResult r = dir.run(args);
    ASSERT_EQ(r.status, 0) << r.out;
    for (const std::string& name : names_in(dir.file("site"))) {
        SCOPED_TRACE(name);
        const std::string page = file_bytes(dir.file("site/" + name));
        if (name.ends_with(".html"))
            expect_only_site_markup(name, page);
    }
    // The names are shown as they are, escaped.
    const std::string index = dir.read("site/index.html");
    EXPECT_NE(index.find("&lt;script&gt;alert(1)&lt;.c"), std::string::npos);
    EXPECT_NE(index.find("new&#x240A;line.c"), std::string::npos);
    EXPECT_NE(index.find("bad\xEF\xBF\xBD\xEF\xBF\xBDutf8.c"), std::string::npos);
    const std::string page = dir.read("site/f0.html");
    EXPECT_NE(page.find("&#x2401;&#x241B;[31m"), std::string::npos);
    EXPECT_NE(page.find("\xEF\xBF\xBD(") , std::string::npos) << "no UTF-8: U+FFFD";
    EXPECT_NE(page.find("\xE6\x97\xA5"), std::string::npos) << "UTF-8 as it is";
    EXPECT_NE(page.find("&amp;<a href="), std::string::npos) << "&amp; as text";
    std::vector<std::string> g_args(args.begin() + 3, args.end());
    g_args.insert(g_args.begin(), "-a");
    SiteLinks site = read_site(dir.file("site"));
    EXPECT_EQ(site.faults, std::vector<std::string>{});
    EXPECT_FALSE(site.in_files.empty());
}

// What stands at the site's name: nothing, a previous site (replaced
// whole), or anything else (refused before the scan, left as it was).
TEST(Site, OnlyASiteOfItsOwnIsReplaced)
{
    const std::string refused = dos("site は kovra のサイトのフォルダではないので置き換えません\n");
    {
        Scratch dir;
        dir.write("a.c", "int a;\n");
        ASSERT_EQ(dir.run({"-v-", "-a", "-ssite", "--", "a.c"}).status, 0);
        // A page the new site has no use for goes with the old one.
        dir.write("site/e7.html", "old");
        dir.write("a.c", "int b;\n");
        const std::vector<std::string> names = names_in(dir.path());
        ASSERT_EQ(dir.run({"-v-", "-a", "-ssite/", "--", "a.c"}).status, 0);
        EXPECT_FALSE(dir.exists("site/e7.html"));
        EXPECT_NE(dir.read("site/f0.html").find(">b</a>"), std::string::npos);
        EXPECT_EQ(names_in(dir.path()), names);
    }
    struct Stranger {
        std::string what;
        std::function<void(const Scratch&)> make;
    };
    const Stranger strangers[] = {
        {"a file", [](const Scratch& d) { d.write("site", "mine\n"); }},
        {"an empty folder", [](const Scratch& d) { mkdir(d.file("site").c_str(), 0777); }},
        {"a folder of the user's", [](const Scratch& d) { d.write("site/notes.txt", "mine\n"); }},
        {"a site with a file of the user's",
            [](const Scratch& d) {
                d.write("site/.kovra-site", "kovra site\n");
                d.write("site/index.html", "old\n");
                d.write("site/notes.txt", "mine\n");
            }},
        {"pages without the mark", [](const Scratch& d) { d.write("site/index.html", "mine\n"); }},
        {"a link to a site",
            [](const Scratch& d) {
                d.write("real/.kovra-site", "kovra site\n");
                d.write("real/index.html", "old\n");
                if (symlink("real", d.file("site").c_str()) != 0) {
                }
            }},
        {"a dangling link", [](const Scratch& d) {
             if (symlink("nowhere", d.file("site").c_str()) != 0) {
             }
         }},
    };
    for (const Stranger& s : strangers) {
        SCOPED_TRACE(s.what);
        Scratch dir;
        dir.write("a.c", "int a;\n");
        s.make(dir);
        std::vector<std::string> before_names = names_in(dir.path());
        const RunResult r = dir.run({"-a", "-ssite", "--", "a.c"});
        EXPECT_EQ(r.status, 1);
        EXPECT_BYTES(r.out, refused) << "refused before the scan: no progress line";
        EXPECT_EQ(names_in(dir.path()), before_names);
        struct stat st;
        if (lstat(dir.file("site").c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
            !S_ISLNK(st.st_mode)) {
            std::vector<std::string> inside = names_in(dir.file("site"));
            EXPECT_EQ(std::count(inside.begin(), inside.end(), "f0.html"), 0);
        }
    }
    // A page of the old site that is an input of the run would go with it.
    {
        Scratch dir;
        dir.write("a.c", "int a;\n");
        ASSERT_EQ(dir.run({"-v-", "-a", "-ssite", "--", "a.c"}).status, 0);
        const std::string page = dir.read("site/f0.html");
        const RunResult r = dir.run({"-a", "-ssite", "--", "a.c", "site/f0.html"});
        EXPECT_EQ(r.status, 1);
        EXPECT_BYTES(r.out, dos("出力ファイル site/f0.html は入力ファイルです\n"));
        EXPECT_EQ(dir.read("site/f0.html"), page);
    }
    // A site in a folder that is not there cannot be made.
    {
        Scratch dir;
        dir.write("a.c", "int a;\n");
        const RunResult r = dir.run({"-a", "-snowhere/site", "--", "a.c"});
        EXPECT_EQ(r.status, 1);
        EXPECT_BYTES(r.out, dos("ファイル nowhere/site をオープンできません\n"));
        EXPECT_FALSE(dir.exists("nowhere"));
    }
    // With -u, as a failed call's message.
    Scratch dir;
    dir.write("a.c", "int a;\n");
    dir.write("site", "mine\n");
    const RunResult r = dir.run({"-u", "-a", "-ssite", "--", "a.c"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "kovra: site is no folder of a kovra site: not replaced\n");
    EXPECT_EQ(dir.read("site"), "mine\n");
}

// A page past the file-size limit ends the run with the write error for
// its name; the previous site stays, and nothing of the run's is left.
TEST(Site, APagePastTheFileSizeLimitLeavesThePreviousSite)
{
    for (const char* threads : {"KOVRA_THREADS=1", "KOVRA_THREADS=4"}) {
        SCOPED_TRACE(threads);
        Scratch dir;
        dir.write("a.c", "int a;\n");
        std::string big;
        for (int i = 0; i < 2000; i++)
            big += "int v" + std::to_string(i) + ";\n";
        dir.write("big.c", big);
        ASSERT_EQ(dir.run({"-v-", "-a", "-ssite", "--", "a.c"}).status, 0);
        const std::string old_page = dir.read("site/f0.html");
        const std::vector<std::string> names = names_in(dir.path());
        RunSetup setup;
        setup.environment = {threads};
        setup.file_size = 20000;
        const RunResult r = dir.run({"-v-", "-a", "-ssite", "--", "a.c", "big.c"}, setup);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(dos(" : ライトエラーが起きました。\n")), std::string::npos) << shown(r.out);
        EXPECT_EQ(r.out.find("site/"), 0u) << shown(r.out);
        EXPECT_EQ(dir.read("site/f0.html"), old_page);
        EXPECT_EQ(names_in(dir.path()), names);
    }
}

// Out of memory at any allocation: the previous site stays whole, or the
// new one is whole; no folder of the run's is left beside it.
TEST(Site, ARunThatFailsOnTheWayLeavesThePreviousSite)
{
#if defined(KOVRA_SANITIZED)
    GTEST_SKIP() << "the preloaded allocator does not meet the sanitizers'";
#else
    for (const char* threads : {"KOVRA_THREADS=1", "KOVRA_THREADS=4"}) {
        SCOPED_TRACE(threads);
        Scratch dir;
        dir.write("a.c", "int main(void) { return helper(); }\n");
        dir.write("b.c", "int helper(void) { return 1; }\n");
        const std::vector<std::string> args = {"-v-", "-a", "-ssite", "--", "a.c", "b.c"};
        RunSetup plain;
        plain.environment = {threads};
        ASSERT_EQ(dir.run({"-v-", "-a", "-ssite", "--", "a.c"}, plain).status, 0);
        const std::string old_page = dir.read("site/f0.html");
        auto site_bytes = [&] {
            std::string all;
            for (const std::string& n : names_in(dir.file("site")))
                all += n + "\n" + dir.read("site/" + n);
            return all;
        };
        const std::string previous = site_bytes();
        ASSERT_EQ(dir.run(args, plain).status, 0);
        const std::string whole = site_bytes();
        ASSERT_NE(whole, previous);
        const std::vector<std::string> names = names_in(dir.path());
        int failures = 0;
        for (int k = 1, in_a_row = 0; in_a_row < 40; k++) {
            ASSERT_LT(k, 20000);
            SCOPED_TRACE("allocation " + std::to_string(k) + " fails");
            // The previous site again.
            ASSERT_EQ(dir.run({"-v-", "-a", "-ssite", "--", "a.c"}, plain).status, 0);
            RunSetup setup;
            setup.environment = {
                threads, "LD_PRELOAD=" KOVRA_FAIL_ALLOC, "FAIL_ALLOC_AT=" + std::to_string(k)};
            const RunResult r = dir.run(args, setup);
            in_a_row = r.status == 0 ? in_a_row + 1 : 0;
            const std::string now = site_bytes();
            if (r.status == 0) {
                EXPECT_EQ(now, whole);
            } else {
                failures++;
                EXPECT_EQ(r.status, 1);
                EXPECT_EQ(now, previous);
            }
            EXPECT_EQ(names_in(dir.path()), names);
        }
        EXPECT_GT(failures, 5);
    }
#endif
}

}  // namespace
