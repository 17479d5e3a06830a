/* Image-mode page drivers: the engine renders each page as a bottom-up BMP at
 * half the device resolution; the drivers cut the margins, print the page at
 * twice its size in bands and skip white bands. */
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include "encoder_internal.h"
#include "rawdata2pcl.h"

namespace {

// Only no_memory ends the multi-page loop once a page has begun; cancelled and fail end the
// current page's bands, and the loop then moves on unless job_canceled is set.
enum class Step { ok, header_error, bit_count_error, read_fail, cancelled, no_memory, fail };

// Filled from the 14-byte file header and the 40-byte info header; offBits is only logged, since
// pixels are read straight after the headers and any palette.
struct BmpPage {
    unsigned type, fileSize, offBits;
    unsigned infoSize, imageSize, bitsPixel;
    int width, height, bitCount;
    size_t lineBytes;
};

/* Geometry of one page: the printable area is the image less the margins. */
struct PageGeometry {
    int xm, ym;       /* margins in image pixels */
    int w, rows;      /* printable area in image pixels */
    int bandHeight;
};

// The top byte is widened to uint32_t before shifting, so a set high bit does not land in the sign
// bit of an int.
uint32_t le32(const unsigned char *p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
uint16_t le16(const unsigned char *p) { return (uint16_t)(p[0] | p[1] << 8); }

// Zero or negative counts succeed without seeking, so an info header of exactly 40 bytes or a
// colour page with no palette costs nothing.
bool skip(FILE *f, long bytes)
{
    return bytes <= 0 || fseek(f, bytes, SEEK_CUR) == 0;
}

/* The BMP's claims are checked against the page buffer before a byte of
 * pixels is read: a header may not make the driver read or index past it. */
bool fits_buffer(LPDEVDATA pdev, const BmpPage &bmp)
{
    // Non-positive sizes are rejected here, so bottom-up is the only layout accepted and the later
    // divisions by height cannot divide by zero.
    if (bmp.width <= 0 || bmp.height <= 0 || bmp.imageSize > (unsigned)pdev->pImgBufLen)
        return false;
    // Reached only after the bit count is known to be 8 or 24, because the caller's condition
    // short-circuits first. Example: width 100 at 24 bits needs 300 bytes a line; imageSize 30000
    // over height 100 gives 300, which passes.
    size_t pixelBytes = (size_t)bmp.width * (bmp.bitCount / 8);
    return bmp.imageSize / (unsigned)bmp.height >= pixelBytes;
}

// Page-at-a-time input must have an info header of exactly 40 bytes; multi-page input accepts
// larger ones and skips the extra bytes.
Step read_headers(FILE *f, LPDEVDATA pdev, BmpPage &bmp, bool byPage)
{
    unsigned char fh[14], ih[40];
    if (fread(fh, 1, sizeof fh, f) != sizeof fh)
        return Step::read_fail;
    bmp.type = le16(fh);
    bmp.fileSize = le32(fh + 2);
    bmp.offBits = le32(fh + 10);
    if (byPage) {
        enc_log("DEBUG: bitmap  type is %x, size is %d, offset is %d\n", bmp.type, (int)bmp.fileSize,
                (int)bmp.offBits);
    } else {
        enc_log("DEBUG: bitmap type: %x\n", bmp.type);
        enc_log("DEBUG: bitmap file header size: %d\n", (int)bmp.fileSize);
        enc_log("DEBUG: bitmap file header offsetbits: %d\n", (int)bmp.offBits);
    }
    if (bmp.type != 0x4D42 || bmp.fileSize == 0)
        return Step::header_error;
    if (fread(ih, 1, sizeof ih, f) != sizeof ih)
        return Step::read_fail;
    bmp.infoSize = le32(ih);
    bmp.width = (int)le32(ih + 4);
    bmp.height = (int)le32(ih + 8);
    bmp.bitCount = le16(ih + 14);
    bmp.imageSize = le32(ih + 20);
    bmp.bitsPixel = le32(ih + 24);
    if (byPage) {
        enc_log("DEBUG: bitmap  bitcount is %d, width is %d, height is %d, size is %d, image size is %d, "
                "bitspixel is %d\n", bmp.bitCount, bmp.width, bmp.height, (int)bmp.infoSize,
                (int)bmp.imageSize, (int)bmp.bitsPixel);
    } else {
        enc_log("DEBUG: bitmap bitcount: %d\n", bmp.bitCount);
        enc_log("DEBUG: bitmap width: %d\n", bmp.width);
        enc_log("DEBUG: bitmap height: %d\n", bmp.height);
        enc_log("DEBUG: bitmap head info size: %d\n", (int)bmp.infoSize);
        enc_log("DEBUG: bitmap image size: %d\n", (int)bmp.imageSize);
        enc_log("DEBUG: bitmap bitspixel: %d\n", (int)bmp.bitsPixel);
    }
    bool bitsOk = bmp.bitCount == 8 || bmp.bitCount == 24;
    bool sizeOk = bmp.width != 0 && bmp.height != 0 && bmp.imageSize != 0;
    if (!bitsOk || !sizeOk || (byPage && bmp.infoSize != 40) || bmp.infoSize < 40 ||
        !fits_buffer(pdev, bmp)) {
        if (!byPage)
            enc_log("DEBUG: infoHeader error!\n");
        return Step::header_error;
    }
    if (byPage) {
        enc_log("DEBUG:: job info color= %d\n", pdev->jobinfo.color);
        enc_log("DEBUG:: job pages= %d\n", pdev->toalpages);
    }
    // Colour model 2 expects 8-bit pixels with a 1024-byte palette (256 entries of 4 bytes) to
    // skip; every other model expects 24-bit pixels and no palette.
    bool grey = pdev->jobinfo.color == 2;
    if (bmp.bitCount != (grey ? 8 : 24)) {
        enc_log(byPage ? "DEBUG:: bit count error!\n" : "DEBUG: bit count error!\n");
        return Step::bit_count_error;
    }
    if (!skip(f, (long)bmp.infoSize - 40) || !skip(f, grey ? 1024 : 0))
        return Step::read_fail;
    // The stride comes from imageSize rather than from width, so row padding is whatever the
    // header implies. Example: imageSize 30000, height 100 gives 300 bytes a line.
    bmp.lineBytes = bmp.imageSize / (unsigned)bmp.height;
    return Step::ok;
}

// fits_buffer has already held imageSize to pImgBufLen. In a multi-page file the next page's
// header starts right after these bytes.
Step read_pixels(FILE *f, LPDEVDATA pdev, const BmpPage &bmp, bool byPage)
{
    if (fread(pdev->pImgBuf, 1, bmp.imageSize, f) != bmp.imageSize) {
        enc_log(byPage ? "DEBUG:: read fail!\n" : "DEBUG: read fail!\n");
        return Step::read_fail;
    }
    return Step::ok;
}

/* Printable area and band height; false when nothing printable is left or
 * the doubled page is too large for the device. */
bool page_geometry(LPDEVDATA pdev, const BmpPage &bmp, bool byPage, PageGeometry &g)
{
    const TJobInfo &job = pdev->jobinfo;
    // At 1200 dpi the margin is 100 image pixels, otherwise 50. Example at 600 dpi: width 4960
    // leaves w = 4860, printed 9720 wide.
    g.xm = job.xres == 1200 ? 100 : 50;
    g.ym = job.yres == 1200 ? 100 : 50;
    g.w = bmp.width - 2 * g.xm;
    g.rows = bmp.height - 2 * g.ym;
    // Multi-page input at 1200 dpi drops to 32-line bands for images of 7016 rows or more;
    // page-at-a-time input keeps 64.
    if (byPage)
        g.bandHeight = job.yres == 1200 ? 64 : 128;
    else
        g.bandHeight = job.yres == 1200 ? (bmp.height >= 7016 ? 32 : 64) : 128;
    enc_log(byPage ? "DEBUG::###fwImgWPixel=%d fwImgHPixel=%d \n" : "DEBUG: fwImgWPixel: %d fwImgHPixel: %d \n",
            2 * g.w, 2 * g.rows);
    if (g.w <= 0 || g.rows <= 0)
        return false;
    // The device check gets the doubled size that is actually printed.
    return check_WidthAndHeight(job.xres, job.yres, 2 * g.w, 2 * g.rows);
}

/* Recognises the page's paper; `mixed` turns true once pages differ. */
void recognise_paper(LPDEVDATA pdev, const BmpPage &bmp, bool laterPage, bool &mixed)
{
    TJobInfo &job = pdev->jobinfo;
    // The paper table is in 600 dpi pixels and the image is at half the device resolution, so a
    // 1200 dpi job's image is compared as it is, while a 600 dpi job's image is doubled first.
    int pw = job.xres == 1200 ? bmp.width : 2 * bmp.width;
    int ph = job.yres == 1200 ? bmp.height : 2 * bmp.height;
    char previous[32];
    // Kept before GetPaperSize overwrites papersize, so a later page can be compared with the one
    // before it.
    kest_copy_text(previous, sizeof previous, job.papersize);
    GetPaperSize(mapPaperSize, pw, ph, job.papersize, mixed);
    if (laterPage && strcmp(previous, job.papersize) != 0)
        mixed = true;
    char safe[32];
    kest_log_safe(job.papersize, safe, sizeof safe);
    enc_log("DEBUG: current paper size: %s, Mixed: %d\n", safe, mixed);
}

unsigned char *alloc_band(size_t bytes, const char *failText)
{
    // Up to ten attempts a second apart, so a failing allocation gives up after about ten seconds,
    // logging each failure.
    for (int attempt = 0; attempt < 10; attempt++) {
        if (unsigned char *p = (unsigned char *)malloc(bytes))
            return p;
        enc_log("%s", failText);
        sleep(1);
    }
    return nullptr;
}

/* Copies printable line `line` of the bottom-up image into `out`, turning
 * blue-green-red pixels into red-green-blue. */
void copy_line(LPDEVDATA pdev, const BmpPage &bmp, const PageGeometry &g, int line, unsigned char *out)
{
    int bpp = bmp.bitCount / 8;
    const unsigned char *src = pdev->pImgBuf + (size_t)(bmp.height - g.ym - line) * bmp.lineBytes +
                               (size_t)g.xm * bpp;
    // Grey lines need no reordering and are copied whole.
    if (bpp == 1) {
        memcpy(out, src, (size_t)g.w);
        return;
    }
    for (int x = 0; x < g.w; x++, src += 3, out += 3) {
        out[0] = src[2];
        out[1] = src[1];
        out[2] = src[0];
    }
}

bool encode_band(LPDEVDATA pdev, const BmpPage &bmp, const PageGeometry &g, unsigned char *band,
                 int top, int lines, int white, bool byPage)
{
    bool grey = bmp.bitCount == 8;
    int nSrcBytes = g.w * (bmp.bitCount / 8);
    // The band is doubled in both directions, and yOffset moves it down past its leading white
    // rows. Example: top 128, white 10 gives yOffset 276.
    TImg img = {g.w, lines - white, 2 * g.w, 2 * (lines - white), bmp.bitCount, 0, 2 * top + 2 * white};
    enc_log("DEBUG: start line and empty line is (%d,%d)\n", top, white);
    if (byPage) {
        enc_log("DEBUG::source image size : (%d,%d)\n", img.width, img.height);
        enc_log("DEBUG::dest image size : (%d,%d)\n", img.dstX, img.dstY);
    } else if (grey) {
        enc_log("DEBUG: source image size : (%d,%d)\n", img.width, img.height);
        enc_log("DEBUG: dest image size : (%d,%d)\n", img.dstX, img.dstY);
    } else {
        enc_log("DEBUG: source image size: (%d,%d)\n", img.width, img.height);
        enc_log("DEBUG: dest image size: (%d,%d), offset is %d\n", img.dstX, img.dstY, img.yOffset);
    }
    if (BeginRasterData(pdev, &img) <= 0) {
        if (!grey)
            enc_log("DEBUG: the begin image fail!\n");
        return false;
    }
    // Encoding starts at row `white` of the band, so the white rows the offset skipped are not
    // sent.
    bool ok = BandRawData2PCL(pdev, band, nSrcBytes, white, g.w, lines - white) > 0;
    if (!ok && !grey)
        enc_log("DEBUG: the read image fail!\n");
    /* close the image even after a failure so the stream stays well formed */
    return EndRasterData(pdev) && ok;
}

/* Sends every band of the printable area that is not white. */
Step print_bands(LPDEVDATA pdev, const BmpPage &bmp, const PageGeometry &g, bool byPage)
{
    int nSrcBytes = g.w * (bmp.bitCount / 8);
    size_t bandBytes = (size_t)g.bandHeight * nSrcBytes;
    if (byPage)
        enc_log("DEBUG:### nDstBytesPerLine=%d nSrcBytesPerLine=%d \n", nSrcBytes, (int)bmp.lineBytes);
    unsigned char *band = alloc_band(bandBytes, byPage ? "DEBUG :: Malloc pBandImgBuf Fail ! \n"
                                                       : "DEBUG: Malloc pBandImgBuf Fail ! \n");
    if (!band) {
        if (!byPage)
            enc_log("DEBUG:!!! %s\n", "----malloc 2 fail");
        return Step::no_memory;
    }
    // Multi-page input tests for white rows only when compress_mode is set; page-at-a-time input
    // always does.
    bool skipWhite = byPage || pdev->jobinfo.compress_mode;
    Step result = Step::ok;
    for (int top = 0; top < g.rows && result == Step::ok; top += g.bandHeight) {
        // The last band may be short. Example: 300 rows in bands of 128 gives 128, 128 and 44.
        int lines = g.rows - top < g.bandHeight ? g.rows - top : g.bandHeight;
        // Computed in 64 bits before dividing; g.rows is positive, as page_geometry has checked.
        int percent = (int)((long long)top * 100 / g.rows);
        if (byPage) {
            // Only page-at-a-time input polls cancellation per band and per line; the multi-page
            // loop checks it once per page.
            if (job_canceled) {
                enc_log("DEBUG:*** canceled by system\n");
                result = Step::cancelled;
                break;
            }
            enc_log("DEBUG: bandheight is %d\n", lines);
            enc_log("DEBUG: Printing page %d, %d, %d%% complete...\n", pdev->page, top, percent);
        } else {
            enc_log("DEBUG: Printing page %d, y is %d, %d%% complete...\n", pdev->page, top, percent);
        }
        // Cleared to white for each band so rows left from the previous band cannot be mistaken
        // for content.
        memset(band, 0xFF, bandBytes);
        for (int i = 0; i < lines; i++) {
            if (byPage && job_canceled) {
                enc_log("DEBUG:*** canceled by system\n");
                enc_log("DEBUG:*** read raster data fail\n");
                result = Step::cancelled;
                break;
            }
            copy_line(pdev, bmp, g, top + i, band + (size_t)i * nSrcBytes);
        }
        if (result != Step::ok)
            break;
        // IsEmptyBand counts leading all-white rows; a band of nothing but white is skipped
        // entirely and no image is opened for it.
        int white = skipWhite ? IsEmptyBand(band, nSrcBytes, lines) : 0;
        if (white == lines) {
            enc_log("DEBUG: current band is empty!\n");
            continue;
        }
        if (!encode_band(pdev, bmp, g, band, top, lines, white, byPage))
            result = Step::fail;
    }
    free(band);
    return result;
}

long file_size(const char *path)
{
    struct stat st;
    // A null path and a failed stat both give -1.
    if (!path || stat(path, &st) != 0) {
        enc_log("DEBUG: access rawdatafile fail!\n");
        return -1;
    }
    return (long)st.st_size;
}

void start_recording(LPDEVDATA pdev, bool byPage)
{
    const TJobInfo &job = pdev->jobinfo;
    // Recording starts only when the encoder makes its own collated copies: collate set, two or
    // more copies, and a collate file open.
    if (job.collate && job.copies >= 2 && pdev->collateFile > 0) {
        pdev->savetocollate = true;
        enc_log(byPage ? "DEBUG:: collate  file= %s, file id = %d\n" : "DEBUG: collate  file= %s, file id = %d\n",
                pdev->collateTempFile, pdev->collateFile);
    }
}

/* End of a whole job: pad odd duplex jobs, replay collated copies, close the
 * session. */
void finish_job(LPDEVDATA pdev, bool jobStarted)
{
    enc_log("job finished!\n");
    // An odd page count in a duplex job gets a blank back so the last sheet is complete; the job
    // tailer is sent only when a job header was.
    if (jobStarted && pdev->jobinfo.duplex && pdev->page % 2 == 1)
        SendBlankPage(pdev);
    // Cleared before the replay so the replayed copies are not recorded again.
    pdev->savetocollate = false;
    ProcessCollateCopies(pdev);
    if (jobStarted)
        GetJobTailer(pdev);
    flushData(pdev);
}

}  // namespace

extern "C" {

int ProcessImageModePrint(LPDEVDATA pdev, const char *path)
{
    enc_log("DEBUG: ProcessImageModePrint rawdatafile: %s total page: %d\n", path ? path : "",
            pdev->toalpages);
    long size = file_size(path);
    if (size < 0)
        return -1;
    if (size == 0) {
        enc_log("DEBUG: rawdata file size is 0!\n");
        return -1;
    }
    FILE *f = fopen(path, "rb");
    if (!f) {
        enc_log("DEBUG: open rawdata file fail!\n");
        return -1;
    }
    const TJobInfo &job = pdev->jobinfo;
    enc_log("DEBUG: band height is %d, margin is %d,%d!\n", job.yres == 1200 ? 64 : 128,
            job.xres == 1200 ? 100 : 50, job.yres == 1200 ? 100 : 50);
    bool jobStarted = false, mixed = false;
    int pagesRead = 0;
    if (!pdev->pImgBuf)
        enc_log("DEBUG: image buffer is null!\n");
    // The loop runs while unread bytes remain. Each page consumes its headers, any palette and
    // imageSize bytes, and the first header or page failure stops the loop.
    while (pdev->pImgBuf && ftell(f) < size && !job_canceled) {
        enc_log("DEBUG: PAGE: %d, file size: %d\n", pdev->page + 1, (int)size);
        BmpPage bmp;
        PageGeometry g;
        if (read_headers(f, pdev, bmp, false) != Step::ok || read_pixels(f, pdev, bmp, false) != Step::ok ||
            !page_geometry(pdev, bmp, false, g))
            break;
        // The first page recognised is compared with nothing; later pages are compared with the
        // page before.
        recognise_paper(pdev, bmp, pagesRead++ > 0, mixed);
        pdev->jobinfo.width = 2 * g.w;
        pdev->jobinfo.height = 2 * g.rows;
        log_page_jobinfo(pdev);
        // The job header and collate recording start on the first page that read and measured
        // correctly, so a file with no usable page sends no job header.
        if (!jobStarted) {
            enc_log("DEBUG: start print job, if collate copy, create temp file\n");
            if (GetJobHeader(pdev) <= 0) {
                enc_log("DEBUG:*** get job header fail\n");
                break;
            }
            jobStarted = true;
            enc_log("DEBUG: collate = %d, copies = %d\n", job.collate, job.copies);
            start_recording(pdev, false);
        }
        // The count is advanced before the header, and GetPageHeader takes the zero-based index.
        pdev->page++;
        enc_log("DEBUG: start the page %d, total page is %d\n", pdev->page, pdev->toalpages);
        if (GetPageHeader(pdev, pdev->page - 1, 0) <= 0) {
            enc_log("DEBUG:*** get page header fail\n");
            break;
        }
        Step s = print_bands(pdev, bmp, g, false);
        enc_log("DEBUG:when finish page %d, the page height is %d\n", pdev->page, 2 * g.rows);
        GetPageTailer(pdev);
        // A page whose bands failed still gets its tailer so the stream stays paired.
        if (s == Step::no_memory)
            break;
    }
    fclose(f);
    finish_job(pdev, jobStarted);
    enc_log(pdev->page >= 1 ? "INFO: Ready to print.\n" : "ERROR: No pages found!\n");
    // The input file is removed on every path that opened it.
    unlink(path);
    enc_log("DEBUG: ProcessImageModePrint===LEAVE\n");
    return pdev->page >= 1 ? 0 : 1;
}

// Sends one page per call and never advances pdev->page or writes job headers; the caller owns the
// page count. A page of 0 starts collate recording, and a page of 0 or 1 restarts the mixed-paper
// flag, which persists across calls.
int ProcessImageModePrintByPage(LPDEVDATA pdev, const char *path)
{
    static bool mixed = false;   /* paper sizes differ between pages of this job */
    enc_log("DEBUG:ProcessImageModePrint,%s\n", path ? path : "");
    if (job_canceled) {
        enc_log("DEBUG: job is canceleds!\n");
        return 0;
    }
    long size = file_size(path);
    if (size < 0)
        return -1;
    FILE *f = fopen(path, "rb");
    if (!f) {
        enc_log("DEBUG: open rawdata file fail!\n");
        return -1;
    }
    enc_log("DEBUG:: PAGE: %d, the file size is %d\n", pdev->page, (int)size);
    int result = 0;
    BmpPage bmp;
    PageGeometry g;
    if (!pdev->pImgBuf) {
        enc_log("DEBUG: image buffer is null!\n");
    } else if (read_headers(f, pdev, bmp, true) == Step::ok && read_pixels(f, pdev, bmp, true) == Step::ok &&
               page_geometry(pdev, bmp, true, g)) {
        TJobInfo &job = pdev->jobinfo;
        if (pdev->page <= 1)
            mixed = false;
        if (pdev->page == 0) {
            enc_log("DEBUG:: collate = %d, copies = %d\n", job.collate, job.copies);
            start_recording(pdev, true);
        }
        recognise_paper(pdev, bmp, pdev->page > 1, mixed);
        job.width = 2 * g.w;
        job.height = 2 * g.rows;
        enc_log("DEBUG: bandheight = %d, res =%d, %d\n", g.bandHeight, job.xres, job.yres);
        enc_log("DEBUG:###fwImgWPixel=%d fwImgHPixel=%d \n", job.width, job.height);
        log_page_jobinfo(pdev);
        enc_log("DEBUG: start the page %d\n", pdev->page);
        // The page index is clamped so a page count of 0 still gives index 0.
        if (GetPageHeader(pdev, pdev->page > 0 ? pdev->page - 1 : 0, 0) <= 0) {
            enc_log("DEBUG:*** get page header fail\n");
        } else {
            print_bands(pdev, bmp, g, true);
            GetPageTailer(pdev);
        }
        flushData(pdev);
        enc_log("job finished!\n");
        flushData(pdev);
        // Returns 1 even when the page header or a band failed, and 0 only when the job was
        // cancelled.
        result = job_canceled ? 0 : 1;
    }
    fclose(f);
    unlink(path);
    enc_log("DEBUG:ProcessImageModePrintByPage===LEAVE\n");
    return result;
}

}  // extern "C"
