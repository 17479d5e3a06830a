/* Band encoder and job driver: frames band images, pages and the job, and
 * replays the recorded first copy for collated copies. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include "encoder_internal.h"
#include "rawdata2pcl.h"

extern "C" {
volatile sig_atomic_t job_canceled = 0;
}

namespace {

enum : int { COMPRESS_NONE = 0, COMPRESS_DELTA_ROW = 3 };
enum : int { MAPPING_DIRECT_PIXEL = 0, DEPTH_8BIT = 2 };

/* A DeltaRow row count is 16 bits; wider rows cannot be coded. */
const int kMaxRowBytes = 52000;

void convert_row(const TJobInfo &job, unsigned char *row, int nSrcBytes)
{
    if (job.color == 3)
        vl_convert_2color_cmky(row, nSrcBytes);
    else if (job.color >= 4 && job.color <= 6)
        vl_convert_2color_wr(row, nSrcBytes);
}

bool send_block(LPDEVDATA pdev, int startLine, int rows, int compression, unsigned char *data,
                size_t len)
{
    return PCLXL_SetReadImage(pdev, startLine, rows, compression, (unsigned)len) &&
           SendData(pdev, data, (int)len);
}

/* Used only when the compression buffers cannot be had: one ReadImage per
 * row, padded to 4 bytes as uncompressed PCL XL rows must be. */
bool send_uncompressed(LPDEVDATA pdev, unsigned char *first, int nSrcBytes, int height)
{
    unsigned char pad[3] = {0, 0, 0};
    int padding = (4 - nSrcBytes % 4) % 4;
    for (int r = 0; r < height; r++) {
        unsigned char *row = first + (size_t)r * nSrcBytes;
        convert_row(pdev->jobinfo, row, nSrcBytes);
        if (!PCLXL_SetReadImage(pdev, r, 1, COMPRESS_NONE, (unsigned)(nSrcBytes + padding)) ||
            !SendData(pdev, row, nSrcBytes) || (padding && !SendData(pdev, pad, padding)))
            return false;
    }
    return true;
}

/* `comp` holds at least PCLXL_BAND_ROOM(nSrcBytes, height) bytes; `zeros`
 * is the first row's seed. Each later row's seed is the row before it,
 * converted as it was sent. */
bool send_delta_rows(LPDEVDATA pdev, unsigned char *first, int nSrcBytes, size_t stride, int height,
                     unsigned char *comp, const unsigned char *zeros)
{
    const size_t raw = (size_t)nSrcBytes * height;
    size_t used = 0;
    int startLine = 0, rows = 0;
    const unsigned char *seed = zeros;
    for (int r = 0; r < height; r++) {
        unsigned char *row = first + (size_t)r * stride;
        convert_row(pdev->jobinfo, row, nSrcBytes);
        used += (size_t)DeltaRowAgainst(comp + used, row, nSrcBytes, seed);
        seed = row;
        rows++;
        /* A block goes out once it outgrows the band's raw size, so a band
         * usually becomes a single ReadImage. */
        if (used > raw) {
            if (!send_block(pdev, startLine, rows, COMPRESS_DELTA_ROW, comp, used))
                return false;
            startLine += rows;
            rows = 0;
            used = 0;
        }
    }
    return rows == 0 || send_block(pdev, startLine, rows, COMPRESS_DELTA_ROW, comp, used);
}

/* A row is white when every byte is 0xFF; checked eight bytes at a time. */
bool white_row(const unsigned char *row, int len)
{
    int i = 0;
    for (; i + 8 <= len; i += 8) {
        uint64_t w;
        memcpy(&w, row + i, 8);
        if (w != ~0ULL)
            return false;
    }
    for (; i < len; i++)
        if (row[i] != 0xFF)
            return false;
    return true;
}

void close_collate_file(LPDEVDATA pdev)
{
    if (pdev->collateFile > 0) {
        close(pdev->collateFile);
        pdev->collateFile = 0;
    }
    if (pdev->collateTempFile[0]) {
        unlink(pdev->collateTempFile);
        pdev->collateTempFile[0] = '\0';
    }
}

bool replay_once(LPDEVDATA pdev)
{
    if (lseek(pdev->collateFile, 0, SEEK_SET) < 0)
        return false;
    unsigned char piece[4096];
    for (;;) {
        ssize_t n = read(pdev->collateFile, piece, sizeof piece);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!SendData(pdev, piece, (int)n))
            return false;
    }
}

}  // namespace

extern "C" {

int GetJobHeader(LPDEVDATA pdev)
{
    pdev->writtenSize = 0;
    return PCLXL_WriteBeginJob(pdev) ? pdev->writtenSize : 0;
}

int GetPageHeader(LPDEVDATA pdev, int pageIndex, int blank)
{
    pdev->writtenSize = 0;
    return PCLXL_BeginPage(pdev, pageIndex, blank) ? pdev->writtenSize : 0;
}

int BeginRasterData(LPDEVDATA pdev, const TImg *img)
{
    if (!img || img->width <= 0 || img->height <= 0)
        return -2;
    pdev->writtenSize = 0;
    return PCLXL_SetBeginImage(pdev, MAPPING_DIRECT_PIXEL, DEPTH_8BIT, img->xOffset, img->yOffset,
                               img->dstX, img->dstY, img->width, img->height)
               ? pdev->writtenSize
               : 0;
}

int BandRawData2PCL(LPDEVDATA pdev, unsigned char *band, int nSrcBytes, int yStart, int width,
                    int height)
{
    pdev->writtenSize = 0;
    enc_log("DEBUG: BandRawData2PCL===>Enter nSrcBytes is %d, width is %d, height is %d\n",
            nSrcBytes, width, height);
    if (!band || width <= 0 || height <= 0 || nSrcBytes <= 0 || nSrcBytes > kMaxRowBytes ||
        yStart < 0) {
        enc_log("DEBUG: input parameter is not right!\n");
        return 0;
    }
    unsigned char *first = band + (size_t)yStart * nSrcBytes;
    const size_t raw = (size_t)nSrcBytes * height;
    /* Room for a block just below the raw size plus one worst-case row. */
    size_t room = raw * 2;
    if (room < raw + PCLXL_DELTA_ROW_MAX((size_t)nSrcBytes))
        room = raw + PCLXL_DELTA_ROW_MAX((size_t)nSrcBytes);
    unsigned char *comp = (unsigned char *)malloc(room);
    unsigned char *seed = (unsigned char *)calloc((size_t)nSrcBytes, 1);
    bool ok;
    if (!comp || !seed) {
        enc_log("DEBUG: compress malloc fail!\n");
        ok = send_uncompressed(pdev, first, nSrcBytes, height);
    } else {
        ok = send_delta_rows(pdev, first, nSrcBytes, (size_t)nSrcBytes, height, comp, seed);
    }
    free(comp);
    free(seed);
    if (!ok)
        return 0;
    enc_log("DEBUG: BandRawData2PCL===>Leave, the written size is %d!\n", pdev->writtenSize);
    return pdev->writtenSize;
}

int BandRows2PCL(LPDEVDATA pdev, unsigned char *rows, int nSrcBytes, size_t stride, int height,
                 unsigned char *comp, unsigned char *seed)
{
    pdev->writtenSize = 0;
    if (!rows || !comp || !seed || height <= 0 || nSrcBytes <= 0 || nSrcBytes > kMaxRowBytes ||
        stride < (size_t)nSrcBytes)
        return 0;
    memset(seed, 0, (size_t)nSrcBytes);
    return send_delta_rows(pdev, rows, nSrcBytes, stride, height, comp, seed) ? pdev->writtenSize : 0;
}

int BandRawData2PCLDeltaCompress(LPDEVDATA pdev, unsigned char *band, int nSrcBytes, int yStart,
                                 int width, int height)
{
    return BandRawData2PCL(pdev, band, nSrcBytes, yStart, width, height);
}

int EndRasterData(LPDEVDATA pdev)
{
    return PCLXL_EndImage(pdev);
}

int GetPageTailer(LPDEVDATA pdev)
{
    return PCLXL_EndPage(pdev, pdev->jobinfo.collate ? 1 : pdev->jobinfo.copies);
}

int SendBlankPage(LPDEVDATA pdev)
{
    return GetPageHeader(pdev, pdev->page, 1) > 0 && GetPageTailer(pdev);
}

int GetJobTailer(LPDEVDATA pdev)
{
    return PCLXL_CloseDataSource(pdev) && PCLXL_EndSession(pdev);
}

int ProcessCollateCopies(LPDEVDATA pdev)
{
    const TJobInfo &job = pdev->jobinfo;
    pdev->savetocollate = false;
    if (!job_canceled && job.collate == 1 && job.copies >= 2 && pdev->collateFile > 0) {
        enc_log("process collate copies\n");
        enc_log("process collate copies, the copies is %d\n", job.copies - 1);
        for (int left = job.copies - 1; left > 0 && !job_canceled; left--) {
            enc_log("by now, the copies is %d\n", left - 1);
            if (!replay_once(pdev))
                break;
            fflush(stdout);
        }
    }
    /* The file holds a whole copy of the job: it never outlives the job. */
    close_collate_file(pdev);
    return 1;
}

int IsEmptyBand(const unsigned char *pixels, int nSrcBytes, int height)
{
    int rows = 0;
    for (; rows < height; rows++)
        if (!white_row(pixels + (size_t)rows * nSrcBytes, nSrcBytes))
            return rows;
    return rows;
}

}  // extern "C"
