// The output cache: block sizes, masking, recording for collated copies and
// write failures.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>

#include "band_job.h"
#include "fd_capture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// This is the PJL Universal Exit Language sequence. Blocks begin with it in the masking cases.
const std::string kUel = "\x1b%-12345X";

class PclxlOutputCache : public ::testing::Test {
protected:
    void SetUp() override { dev = new_band_record(2); }
    void TearDown() override { delete_band_record(dev); }
    LPDEVDATA dev = nullptr;
};

// Holds first, first+1, … wrapping at 256; for example, filled(3, 254) gives 254, 255, 0.
Bytes filled(size_t n, uint8_t first = 0)
{
    Bytes b(n);
    for (size_t i = 0; i < n; i++)
        b[i] = (uint8_t)(first + i);
    return b;
}

// First, 100 bytes are only cached. Then 100 + 8192 reaches 8192, so the cached 100 bytes are
// written and the 8192 new bytes stay cached. That is why stdout holds just the first 100.
TEST_F(PclxlOutputCache, HoldsBytesUntilTheCacheIsFull)
{
    FdCapture out(1);
    Bytes small = filled(100), exact = filled(8192, 7);
    ASSERT_TRUE(SendData(dev, small.data(), (int)small.size()));
    EXPECT_EQ(dev->cachesize, 100u);
    EXPECT_EQ(dev->writtenSize, 100);
    // cache + count reaching 8192 sends the cache and keeps up to 8192 new bytes
    ASSERT_TRUE(SendData(dev, exact.data(), (int)exact.size()));
    EXPECT_EQ(dev->cachesize, 8192u);
    Bytes written = out.bytes();
    EXPECT_EQ(written, small);
}

// Sending 16384 bytes writes two 8192-byte blocks directly and leaves nothing cached. Sending 8202
// writes one block and caches 10, and flushData writes those 10.
TEST_F(PclxlOutputCache, WritesLargeCountsStraightThroughInBlocks)
{
    FdCapture out(1);
    FdCapture log(2);
    Bytes big = filled(16384), odd = filled(8192 + 10, 3);
    ASSERT_TRUE(SendData(dev, big.data(), (int)big.size()));
    EXPECT_EQ(dev->cachesize, 0u);
    ASSERT_TRUE(SendData(dev, odd.data(), (int)odd.size()));
    EXPECT_EQ(dev->cachesize, 10u);
    ASSERT_TRUE(flushData(dev));
    Bytes expect = big;
    expect.insert(expect.end(), odd.begin(), odd.end());
    EXPECT_EQ(out.bytes(), expect);
    std::string lines = log.text();
    EXPECT_NE(lines.find("DEBUG: SendData to device 8192\n"), std::string::npos);
    EXPECT_NE(lines.find("DEBUG: Cachesize is 0, the count is 10\n"), std::string::npos);
}

// With isNeedXor set, every byte of a block is XORed with 0xA5. The exception is a block that
// starts with the exit sequence followed directly by a zero byte. The PJL header case is masked
// because '@' follows the exit sequence.
TEST_F(PclxlOutputCache, MasksEveryBlockUnlessItStartsWithTheBareExitLanguage)
{
    struct Case {
        const char *name;
        bool xorOn;
        std::string data;
        bool masked;
    };
    const Case cases[] = {
        {"masking off", false, kUel + "@PJL ENTER LANGUAGE=PCLXL\n", false},
        {"job header block", true, kUel + "@PJL ENTER LANGUAGE=PCLXL\n", true},
        {"exit language and zero byte", true, kUel + std::string(1, '\0') + "rest", false},
        {"plain data", true, "\x41\x42\x43", true},
    };
    for (const Case &c : cases) {
        dev->isNeedXor = c.xorOn;
        Bytes data(c.data.begin(), c.data.end());
        FdCapture out(1);
        ASSERT_TRUE(SendData(dev, data.data(), (int)data.size()));
        // Flushing after each case makes each case its own block and leaves the cache empty for
        // the next one.
        ASSERT_TRUE(flushData(dev));
        Bytes expect = data;
        if (c.masked)
            for (uint8_t &b : expect)
                b ^= 0xA5;
        EXPECT_EQ(out.bytes(), expect) << c.name;
    }
}

// The bytes sent while savetocollate is set must be recorded unmasked, even with masking on. The 5
// bytes sent after it is cleared must not be recorded, so reading from offset 0 must return
// exactly 9000 bytes. They are compared with a copy taken before sending.
TEST_F(PclxlOutputCache, RecordsUnmaskedBytesWhileCollating)
{
    char path[] = "/tmp/kest-collate-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GT(fd, 0);
    dev->collateFile = fd;
    dev->isNeedXor = true;
    Bytes big = filled(9000);
    Bytes copy = big;
    {
        FdCapture out(1);
        dev->savetocollate = true;
        ASSERT_TRUE(SendData(dev, big.data(), (int)big.size()));
        dev->savetocollate = false;
        Bytes after = filled(5);
        ASSERT_TRUE(SendData(dev, after.data(), 5));
        flushData(dev);
    }
    Bytes recorded(20000);
    ssize_t n = pread(fd, recorded.data(), recorded.size(), 0);
    recorded.resize(n > 0 ? (size_t)n : 0);
    EXPECT_EQ(recorded, copy);
    close(fd);
    unlink(path);
}

// Writes to /dev/full fail. The 10 small bytes are only cached, so that send succeeds. The flush
// fails, and the 20000-byte direct write fails too. stdout is flushed before and after the
// redirection, and clearerr resets its error flag.
TEST_F(PclxlOutputCache, ReportsFailedWrites)
{
    int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    FdCapture log(2);
    std::fflush(stdout);
    int saved = dup(1);
    dup2(full, 1);
    Bytes small = filled(10), big = filled(20000);
    bool smallSent = SendData(dev, small.data(), 10);
    int flushed = flushData(dev);
    int bigSent = SendData(dev, big.data(), (int)big.size());
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(full);
    std::clearerr(stdout);
    EXPECT_TRUE(smallSent);
    EXPECT_EQ(flushed, 0);
    EXPECT_EQ(bigSent, 0);
}

TEST_F(PclxlOutputCache, RefusesNullData)
{
    FdCapture log(2);
    EXPECT_EQ(SendData(dev, nullptr, 4), 0);
    EXPECT_EQ(log.text(), "SendData() :: NULL == pData\n");
}

}  // namespace
