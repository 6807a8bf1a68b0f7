#include "scan/file_turn.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "files/descriptors.h"
#include "text/format.h"
#include "text/messages.h"

FirstBlock look_at_first_block(int fd)
{
    char block[first_block_size];
    size_t have = 0;
    while (have < sizeof block) {
        ssize_t got = pread(fd, block + have, sizeof block - have, static_cast<off_t>(have));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return FirstBlock::unreadable;
        if (got == 0)
            break;
        have += got;
    }
    return memchr(block, '\0', have) != nullptr ? FirstBlock::binary : FirstBlock::text;
}

AheadStart start_ahead(const FileEntry* f, int fd)
{
    if (f->source == FileSource::named)
        return AheadStart::scan;
    FirstBlock first =
        f->source == FileSource::walked ? look_at_first_block(fd) : FirstBlock::unreadable;
    if (first == FirstBlock::text)
        return AheadStart::scan;
    close(fd);
    return first == FirstBlock::binary ? AheadStart::binary : AheadStart::at_turn;
}

namespace {

// A walked file that is not scanned for a failure (a call that failed
// with errno error): its message, and the run goes on.
FileOutcome pass_over_failed(
    const FileEntry* f, int error, const Message& format, std::initializer_list<FmtArg> args)
{
    message_failed_call(f->name, error, format, args);
    return {.skipped = true, .failed = true};
}

// Scans an open file into the lists; a read that fails is reported and
// the run goes on, with what was read before it kept in the report.
FileOutcome scan_going_on(FileScanner& scanner, FileEntry* f, int fd)
{
    TextReader::Result result = scan_and_record(scanner, fd, f->index);
    f->bytes_read = scanner.bytes_read();
    if (result == TextReader::ERROR) {
        message_failed_call(
            f->name, scanner.read_error(), msg_read_error, {f->name, scanner.lines()});
        return {.failed = true};
    }
    return {};
}

// Opening without waiting keeps a FIFO that took a walked file's place
// from blocking the run: its first read fails instead.
FileOutcome scan_walked_file(FileScanner& scanner, FileEntry* f, const BeforeFile& before_file)
{
    if (f->source == FileSource::walk_failure)
        return pass_over_failed(f, f->walk_error, msg_cannot_open, {f->name});
    int fd = open_to_read_without_waiting(f->name);
    if (fd < 0)
        return pass_over_failed(f, errno, msg_cannot_open, {f->name});
    FirstBlock first = look_at_first_block(fd);
    if (first != FirstBlock::text) {
        int error = errno;
        close(fd);
        if (first == FirstBlock::binary)
            return passed_over_binary;
        return pass_over_failed(f, error, msg_read_error, {f->name, uint64_t{0}});
    }
    before_file(f);
    return scan_going_on(scanner, f, fd);
}

// A named file read whatever it holds, but whose failure is reported
// and the run goes on.
FileOutcome scan_named_file_going_on(
    FileScanner& scanner, FileEntry* f, const BeforeFile& before_file)
{
    before_file(f);
    int fd = open_to_read(f->name);
    if (fd < 0)
        return pass_over_failed(f, errno, msg_cannot_open, {f->name});
    return scan_going_on(scanner, f, fd);
}

}  // namespace

FileOutcome scan_at_turn(FileScanner& scanner, FileEntry* f, const BeforeFile& before_file)
{
    if (f->source != FileSource::named)
        return scan_walked_file(scanner, f, before_file);
    if (f->failure_goes_on)
        return scan_named_file_going_on(scanner, f, before_file);
    before_file(f);
    scan_file(scanner, f->name, f->index);
    f->bytes_read = scanner.bytes_read();
    return {};
}
