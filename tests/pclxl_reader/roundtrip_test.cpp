// Real pages through the encoder and back: fixture PDFs rendered by
// Ghostscript at 600 dpi (band mode) or 300 dpi (image mode, printed at twice
// the size) must come back bit-exact from the reader.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "band_job.h"
#include "imagemode.h"
#include "fd_capture.h"
#include "pclxl_reader.h"
#include "raster_files.h"
#include "test_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

// EXPECT rather than ASSERT: a failed render is reported, but the caller goes on with whatever the
// raster holds.
Raster render(const char *pdf, int page, bool rgb, int dpi)
{
    Raster r;
    std::string err;
    EXPECT_TRUE(render_with_ghostscript(fixture(pdf), page, rgb, dpi, r, &err)) << err;
    return r;
}

// Takes the raster by value so its pixels can be moved into the page instead of copied.
BandPage band_page(Raster r)
{
    BandPage p;
    p.width = r.width;
    p.height = r.height;
    p.channels = r.channels;
    p.pixels = std::move(r.pixels);
    return p;
}

void round_trip_band_mode(const char *pdf, std::vector<int> pages, bool rgb)
{
    std::vector<BandPage> raster;
    for (int n : pages)
        raster.push_back(band_page(render(pdf, n, rgb, 600)));
    ASSERT_EQ(raster.size(), pages.size());
    LPDEVDATA dev = new_band_record(rgb ? 1 : 2);
    Bytes stream;
    {
        // Standard error is caught during the job so the encoder's log lines stay out of the test
        // output.
        FdCapture log(2);
        stream = run_band_job(dev, raster);
    }
    delete_band_record(dev);
    pclxl::Stream st = parse_ok(stream);
    ASSERT_EQ(st.pages.size(), pages.size());
    size_t rawBytes = 0;
    for (size_t i = 0; i < pages.size(); i++) {
        const BandPage &p = raster[i];
        rawBytes += p.pixels.size();
        EXPECT_EQ(st.pages[i].color_space, rgb ? 2 : 1);
        Bytes canvas;
        std::string err;
        // Band mode is compared at scale 1: each page must fill a canvas the raster's own size and
        // match it byte for byte.
        ASSERT_TRUE(pclxl::compose(st.pages[i], p.width, p.height, p.channels, 1, canvas, &err)) << err;
        EXPECT_TRUE(canvas == p.pixels) << pdf << " page " << pages[i] << " differs";
    }
    // The whole stream is measured against the raw pixel bytes of all pages together.
    EXPECT_LT(stream.size(), rawBytes) << "DeltaRow and white-band skipping make the stream smaller";
}

TEST(PclxlRoundTrip, TextPagesGreyAtSixHundredDpi)
{
    round_trip_band_mode("text.pdf", {1, 2, 3}, false);
}

TEST(PclxlRoundTrip, PhotoAndVectorPagesInColour)
{
    round_trip_band_mode("photo.pdf", {1}, true);
    round_trip_band_mode("vector.pdf", {2}, true);
}

TEST(PclxlRoundTrip, PhotoPageInGrey)
{
    round_trip_band_mode("photo.pdf", {1}, false);
}

void round_trip_image_mode(const char *pdf, bool rgb)
{
    Raster r = render(pdf, 1, rgb, 300);
    LPDEVDATA dev;
    {
        FdCapture log(2);
        dev = init_image_mode_dev_data("A4", "Plain", "Tray1", false, false, "", "", "", "", 600, 600, 0, 0, false,
                                       0, rgb ? 0 : 2, false, 0, false, 1, 7, 1, "user", "doc", 0, false, false,
                                       false, false, false, false);
    }
    ASSERT_TRUE(dev);
    dev->jobinfo.compress_mode = 1;
    // mkstemp rewrites the XXXXXX in place, so the path must be a writable array; the descriptor
    // is closed because write_file opens the file again by name.
    char path[] = "/tmp/kest-pages-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_TRUE(write_file(path, bmp_bytes(r)));
    Bytes stream;
    int result;
    {
        FdCapture log(2);
        // Standard output carries the PCL XL stream, so it is read while its capture is still
        // open; standard error holds only the log.
        FdCapture out(1);
        result = ProcessImageModePrint(dev, path);
        stream = out.bytes();
    }
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(dev->jobinfo.papersize, "A4") << "a 300 dpi A4 page doubles to A4";
    free_image_mode_dev_data(dev);
    pclxl::Stream st = parse_ok(stream);
    ASSERT_EQ(st.pages.size(), 1u);
    EXPECT_EQ(st.pages[0].text(pclxl::kMediaSize), "A4");
    Bytes canvas;
    std::string err;
    // The 300 dpi image is drawn at twice its size, so compose uses scale 2 on a canvas 100 pixels
    // narrower and shorter, the size image_mode_print_area returns for 50-pixel margins.
    int w = r.width - 100, rows = r.height - 100;
    ASSERT_TRUE(pclxl::compose(st.pages[0], w, rows, r.channels, 2, canvas, &err)) << err;
    EXPECT_TRUE(canvas == image_mode_print_area(r, 50, 50)) << pdf << " differs";
}

TEST(PclxlRoundTrip, ImageModeTextPageInGrey)
{
    round_trip_image_mode("text.pdf", false);
}

TEST(PclxlRoundTrip, ImageModePhotoPageInColour)
{
    round_trip_image_mode("photo.pdf", true);
}

}  // namespace
