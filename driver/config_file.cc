#include "driver/config_file.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

#include "driver/name_grammar.h"
#include "driver/options.h"
#include "driver/response_file.h"

namespace {

const char* nonempty(const char* value)
{
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// A default place holds no file when nothing, or no folder on the way to
// it, is there; anything else there is opened and must read.
bool nothing_at(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

}  // namespace

std::optional<ConfigPlace> config_place()
{
    if (const char* named = getenv("KOVRA_CONFIG")) {
        if (*named == '\0')
            return std::nullopt;
        return ConfigPlace{named, true};
    }
    if (const char* xdg = nonempty(getenv("XDG_CONFIG_HOME")))
        return ConfigPlace{std::string(xdg) + "/kovra/config"};
    if (const char* home = nonempty(getenv("HOME")))
        return ConfigPlace{std::string(home) + "/.config/kovra/config"};
    return std::nullopt;
}

std::optional<ConfigFile> read_config_file()
{
    const std::optional<ConfigPlace> place = config_place();
    if (!place) {
        note_config_lookup(ConfigLookup::off, "");
        return std::nullopt;
    }
    if (!place->named && nothing_at(place->path)) {
        note_config_lookup(ConfigLookup::missing, place->path);
        return std::nullopt;
    }
    note_config_lookup(ConfigLookup::read, place->path);
    ConfigFile config{place->path, {}};
    read_response_lines(place->path.c_str(), [&](const char* name, unsigned long line) {
        config.names.push_back({name, line});
    });
    return config;
}

bool holds_unix_conventions(const ConfigFile& config)
{
    for (const ConfigFile::Name& name : config.names) {
        if (kind_of_name(name.text.c_str(), false, NameSource::response_file) == NameKind::option &&
            is_unix_conventions_option(name.text.c_str()))
            return true;
    }
    return false;
}
