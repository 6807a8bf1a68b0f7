// libFuzzer target: the input is a tags file.  Every line is cut by
// parse_tag_line and checked against what the format says (a tag's name
// and file are its first two tab-separated fields, neither empty, and a
// tag's pattern stands in the line); a pattern that is read is held by its
// key as by its text (key_matches against pattern_matches) on every line
// of the input; and the whole text goes through the reader, which must
// take it without a crash.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "index/word_index.h"
#include "index/word_table.h"
#include "tags/tag_line.h"
#include "tags/tag_pattern.h"
#include "tags/tags_reader.h"
#include "words/word_rules.h"

namespace {

std::vector<std::string_view> lines_of(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t newline = text.find('\n');
        lines.push_back(text.substr(0, newline));
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    }
    return lines;
}

void check(bool ok)
{
    if (!ok)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string_view> lines = lines_of(text);
    for (std::string_view line : lines) {
        const TagLine t = parse_tag_line(line);
        if (t.kind != TagLine::tag)
            continue;
        // NAME<Tab>FILE<Tab>, as the line begins.
        std::string_view head = line;
        check(!t.name.empty() && !t.file.empty());
        check(head.starts_with(std::string(t.name) + "\t" + std::string(t.file) + "\t"));
        check(t.name.find('\t') == std::string_view::npos);
        check(t.file.find('\t') == std::string_view::npos);
        check(t.line != 0 || t.has_pattern);
        if (!t.has_pattern)
            continue;
        check(line.find(t.pattern.bytes) != std::string_view::npos);
        const std::optional<TagPattern> p = read_tag_pattern(t.pattern);
        if (!p)
            continue;
        const PatternKey key = pattern_key(*p);
        for (std::string_view other : lines)
            check(key_matches(key, other) == pattern_matches(*p, other));
    }
    // The reader (its messages go to standard output, which a run of the
    // fuzzer may close with -close_fd_mask=1).
    WordRules rules;
    WordIndex index;
    InputNames inputs;
    inputs.add("a.c", 0);
    TagsReader reader(inputs, 1, rules);
    reader.read_text("tags", text);
    TagSet set = reader.take();
    for (std::string_view name : set.names)
        index.add_search_word(name.data());
    const WordTable& table = index.build_table(rules);
    Definitions definitions = resolve_tags(set, &table);
    check(definitions.size() == 1);
    return 0;
}
