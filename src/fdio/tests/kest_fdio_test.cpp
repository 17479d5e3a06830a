/*
 * Tests the descriptor helpers on real files. A 100000-byte pattern goes into an unlinked
 * temporary file, is copied to a second one and read back. /dev/full and /dev/zero supply a write
 * that fails and a descriptor that cannot be read.
 */
#include "kest_fdio.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace {

std::string read_all(int fd)
{
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    return out;
}

} // namespace

// A copy larger than one block and than a pipe's buffer arrives whole.
TEST(KestFdio, CopiesEveryByteAcrossBlocks)
{
    char name[] = "/tmp/kest_fdio_XXXXXX";
    int src = mkstemp(name);
    ASSERT_GE(src, 0);
    // Unlinked at once, so the file disappears as soon as it is closed, even when an assertion
    // ends the test early.
    unlink(name);
    std::string data;
    for (int i = 0; i < 100000; ++i)
        data.push_back(static_cast<char>(i * 31 + i / 7));
    ASSERT_EQ(kest_write_all(src, data.data(), data.size()), 1);
    // Rewound because the write left the offset at the end of the data.
    lseek(src, 0, SEEK_SET);

    char dname[] = "/tmp/kest_fdio_XXXXXX";
    int dst = mkstemp(dname);
    ASSERT_GE(dst, 0);
    unlink(dname);
    EXPECT_EQ(kest_copy_fd(src, dst), 1);
    lseek(dst, 0, SEEK_SET);
    EXPECT_EQ(read_all(dst), data);
    close(src);
    close(dst);
}

TEST(KestFdio, FailuresAreReported)
{
    int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    EXPECT_EQ(kest_write_all(full, "x", 1), 0);
    int zero = open("/dev/zero", O_RDONLY);
    ASSERT_GE(zero, 0);
    EXPECT_EQ(kest_copy_fd(zero, full), 0);
    // /dev/full was opened write-only, so the first read fails and the copy returns 0.
    EXPECT_EQ(kest_copy_fd(full, zero), 0); // not readable
    close(full);
    close(zero);
}
