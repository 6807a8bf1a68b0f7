/*
 * Picks which of a message's three texts is written, and defines the texts and the report formats.
 * One process-wide form is shared: text_bytes loads it on each call, so a change affects later
 * calls but not pointers already returned. read_message_setting has to run before
 * follow_the_locale, which leaves the form alone once the environment has named one.
 */
#include "text/messages.h"

#include <atomic>
#include <cstdlib>
#include <string>

namespace {

// The message form of the process: set by the main thread while it reads
// the environment and the command line; read by any.
struct MessageSetting {
    std::atomic<MessageForm> form{MessageForm::shift_jis};
    bool named_by_environment = false;  // KOVRA_MESSAGES: the locale is not followed
} setting;

// The value in lower case, without hyphens and underscores.
std::string folded(std::string_view value)
{
    std::string key;
    for (char c : value) {
        if (c == '-' || c == '_')
            continue;
        // Folds ASCII letters by hand, so the C locale has no say: "Utf_8" becomes "utf8".
        key += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return key;
}

// A locale name of the language "ja": "ja", or "ja" before "_", "." or "@".
bool is_japanese_locale(std::string_view name)
{
    // The size test comes first, so name[2] is read just for names of three characters or more.
    // "ja_JP.UTF-8" passes, "jam" does not.
    return name.starts_with("ja") &&
        (name.size() == 2 || name[2] == '_' || name[2] == '.' || name[2] == '@');
}

}  // namespace

const char* text_bytes(const Message& message)
{
    // Relaxed order is enough, since the form publishes no other data.
    switch (setting.form.load(std::memory_order_relaxed)) {
    case MessageForm::utf8:
        return message.utf8;
    case MessageForm::english:
        return message.english;
    case MessageForm::shift_jis:
        break;
    }
    return message.shift_jis;
}

void set_message_form(MessageForm chosen)
{
    setting.form.store(chosen, std::memory_order_relaxed);
}

std::optional<MessageForm> message_form_named(std::string_view value)
{
    const std::string key = folded(value);
    if (key == "shiftjis" || key == "sjis")
        return MessageForm::shift_jis;
    if (key == "utf8")
        return MessageForm::utf8;
    if (key == "english" || key == "en")
        return MessageForm::english;
    return std::nullopt;
}

MessageForm message_form_of_locale()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv(variable);
        // The first non-empty variable decides alone: LC_ALL=C gives English even when LANG=ja_JP.
        if (value != nullptr && *value != '\0')
            return is_japanese_locale(value) ? MessageForm::utf8 : MessageForm::english;
    }
    return MessageForm::english;
}

bool read_message_setting()
{
    const char* value = getenv("KOVRA_MESSAGES");
    if (value == nullptr || *value == '\0')
        return true;
    std::optional<MessageForm> named = message_form_named(value);
    // Returns before anything is stored, so follow_the_locale may still choose the form.
    if (!named)
        return false;
    set_message_form(*named);
    setting.named_by_environment = true;
    return true;
}

void follow_the_locale()
{
    if (!setting.named_by_environment)
        set_message_form(message_form_of_locale());
}

// The header expands the same list into declarations, so an entry added there is declared and
// defined together.
#define KOVRA_MESSAGE(name, shift_jis, utf8, english)                                              \
    extern const Message name = {shift_jis, utf8, english};
#include "text/message_list.h"
#undef KOVRA_MESSAGE

extern const char fmt_progress[] = "[%s]\n";
extern const char fmt_word[] = "; %s\n";
// "%-*s" takes an int width before the string: width 8 pads "a.c" with five spaces. "%6ld" needs a
// long.
extern const char fmt_grouped_ref[] = "\t%-*s\t%6ld\n";
extern const char fmt_grouped_ref_line[] = "\t%-*s\t%6ld : %s\n";
extern const char fmt_pair[] = "%-*s : %s\n";
extern const char fmt_flat_ref[] = "%-*s\t%6ld : %s\n";
extern const char fmt_flat_ref_line[] = "%-*s\t%6ld [%s] : %s\n";
extern const char fmt_editor_ref[] = "%s:%ld:%ld:%s\n";
extern const char fmt_editor_ref_line[] = "%s:%ld:%ld:%s:%s\n";
extern const char fmt_line[] = "%s\n";
extern const char fmt_count[] = "%s\t%ld\t%ld\n";
extern const char fmt_count_definitions[] = "%s\t%ld\t%ld\t%ld\n";
extern const char fmt_file_word[] = "\t%s\n";
extern const char fmt_file_word_defined[] = "\t%s*\n";
extern const char fmt_version[] = "kovra %s\n";
