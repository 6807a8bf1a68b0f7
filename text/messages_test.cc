/*
 * Tests the message list, the names of the forms and the choice by locale. The list that defines
 * the messages is expanded here into a table of names and references, so a new entry is tested
 * without a change in this code. Two tests walk that table, two run through tables of cases, and
 * the last sets the process-wide form and reads a message back in each.
 */
#include "text/messages.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/shift_jis_for_tests.h"

namespace {

// The reference binds to the global object, so the tests look at the very texts that text_bytes
// returns.
struct NamedText {
    const char* name;
    const Message& message;
};

const std::vector<NamedText>& every_text()
{
    static const std::vector<NamedText> texts = {
#define KOVRA_MESSAGE(name, shift_jis, utf8, english) {#name, name},
#include "text/message_list.h"
#undef KOVRA_MESSAGE
    };
    return texts;
}

// The conversions of a format, in order: what its arguments must fit.
std::string conversions(const std::string& format)
{
    // Flags and widths are kept, so forms that differ only in these count as different:
    // "%-*s\t%6ld\n" gives "%-*s %6ld ".
    std::string seen;
    for (size_t at = format.find('%'); at != std::string::npos; at = format.find('%', at)) {
        size_t end = format.find_first_of("sd%", at + 1);
        seen += format.substr(at, end + 1 - at) + " ";
        // Going on behind the end keeps the second sign of "%%" from starting a conversion of its
        // own.
        at = end + 1;
    }
    return seen;
}

TEST(Messages, BothJapaneseFormsOfEveryTextSayTheSame)
{
    for (const NamedText& t : every_text()) {
        SCOPED_TRACE(t.name);
        // The left side is a std::string, so this compares contents, not pointers. A text that
        // cannot be converted throws, which fails the test.
        EXPECT_EQ(to_shift_jis(t.message.utf8), t.message.shift_jis);
    }
}

TEST(Messages, EveryFormTakesTheSameArguments)
{
    for (const NamedText& t : every_text()) {
        SCOPED_TRACE(t.name);
        const std::string english = t.message.english;
        // The Shift_JIS form is not scanned, as the test above ties it to the UTF-8 one.
        EXPECT_EQ(conversions(english), conversions(t.message.utf8));
        EXPECT_EQ(english.ends_with('\n'), std::string(t.message.utf8).ends_with('\n'));
        // Unsigned, because where char is signed a byte from 0x80 up would be negative and pass
        // the comparison.
        for (unsigned char c : english)
            EXPECT_TRUE(c < 0x80) << "a byte outside ASCII in the English text";
    }
}

TEST(Messages, TheNamesOfTheForms)
{
    const struct {
        const char* value;
        std::optional<MessageForm> form;
    } cases[] = {
        {"UTF-8", MessageForm::utf8},
        {"utf-8", MessageForm::utf8},
        {"UTF8", MessageForm::utf8},
        {"utf_8", MessageForm::utf8},
        {"Shift_JIS", MessageForm::shift_jis},
        {"shift-jis", MessageForm::shift_jis},
        {"SJIS", MessageForm::shift_jis},
        {"English", MessageForm::english},
        {"EN", MessageForm::english},
        {"UTF-8 ", std::nullopt},
        {"UTF-16", std::nullopt},
        {"ja", std::nullopt},
        {"eng", std::nullopt},
        {"-", std::nullopt},
    };
    // The refused values show that the whole folded key must match: "eng" is no abbreviation, a
    // trailing space counts, and "-" folds to an empty key.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(message_form_named(c.value), c.form);
    }
}

TEST(Messages, TheLocaleChoosesAsGnuProgramsDo)
{
    // A null pointer stands for an unset variable and "" for one set to nothing; both must let the
    // next variable decide.
    const struct {
        const char* lc_all;
        const char* lc_messages;
        const char* lang;
        MessageForm form;
    } cases[] = {
        {nullptr, nullptr, nullptr, MessageForm::english},
        {nullptr, nullptr, "ja_JP.UTF-8", MessageForm::utf8},
        {nullptr, nullptr, "ja", MessageForm::utf8},
        {nullptr, nullptr, "ja_JP.eucJP@x", MessageForm::utf8},
        {nullptr, nullptr, "jaxx", MessageForm::english},
        {nullptr, nullptr, "C", MessageForm::english},
        {nullptr, nullptr, "POSIX", MessageForm::english},
        {nullptr, nullptr, "de_DE.UTF-8", MessageForm::english},
        {nullptr, "ja_JP.UTF-8", "C", MessageForm::utf8},
        {"C", "ja_JP.UTF-8", "ja_JP.UTF-8", MessageForm::english},
        {"", "", "ja_JP.UTF-8", MessageForm::utf8},
        {"ja_JP.UTF-8", "C", "C", MessageForm::utf8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lc_all ? c.lc_all : "-") + " " +
            (c.lc_messages ? c.lc_messages : "-") + " " + (c.lang ? c.lang : "-"));
        const std::pair<const char*, const char*> settings[] = {
            {"LC_ALL", c.lc_all}, {"LC_MESSAGES", c.lc_messages}, {"LANG", c.lang}};
        // Each case sets or unsets all three variables, so neither the caller's environment nor
        // the case before can affect the result.
        for (const auto& [variable, value] : settings) {
            if (value == nullptr)
                unsetenv(variable);
            else
                setenv(variable, value, 1);
        }
        EXPECT_EQ(message_form_of_locale(), c.form);
    }
}

TEST(Messages, TextBytesGivesTheFormSet)
{
    set_message_form(MessageForm::english);
    // Compared with a literal, which also proves that the list's English text lands in the english
    // field; the checks below compare with the fields themselves.
    EXPECT_STREQ(text_bytes(msg_no_file), "Please name a file\n");
    set_message_form(MessageForm::utf8);
    EXPECT_STREQ(text_bytes(msg_no_file), msg_no_file.utf8);
    // Coming last, this also leaves the process in the form it started with.
    set_message_form(MessageForm::shift_jis);
    EXPECT_STREQ(text_bytes(msg_no_file), msg_no_file.shift_jis);
}

}  // namespace
