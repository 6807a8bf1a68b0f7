/*
 * Checks how a file is sorted by its first block and who owns its descriptor afterwards. Tables of
 * contents and expected answers run through look_at_first_block and start_ahead on real
 * descriptors, so the system's own read errors and closes are what is tested. Each case opens its
 * own descriptor and leaves none open.
 */
#include "scan/file_turn.h"

#include <fcntl.h>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "text/capture_for_tests.h"

using namespace std::string_literals;

namespace {

TEST(FirstBlock, ANulAmongTheFirst4096BytesMakesAFileBinary)
{
    // The fourth case has its NUL at index 4095, the last byte of the block; the fifth has it at
    // 4096, just past it.
    const std::vector<std::pair<std::string, FirstBlock>> cases = {
        {"", FirstBlock::text},
        {"int main;\n", FirstBlock::text},
        {"\0"s, FirstBlock::binary},
        {std::string(4095, 'x') + "\0"s, FirstBlock::binary},
        {std::string(4096, 'x') + "\0"s, FirstBlock::text},
        // The bytes as they are: a Ctrl-Z or CR before it changes nothing.
        {"x\x1A\0"s, FirstBlock::binary},
        {std::string(4000, '\r') + "\0"s, FirstBlock::binary},
    };
    for (const auto& [bytes, kind] : cases) {
        int fd = file_holding(bytes);
        // Past the end of the shorter cases, which lseek allows; a read from here would miss their
        // NUL.
        ASSERT_GE(lseek(fd, 3, SEEK_SET), 0);
        EXPECT_EQ(look_at_first_block(fd), kind) << bytes.size() << " bytes";
        // The scan that follows reads from where the offset was.
        EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 3);
        close(fd);
    }
}

TEST(FirstBlock, WhatCannotBeReadByOffsetIsUnreadable)
{
    // A directory opens for reading, but pread on it fails.
    int fd = open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(look_at_first_block(fd), FirstBlock::unreadable);
    close(fd);
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    // Bytes are waiting, so the failure comes from the pipe having no offsets, not from its being
    // empty.
    ASSERT_EQ(write(pipe_fds[1], "text", 4), 4);
    EXPECT_EQ(look_at_first_block(pipe_fds[0]), FirstBlock::unreadable);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
}

// Holds only while no other descriptor was opened since, as a closed number is reused.
bool is_open(int fd)
{
    return fcntl(fd, F_GETFD) != -1;
}

TEST(StartAhead, NamedFilesAreScannedWhateverTheyHold)
{
    char name[] = "named";
    const std::vector<std::tuple<FileSource, std::string, AheadStart>> cases = {
        {FileSource::named, "\0"s, AheadStart::scan},
        {FileSource::walked, "text\n", AheadStart::scan},
        {FileSource::walked, "bin\0"s, AheadStart::binary},
        // A walk failure is the merging thread's to report.
        {FileSource::walk_failure, "text\n", AheadStart::at_turn},
    };
    for (const auto& [source, bytes, start] : cases) {
        FileEntry f{.name = name, .name_len = 5, .source = source};
        int fd = file_holding(bytes);
        EXPECT_EQ(start_ahead(&f, fd), start);
        EXPECT_EQ(is_open(fd), start == AheadStart::scan);
        if (is_open(fd))
            close(fd);
    }
}

}  // namespace
