// Image-mode page drivers on real BMP files: good pages read back through the
// reader, bad pages refused with their messages and nothing sent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "band_job.h"
#include "fd_capture.h"
#include "pclxl_reader.h"
#include "raster_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Starts all white (0xFF), then paints a striped pattern only in rows 60 to height-61, leaving 60
// white rows at the top and at the bottom. Here x counts bytes across a row, so a three-channel
// row runs to 3*width. Each painted byte is where (x/5 + y/3) % 4 == 0 and holds x*7+y cut to a
// byte. For height 330, the painted rows are 60 to 269.
Raster pattern(int width, int height, int channels)
{
    Raster r;
    r.width = width;
    r.height = height;
    r.channels = channels;
    r.pixels.assign((size_t)width * height * channels, 0xFF);
    for (int y = 60; y < height - 60; y++)
        for (int x = 0; x < width * channels; x++)
            if ((x / 5 + y / 3) % 4 == 0)
                r.pixels[(size_t)y * width * channels + x] = (uint8_t)(x * 7 + y);
    return r;
}

// Gives each test its own temporary folder. TearDown resets the global job_canceled so a cancelled
// test cannot leak into later ones. It also removes page.bmp and the folder.
class ImageModeDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array and not a
        // literal.
        char dir[] = "/tmp/kest-imagemode-XXXXXX";
        ASSERT_TRUE(mkdtemp(dir));
        folder = dir;
    }
    void TearDown() override
    {
        job_canceled = 0;
        // The driver should already have removed page.bmp, but unlinking it again lets rmdir
        // succeed, since rmdir only removes an empty folder.
        std::string cmd = folder + "/page.bmp";
        unlink(cmd.c_str());
        rmdir(folder.c_str());
    }
    // The image buffer defaults to 4 << 20 = 4194304 bytes. The refusal case that declares 5 << 20
    // bytes is built to exceed it. Pair each record() with release(), which frees the malloc'd
    // buffer before deleting the record.
    LPDEVDATA record(int color, size_t bufferBytes = 4u << 20)
    {
        LPDEVDATA dev = new_band_record(color);
        dev->pImgBuf = (unsigned char *)std::malloc(bufferBytes);
        dev->pImgBufLen = (int)bufferBytes;
        return dev;
    }
    void release(LPDEVDATA dev)
    {
        std::free(dev->pImgBuf);
        delete_band_record(dev);
    }
    // Every call writes the same folder/page.bmp, so a later call overwrites an earlier one.
    // EXPECT is used because ASSERT cannot appear in a function that returns a value.
    std::string page_file(const Bytes &bmp)
    {
        std::string path = folder + "/page.bmp";
        EXPECT_TRUE(write_file(path, bmp));
        return path;
    }
    static bool exists(const std::string &path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }
    std::string folder;
};

// Each raster is the print area plus c.margin on every side. For margin 50 that is 410x330 around
// 310x230. For margin 100 it is 510x430 around the same 310x230. The job width and height must
// therefore always come out as 620 by 460.
TEST_F(ImageModeDriver, PagePrintsAtTwiceItsSizeWithoutMargins)
{
    struct Case {
        int channels, res, margin, band;
    };
    for (const Case c : {Case{1, 600, 50, 128}, Case{3, 600, 50, 128}, Case{1, 1200, 100, 64}}) {
        // Colour code 2 goes with one-channel pages and 1 with three-channel pages. The refusal
        // cases show that the wrong pairing fails with "bit count error".
        LPDEVDATA dev = record(c.channels == 1 ? 2 : 1);
        dev->jobinfo.xres = dev->jobinfo.yres = c.res;
        Raster r = pattern(410 + 2 * (c.margin - 50), 330 + 2 * (c.margin - 50), c.channels);
        std::string path = page_file(bmp_bytes(r));
        Bytes stream;
        int result;
        {
            FdCapture log(2);
            FdCapture out(1);
            // The order is job header, then page, then job tailer. flushData pushes out the bytes
            // still held in the output cache; without it, the tail of the stream would be missing
            // and parsing would fail.
            GetJobHeader(dev);
            dev->page = 1;
            result = ProcessImageModePrintByPage(dev, path.c_str());
            GetJobTailer(dev);
            flushData(dev);
            stream = out.bytes();
        }
        std::string which = "channels " + std::to_string(c.channels) + " at " + std::to_string(c.res);
        EXPECT_EQ(result, 1) << which;
        // The page file is deleted even when the page prints.
        EXPECT_FALSE(exists(path)) << "the page file is removed";
        EXPECT_EQ(dev->jobinfo.width, 2 * 310) << which;
        EXPECT_EQ(dev->jobinfo.height, 2 * 230) << which;
        pclxl::Stream st;
        std::string err;
        ASSERT_TRUE(pclxl::parse(stream, st, &err)) << err;
        ASSERT_EQ(st.pages.size(), 1u);
        ASSERT_FALSE(st.pages[0].images.empty());
        for (const pclxl::Image &im : st.pages[0].images)
            EXPECT_LE(im.src_height, c.band) << which;
        if (c.res == 600) {   // leading white lines are skipped: the first band starts with 11 of them
            // Positions are in doubled output rows, so 11 skipped page rows give y = 22.
            EXPECT_EQ(st.pages[0].images[0].y, 2 * 11);
        }
        Bytes canvas;
        // compose is given the undoubled 310 by 230 area and the factor 2. Its canvas must match
        // the raster with c.margin trimmed from each side.
        ASSERT_TRUE(pclxl::compose(st.pages[0], 310, 230, c.channels, 2, canvas, &err)) << err;
        EXPECT_TRUE(canvas == image_mode_print_area(r, c.margin, c.margin)) << which;
        release(dev);
    }
}

// Two BMPs back to back make a two-page file. Two collated copies must yield four pages, each with
// copies 1. Page i must carry as many images as page i % 2, and the collate file must be gone
// afterwards.
TEST_F(ImageModeDriver, WholeJobReplaysCollatedCopies)
{
    LPDEVDATA dev = record(2);
    std::strcpy(dev->collateTempFile, "/tmp/kest-collate-XXXXXX");
    dev->collateFile = mkstemp(dev->collateTempFile);
    ASSERT_GT(dev->collateFile, 0);
    std::string collatePath = dev->collateTempFile;
    dev->jobinfo.collate = 1;
    dev->jobinfo.copies = 2;
    Bytes file = bmp_bytes(pattern(300, 300, 1));
    Bytes second = bmp_bytes(pattern(300, 400, 1));
    file.insert(file.end(), second.begin(), second.end());
    std::string path = page_file(file);
    Bytes stream;
    {
        FdCapture err(2);
        FdCapture out(1);
        // The whole-job driver returns 0 here. The per-page driver instead returns 1 for a printed
        // page and 0 for a refused one.
        EXPECT_EQ(ProcessImageModePrint(dev, path.c_str()), 0);
        stream = out.bytes();
    }
    pclxl::Stream st;
    std::string error;
    ASSERT_TRUE(pclxl::parse(stream, st, &error)) << error;
    ASSERT_EQ(st.pages.size(), 4u);
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(st.pages[i].copies, 1);
        EXPECT_EQ(st.pages[i].images.size(), st.pages[i % 2].images.size());
    }
    EXPECT_FALSE(exists(collatePath));
    release(dev);
}

// Three pages with duplex on must be padded to four, and the fourth must carry no graphics. With
// compress_mode 1 the all-white middle page sends no image. With compress_mode 0, all three of its
// bands are sent.
TEST_F(ImageModeDriver, WholeJobPadsDuplexAndSkipsWhiteBandsOnlyWhenAsked)
{
    for (int compress : {1, 0}) {
        LPDEVDATA dev = record(2);
        dev->jobinfo.duplex = 1;
        dev->jobinfo.compress_mode = (unsigned char)compress;
        Raster blank = pattern(300, 400, 1);
        // This makes a fully white page the same size as the others.
        std::fill(blank.pixels.begin(), blank.pixels.end(), 0xFF);
        Bytes file;
        for (const Raster &r : {pattern(300, 400, 1), blank, pattern(300, 400, 1)}) {
            Bytes b = bmp_bytes(r);
            file.insert(file.end(), b.begin(), b.end());
        }
        std::string path = page_file(file);
        Bytes stream;
        std::string log;
        int result;
        {
            FdCapture err(2);
            FdCapture out(1);
            result = ProcessImageModePrint(dev, path.c_str());
            stream = out.bytes();
            log = err.text();
        }
        EXPECT_EQ(result, 0);
        EXPECT_NE(log.find("INFO: Ready to print.\n"), std::string::npos);
        EXPECT_FALSE(exists(path));
        pclxl::Stream st;
        std::string error;
        ASSERT_TRUE(pclxl::parse(stream, st, &error)) << error;
        ASSERT_EQ(st.pages.size(), 4u);
        EXPECT_FALSE(st.pages[3].graphics) << "blank back page";
        if (compress)
            EXPECT_TRUE(st.pages[1].images.empty()) << "white page sends no image";
        else
            EXPECT_EQ(st.pages[1].images.size(), 3u) << "every band is sent";
        release(dev);
    }
}

TEST_F(ImageModeDriver, BadPagesAreRefusedWithTheirMessages)
{
    struct Case {
        const char *name;
        std::function<void(Bytes &)> damage;
        int color;
        const char *message;
    };
    // Writes v little-endian at byte at, which is how BMP headers store their 32-bit fields.
    auto set32 = [](Bytes &b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            b[at + i] = (uint8_t)(v >> (8 * i));
    };
    // The damaged BMP fields are: file size at 2, info header size at 14, width at 18, height at
    // 22, bits per pixel at 28, and image size at 34. A grey 300x300 page has 300-byte rows, so
    // 300*100 bytes covers only a third of them. A 24-bit version needs 300*300*3 = 270000.
    // (uint32_t)-300 reads back as a height of -300.
    const Case cases[] = {
        {"bad magic", [](Bytes &b) { b[0] = 'X'; }, 2, "DEBUG: bitmap  type is"},
        {"zero file size", [&](Bytes &b) { set32(b, 2, 0); }, 2, "DEBUG: bitmap  type is"},
        {"short info header", [&](Bytes &b) { set32(b, 14, 12); }, 2, "size is 12,"},
        {"long info header", [&](Bytes &b) { set32(b, 14, 64); }, 2, "size is 64,"},
        {"16 bits a pixel", [](Bytes &b) { b[28] = 16; }, 2, "bitcount is 16,"},
        {"zero width", [&](Bytes &b) { set32(b, 18, 0); }, 2, "width is 0,"},
        {"zero height", [&](Bytes &b) { set32(b, 22, 0); }, 2, "height is 0,"},
        {"negative height", [&](Bytes &b) { set32(b, 22, (uint32_t)-300); }, 2, "height is -300,"},
        {"zero image size", [&](Bytes &b) { set32(b, 34, 0); }, 2, "image size is 0,"},
        {"image larger than the page buffer", [&](Bytes &b) { set32(b, 34, 5u << 20); }, 2, "image size is 5242880,"},
        {"image size below its rows", [&](Bytes &b) { set32(b, 34, 300 * 100); }, 2, "image size is 30000,"},
        {"grey job, colour page", [&](Bytes &b) { b[28] = 24; set32(b, 34, 300 * 300 * 3); }, 2, "DEBUG:: bit count error!\n"},
        {"colour job, grey page", [](Bytes &) {}, 1, "DEBUG:: bit count error!\n"},
        {"truncated pixels", [](Bytes &b) { b.resize(b.size() - 1000); }, 2, "DEBUG:: read fail!\n"},
        {"no printable area", [&](Bytes &b) { set32(b, 18, 100); set32(b, 34, 100 * 300); }, 2, "fwImgWPixel=0 "},
        {"over the 600 dpi size limit", [&](Bytes &b) { set32(b, 18, 3805); set32(b, 22, 200); set32(b, 34, 3808 * 200); },
         2, "The Papersize Not Support"},
    };
    for (const Case &c : cases) {
        Bytes bmp = bmp_bytes(pattern(300, 300, 1));
        // BMP rows are padded to four bytes, so a width of 3805 stores 3808-byte rows. The file is
        // grown to a 14-byte file header, a 40-byte info header, a 1024-byte palette and 3808*200
        // pixel bytes. The added bytes are white.
        if (std::string(c.name) == "over the 600 dpi size limit")
            bmp.resize(14 + 40 + 1024 + 3808 * 200, 0xFF);
        c.damage(bmp);
        LPDEVDATA dev = record(c.color);
        dev->page = 1;
        std::string path = page_file(bmp);
        int result;
        std::string log;
        Bytes stream;
        {
            FdCapture err(2);
            FdCapture out(1);
            result = ProcessImageModePrintByPage(dev, path.c_str());
            stream = out.bytes();
            log = err.text();
        }
        // Every refusal must return 0, log its message and the LEAVE line, write nothing to
        // stdout, and still delete the page file.
        EXPECT_EQ(result, 0) << c.name;
        EXPECT_NE(log.find(c.message), std::string::npos) << c.name << "\n" << log;
        EXPECT_NE(log.find("DEBUG:ProcessImageModePrintByPage===LEAVE\n"), std::string::npos) << c.name;
        EXPECT_TRUE(stream.empty()) << c.name;
        EXPECT_FALSE(exists(path)) << c.name;
        release(dev);
    }
}

// A missing file and an empty file both return -1. A file whose second magic byte is 'X' returns 1
// with "No pages found". None of them may write any output.
TEST_F(ImageModeDriver, WholeJobFilesThatCannotBeUsed)
{
    LPDEVDATA dev = record(2);
    Bytes bad = bmp_bytes(pattern(200, 200, 1));
    bad[1] = 'X';
    // Both page_file calls use folder/page.bmp, so the empty-file run must come before
    // page_file(bad) overwrites that path.
    std::string missing = folder + "/missing.bmp", empty = page_file({});
    int results[3];
    std::string log;
    Bytes stream;
    {
        FdCapture err(2);
        FdCapture out(1);
        results[0] = ProcessImageModePrint(dev, missing.c_str());
        results[1] = ProcessImageModePrint(dev, empty.c_str());
        results[2] = ProcessImageModePrint(dev, page_file(bad).c_str());
        stream = out.bytes();
        log = err.text();
    }
    EXPECT_EQ(results[0], -1);
    EXPECT_EQ(results[1], -1);
    EXPECT_EQ(results[2], 1);
    EXPECT_NE(log.find("DEBUG: access rawdatafile fail!\n"), std::string::npos) << log;
    EXPECT_NE(log.find("DEBUG: rawdata file size is 0!\n"), std::string::npos) << log;
    EXPECT_NE(log.find("ERROR: No pages found!\n"), std::string::npos) << log;
    EXPECT_TRUE(stream.empty()) << "no session was opened, none is closed";
    release(dev);
}

TEST_F(ImageModeDriver, BadSecondPageStillClosesTheSession)
{
    LPDEVDATA dev = record(2);
    Bytes file = bmp_bytes(pattern(300, 300, 1));
    Bytes second = bmp_bytes(pattern(300, 300, 1));
    second[28] = 24;   // a colour page in a grey job
    file.insert(file.end(), second.begin(), second.end());
    std::string path = page_file(file);
    Bytes stream;
    int result;
    {
        FdCapture err(2);
        FdCapture out(1);
        result = ProcessImageModePrint(dev, path.c_str());
        stream = out.bytes();
    }
    // The bad second page still returns 0. The stream must parse with just the first page, which
    // shows that the job tail was still written.
    EXPECT_EQ(result, 0);
    pclxl::Stream st;
    std::string error;
    ASSERT_TRUE(pclxl::parse(stream, st, &error)) << error;
    EXPECT_EQ(st.pages.size(), 1u);
    release(dev);
}

TEST_F(ImageModeDriver, CancelledJobReadsNothing)
{
    LPDEVDATA dev = record(2);
    std::string path = page_file(bmp_bytes(pattern(300, 300, 1)));
    // The global flag is set before the call, so the driver stops at once. TearDown clears it
    // again.
    job_canceled = 1;
    FdCapture err(2);
    EXPECT_EQ(ProcessImageModePrintByPage(dev, path.c_str()), 0);
    EXPECT_NE(err.text().find("DEBUG: job is canceleds!\n"), std::string::npos);
    release(dev);
}

}  // namespace
