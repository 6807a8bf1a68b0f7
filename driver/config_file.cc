#include "driver/config_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "driver/response_file.h"
#include "text/fatal.h"
#include "text/format.h"
#include "text/messages.h"

namespace {

const char* nonempty(const char* value)
{
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// Only a name that parse_option takes; "--" switches to file names.
bool is_option(const char* name)
{
    return name[0] == '-' && strcmp(name, "--") != 0;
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

std::optional<std::string> read_config_file(const std::function<void(const char*)>& take_option,
    const std::function<void(ConfigLookup lookup, const std::string& path)>& looked_up)
{
    const std::optional<ConfigPlace> place = config_place();
    if (!place) {
        looked_up(ConfigLookup::off, "");
        return std::nullopt;
    }
    const char* path = place->path.c_str();
    if (!place->named && nothing_at(place->path)) {
        looked_up(ConfigLookup::missing, place->path);
        return std::nullopt;
    }
    looked_up(ConfigLookup::read, place->path);
    read_response_lines(path, [&](const char* name, unsigned long line) {
        if (!is_option(name)) {
            message(msg_config_not_option, {path, line, name});
            fatal_exit(failure_status());
        }
        take_option(name);
    });
    return place->path;
}
