/* Output path of the command stream: device, collate cache and the two
 * manual-duplex caches; separators and checksums. */
#include "prnt.h"
#include "kest_fdio.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

// Only the value 1 sends data to the device and the temporary file.
int gSendDataToDevice = 1;
// The descriptors below count as active only when they are above 0.
int gTempDataFile = 0;
int gCollateFile = 0;
int gManualDuplexOddFile = 0;
int gManualDuplexEvenFile = 0;
// Bytes cached for each page pair, indexed by g_page / 2 for odd pages and g_page / 2 - 1 for even
// pages, and added to by cache_page.
long gOddNumberCacheSize[GDI_CACHE_PAGES];
long gEvenNumberCacheSize[GDI_CACHE_PAGES];
int g_page = 0;
// The volatile sig_atomic_t type lets a signal handler read this flag; SendDataToFile sets it to 1
// on every call.
volatile sig_atomic_t g_ismiddlepage = 1;
unsigned char gImageChecksum = 0;
unsigned int gImageCoverage = 0;
char prntLastError[1024];
int gDeviceFd = STDOUT_FILENO;

char gPPDFile[1024];
int isQvkilda = 0;
int Color_bit = 1;
int BlankSuppressflag = 0;
int IsManDuplex = 0;

namespace {

// The error text begins with "SendDataToFile()", so SendDataToFile does not overwrite it with the
// errno message.
bool cache_page(int fd, long *sizes, int index, const unsigned char *p, size_t n)
{
    if (index < 0 || index >= GDI_CACHE_PAGES) {
        snprintf(prntLastError, sizeof prntLastError,
                 "SendDataToFile() :: page %d beyond the manual duplex cache\n", g_page);
        return false;
    }
    if (!kest_write_all(fd, p, n))
        return false;
    sizes[index] += static_cast<long>(n);
    return true;
}

} // namespace

// Returns the byte that brings the total sum to 0 modulo 256; for example, a sum of 0x1F3 gives
// 0x0D, and a sum of 0 gives 0x100, which is truncated to 0.
extern "C" unsigned char CalcChecksum(const unsigned char *data, size_t len)
{
    unsigned sum = 0;
    for (size_t i = 0; i < len; i++)
        sum += data[i];
    return static_cast<unsigned char>(0x100 - (sum & 0xFF));
}

extern "C" int SendDataToFile(const void *pData, size_t count, int bCache)
{
    if (!pData) {
        snprintf(prntLastError, sizeof prntLastError, "SendDataToFile() :: NULL == pData");
        return 0;
    }
    const unsigned char *p = static_cast<const unsigned char *>(pData);
    fflush(stdout);
    g_ismiddlepage = 1;
    bool ok = true;
    if (gSendDataToDevice == 1) {
        // Failures accumulate in ok, so every target is still written after one of them fails.
        ok = kest_write_all(gDeviceFd, p, count) && ok;
        if (gTempDataFile > 0)
            ok = kest_write_all(gTempDataFile, p, count) && ok;
    }
    if (bCache == 1) {
        if (gCollateFile > 0)
            ok = kest_write_all(gCollateFile, p, count) && ok;
        // Odd pages 1, 3 and 5 go to indexes 0, 1 and 2; even pages 2, 4 and 6 also go to indexes
        // 0, 1 and 2, and page 0 is not cached.
        if (gManualDuplexOddFile > 0 && g_page % 2 == 1)
            ok = cache_page(gManualDuplexOddFile, gOddNumberCacheSize, g_page / 2, p, count) && ok;
        if (gManualDuplexEvenFile > 0 && g_page > 0 && g_page % 2 == 0)
            ok = cache_page(gManualDuplexEvenFile, gEvenNumberCacheSize, g_page / 2 - 1, p, count) && ok;
    }
    fflush(stdout);
    // A message already set by cache_page is kept instead of the generic errno text.
    if (!ok && strncmp(prntLastError, "SendDataToFile()", 16) != 0)
        snprintf(prntLastError, sizeof prntLastError, "SendDataToFile() :: write Fail %s\n",
                 strerror(errno));
    return ok ? 1 : 0;
}

extern "C" int Insert00(void)
{
    static const unsigned char separator[2] = {0x00, 0x00};
    // The kilda series gets no two-byte separator, and the call still reports success.
    if (isQvkilda)
        return 1;
    return SendDataToFile(separator, sizeof separator, 1);
}

extern "C" int EditMediaSource(const char *filename, int mediasource)
{
    /* PAGE_SPEC command: 0B, length 0x12, code 0x12; tray at +7, checksum at +17. */
    const size_t kTray = 7, kChecksum = 17;
    int fd = filename ? open(filename, O_RDWR | O_CLOEXEC) : -1;
    if (fd < 0) {
        fprintf(stderr, "DEBUG: Failed to open file=%s \n", filename ? filename : "(null)");
        return 0;
    }
    unsigned char head[1024];
    ssize_t got;
    do
        got = pread(fd, head, sizeof head, 0);
    while (got < 0 && errno == EINTR);
    int changed = 0;
    // Only the first 1024 bytes are searched, and the loop bound keeps i + 17 inside what was
    // read; only the first match is edited.
    for (ssize_t i = 0; got > 0 && i + static_cast<ssize_t>(kChecksum) < got; i++) {
        if (head[i] != 0x0B || head[i + 1] != 0x12 || head[i + 2] != 0x12)
            continue;
        unsigned char old = head[i + kTray];
        head[i + kTray] = static_cast<unsigned char>(mediasource);
        // The checksum is shifted by old minus new, so the command's byte sum stays the same
        // modulo 256; for example, changing the tray from 1 to 2 lowers it by 1.
        head[i + kChecksum] = static_cast<unsigned char>(head[i + kChecksum] + old - head[i + kTray]);
        // Only the 18 bytes of the matched command are written back at their own offset.
        changed = pwrite(fd, head + i, kChecksum + 1, i) == static_cast<ssize_t>(kChecksum + 1);
        break;
    }
    close(fd);
    return changed;
}
