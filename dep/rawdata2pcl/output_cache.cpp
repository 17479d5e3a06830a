/* The output cache: every byte of the stream leaves through SendData and
 * flushData, in blocks of at most 8192 bytes, optionally masked with 0xA5 and
 * copied into the collate file while the first copy is being recorded (or,
 * on a render thread's record, into its send hook). */
#include <errno.h>
#include <stdio.h>
#include <unistd.h>
#include "encoder_internal.h"

namespace {

const unsigned char kMask = 0xA5;
/* A block that starts with the universal exit language and a zero byte goes
 * out unmasked. */
const unsigned char kUnmaskedStart[10] = {0x1B, '%', '-', '1', '2', '3', '4', '5', 'X', 0x00};

void mask_block(LPDEVDATA pdev, unsigned char *block, size_t len)
{
    if (!pdev->isNeedXor)
        return;
    if (len >= sizeof kUnmaskedStart && memcmp(block, kUnmaskedStart, sizeof kUnmaskedStart) == 0)
        return;
    /* Eight bytes at a time: the stream of a page runs to megabytes. */
    const uint64_t mask8 = 0x0101010101010101ULL * kMask;
    size_t i = 0;
    for (; i + 8 <= len; i += 8) {
        uint64_t w;
        memcpy(&w, block + i, 8);
        w ^= mask8;
        memcpy(block + i, &w, 8);
    }
    for (; i < len; i++)
        block[i] ^= kMask;
}

bool write_block(LPDEVDATA pdev, unsigned char *block, size_t len)
{
    mask_block(pdev, block, len);
    return fwrite(block, 1, len, stdout) == len;
}

bool write_cache(LPDEVDATA pdev)
{
    if (pdev->cachesize == 0)
        return true;
    bool ok = write_block(pdev, pdev->cacheBuffer, pdev->cachesize);
    pdev->cachesize = 0;
    return ok;
}

bool record(LPDEVDATA pdev, const unsigned char *data, size_t count)
{
    while (count > 0) {
        ssize_t n = write(pdev->collateFile, data, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        count -= (size_t)n;
    }
    return true;
}

}  // namespace

extern "C" {

int SendData(LPDEVDATA pdev, unsigned char *pData, int count)
{
    if (!pData) {
        enc_log("SendData() :: NULL == pData\n");
        return 0;
    }
    if (!pdev || count < 0)
        return 0;
    if (pdev->sendHook) {
        if (!pdev->sendHook(pdev->sendHookData, pData, count))
            return 0;
        pdev->writtenSize += count;
        return 1;
    }
    if (!pdev->cacheBuffer)
        return 0;
    if (pdev->savetocollate && pdev->collateFile > 0 && !record(pdev, pData, (size_t)count))
        return 0;

    size_t n = (size_t)count;
    if (pdev->cachesize + n < PCLXL_CACHE_SIZE) {
        memcpy(pdev->cacheBuffer + pdev->cachesize, pData, n);
        pdev->cachesize += n;
    } else {
        if (!write_cache(pdev))
            return 0;
        if (n > PCLXL_CACHE_SIZE) {
            while (n >= PCLXL_CACHE_SIZE) {
                /* Not flushed block by block: standard output's own
                 * buffer gathers the blocks into large writes, and
                 * flushData reports a failure of what is left. */
                bool ok = write_block(pdev, pData, PCLXL_CACHE_SIZE);
                enc_log("DEBUG: SendData to device %d\n", PCLXL_CACHE_SIZE);
                if (!ok)
                    return 0;
                pData += PCLXL_CACHE_SIZE;
                n -= PCLXL_CACHE_SIZE;
            }
            enc_log("DEBUG: Cachesize is %d, the count is %d\n", (int)pdev->cachesize, (int)n);
        }
        memcpy(pdev->cacheBuffer, pData, n);
        pdev->cachesize = n;
    }
    pdev->writtenSize += count;
    return 1;
}

int flushData(LPDEVDATA pdev)
{
    if (!pdev || !pdev->cacheBuffer)
        return 0;
    bool ok = write_cache(pdev);
    return (fflush(stdout) == 0 && ok) ? 1 : 0;
}

}  // extern "C"
