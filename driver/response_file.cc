#include "driver/driver.h"
#include "platform/fatal.h"
#include "platform/format.h"
#include "platform/messages.h"
#include "platform/textio.h"
#include "scan/words.h"

std::vector<std::string> response_names(const char* line, size_t size)
{
    std::vector<std::string> names;
    const char* end = line + size;
    const char* p = line;
    for (;;) {
        p = skip_blanks(p, end);
        if (p == end || *p == '\0' || *p == ';')
            return names;
        const char* start = p;
        while (p<end&& static_cast<unsigned char>(*p)> 0x20)
            p++;
        names.emplace_back(start, p);
    }
}

void read_response_file(const char* name)
{
    TextReader in(must_fopen(name, "r"));
    unsigned long lines = 0;
    TextLine line;
    TextReader::Result result;
    while ((result = in.next_line(line)) == TextReader::LINE) {
        lines++;
        for (const std::string& each : response_names(line.data, line.size))
            dispatch_name(each.c_str());
    }
    if (result == TextReader::ERROR) {
        message(msg_response_read_error, {name, lines});
        fatal_exit(1);
    }
}
