#include "driver/config_file.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "driver/name_grammar.h"
#include "driver/options.h"
#include "driver/response_file.h"
#include "base/failure.h"
#include "files/descriptors.h"
#include "text/fatal.h"
#include "text/format.h"
#include "text/messages.h"
#include "text/std_out.h"

namespace {

const char* nonempty(const char* value)
{
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// A default place holds no file when nothing, or no folder on the way to
// it, is there; anything else there must be a regular file that reads.
bool nothing_at(const std::string& path)
{
    struct stat st;
    // Other errors, such as EACCES, return false, so an unreadable file is not passed over as
    // missing.
    return stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

[[noreturn]] void refuse_kind(const char* path, mode_t mode)
{
    const Message& kind = S_ISDIR(mode) ? name_kind_folder
        : S_ISFIFO(mode)                ? name_kind_fifo
        : S_ISSOCK(mode)                ? name_kind_socket
                                        : name_kind_device;
    message(msg_config_not_regular, {path, text_bytes(kind)});
    fatal_exit(failure_status());
}

// The config file at path, open; anything but a regular file there is
// refused by what it is before it is opened (a FIFO would hold the open,
// a device such as /dev/zero would never end), and once more when open,
// should another have taken the name's place in between.  A file that
// cannot be opened ends the run as any input does.
int open_config_file(const char* path)
{
    struct stat st;
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode))
        refuse_kind(path, st.st_mode);
    const int fd = open_to_read_without_waiting(path);
    if (fd < 0)
        cannot_open(path);
    if (fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        close(fd);
        refuse_kind(path, st.st_mode);
    }
    return fd;
}

}  // namespace

std::optional<ConfigPlace> config_place()
{
    if (const char* named = getenv("KOVRA_CONFIG")) {
        if (*named == '\0')
            return std::nullopt;
        return ConfigPlace{named, true};
    }
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory
    // rules say: it would name a folder under wherever the run starts.
    const char* xdg = nonempty(getenv("XDG_CONFIG_HOME"));
    if (xdg != nullptr && xdg[0] == '/')
        return ConfigPlace{std::string(xdg) + "/kovra/config"};
    if (const char* home = nonempty(getenv("HOME")))
        return ConfigPlace{std::string(home) + "/.config/kovra/config"};
    return std::nullopt;
}

ConfigRead read_config_file()
{
    const std::optional<ConfigPlace> place = config_place();
    if (!place)
        return {ConfigLookup::off, "", std::nullopt};
    const char* path = place->path.c_str();
    if (!place->named && nothing_at(place->path))
        return {ConfigLookup::missing, place->path, std::nullopt};
    ConfigFile config{place->path, {}};
    read_response_lines(path, open_config_file(path), [&](const char* name, unsigned long line) {
        config.names.push_back({name, line});
    });
    return {ConfigLookup::read, place->path, std::move(config)};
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
