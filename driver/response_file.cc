#include "driver/response_file.h"

#include <string>

#include "platform/descriptors.h"
#include "platform/fatal.h"
#include "platform/format.h"
#include "platform/messages.h"
#include "platform/textio.h"

void read_response_file(const char* name, const std::function<void(const char* name)>& take_name)
{
    TextReader in(must_fopen(name, "r"));
    // Names are handed on NUL-terminated, one at a time, in this buffer;
    // whatever keeps a name makes its own copy.
    std::string token;
    unsigned long lines = 0;
    TextLine line;
    TextReader::Result result;
    while ((result = in.next_line(line)) == TextReader::LINE) {
        lines++;
        for_each_response_name(line.data, line.size, [&](std::string_view each) {
            token.assign(each);
            take_name(token.c_str());
        });
    }
    if (result == TextReader::ERROR) {
        message(msg_response_read_error, {name, lines});
        fatal_exit(1);
    }
}
