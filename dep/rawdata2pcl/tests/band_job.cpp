/*
 * Drives a whole band-mode job through the encoder the way the engine does, for the tests.
 * new_band_record builds the device record, and drive_band_job makes the calls in order: job
 * header, then each page's header, bands and tailer, then the collated replays and the job tailer.
 * run_band_job captures standard output around that run so a test can read the stream back with
 * parse_ok.
 */
#include "band_job.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "fd_capture.h"

LPDEVDATA new_band_record(int color, int xres)
{
    // calloc leaves every other field zero, so collate, duplex, page and collateFile start off; a
    // test turns collating or duplex on by setting them before the job.
    LPDEVDATA dev = (LPDEVDATA)std::calloc(1, sizeof(_tag_PDEVDATA));
    dev->cacheBuffer = (unsigned char *)std::malloc(PCLXL_CACHE_SIZE);
    dev->cacheBufferLen = PCLXL_CACHE_SIZE;
    dev->jobinfo.xres = dev->jobinfo.yres = xres;
    dev->jobinfo.color = (unsigned char)color;
    dev->jobinfo.copies = 1;
    std::strcpy(dev->jobinfo.papersize, "A4");
    std::strcpy(dev->jobinfo.papertype, "Plain");
    std::strcpy(dev->jobinfo.source, "Tray1");
    return dev;
}

void delete_band_record(LPDEVDATA dev)
{
    if (!dev)
        return;
    std::free(dev->cacheBuffer);
    std::free(dev);
}

static void send_page(LPDEVDATA dev, const BandPage &page, int bandHeight)
{
    const int rowBytes = page.width * page.channels;
    std::vector<uint8_t> band;
    for (int top = 0; top < page.height; top += bandHeight) {
        int lines = std::min(bandHeight, page.height - top);
        const uint8_t *first = &page.pixels[(size_t)top * rowBytes];
        // The band is copied because the page is const while BandRawData2PCL converts rows in
        // place for the two-colour modes.
        band.assign(first, first + (size_t)lines * rowBytes);
        // IsEmptyBand counts leading white rows, and an all-white band sends nothing; otherwise
        // the image starts white rows lower, at top + white, and yStart = white skips those same
        // rows in the copy. With bands of 128 a 300-row page gives bands of 128, 128 and 44 rows.
        int white = IsEmptyBand(band.data(), rowBytes, lines);
        if (white == lines)
            continue;
        TImg img = {page.width, lines - white, page.width, lines - white, 8 * page.channels, 0, top + white};
        BeginRasterData(dev, &img);
        BandRawData2PCL(dev, band.data(), rowBytes, white, page.width, lines - white);
        EndRasterData(dev);
    }
}

void drive_band_job(LPDEVDATA dev, const std::vector<BandPage> &pages, int bandHeight)
{
    dev->toalpages = (int)pages.size();
    GetJobHeader(dev);
    const TJobInfo &job = dev->jobinfo;
    if (job.collate == 1 && job.copies >= 2 && dev->collateFile > 0)
        dev->savetocollate = true;
    for (const BandPage &page : pages) {
        dev->jobinfo.width = page.width;
        dev->jobinfo.height = page.height;
        dev->page++;
        GetPageHeader(dev, dev->page - 1, 0);
        send_page(dev, page, bandHeight);
        GetPageTailer(dev);
    }
    if (job.duplex && pages.size() % 2 == 1)
        SendBlankPage(dev);
    dev->savetocollate = false;
    // The job tailer is encoded only after ProcessCollateCopies has replayed any extra copies and
    // closed the collate file.
    ProcessCollateCopies(dev);
    GetJobTailer(dev);
    flushData(dev);
}

std::vector<uint8_t> run_band_job(LPDEVDATA dev, const std::vector<BandPage> &pages, int bandHeight)
{
    FdCapture out(1);
    drive_band_job(dev, pages, bandHeight);
    return out.bytes();
}

pclxl::Stream parse_ok(const std::vector<uint8_t> &bytes)
{
    pclxl::Stream st;
    std::string err;
    // EXPECT_TRUE is non-fatal: a refused stream marks the test failed with the reader's message,
    // but whatever st holds is still returned.
    EXPECT_TRUE(pclxl::parse(bytes, st, &err)) << err;
    return st;
}
