/* The engine's inside as the print render uses it: whole pages at a dpi, band
 * by band, in grey or RGB, on another thread, and stopped. */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "kest_render.h"
#include "page_images.h"
#include "temp_dir.h"
#include "test_files.h"

namespace {

// Tests for the kest page raster as a print render drives it: canvas sizes for a page at a dpi,
// bands of any height against one whole-page band, drawing over white rows against a cleared band,
// RGB against grey, rendering on another thread, stopping, and refused arguments. Each test fills
// a kest_placement with kest_placement_at_dpi, builds a raster from that document, page and
// placement, renders bands into caller buffers, then frees the raster. The raster is freed before
// the open_document wrapper closes the document at the end of its scope. The wrapper cannot be
// copied, so only one destructor closes each handle.
struct open_document {
    kest_document *doc;
    explicit open_document(const std::string &path) : doc(kest_document_open(path.c_str(), nullptr)) {}
    ~open_document() { kest_document_close(doc); }
    open_document(const open_document &) = delete;
    open_document &operator=(const open_document &) = delete;
};

/* The whole canvas, rendered in bands of `band_rows`. */
std::vector<uint8_t> render_in_bands(kest_page_raster *raster, const kest_placement &p, int band_rows)
{
    // p.colour serves as the byte count per pixel, so a 100-pixel grey row gets a stride of 105;
    // the extra bytes check that the engine steps rows by the given stride rather than assuming
    // packed rows.
    const size_t stride = static_cast<size_t>(p.canvas_width) * p.colour + 5; /* padded rows work too */
    std::vector<uint8_t> padded(stride * p.canvas_height);
    for (int row = 0; row < p.canvas_height; row += band_rows) {
        // The last band is clipped to the rows left: a 1000-row canvas in 128-row bands ends with
        // a band of 104 rows at row 896.
        const int rows = std::min(band_rows, p.canvas_height - row);
        // Any band failure gives an empty vector, which callers test with empty() before
        // comparing.
        if (kest_page_raster_band(raster, row, rows, padded.data() + stride * row, stride) != 0)
            return {};
    }
    // The padding is dropped row by row, so the result is width × colour × height packed bytes and
    // compares directly with other renders.
    std::vector<uint8_t> packed;
    for (int row = 0; row < p.canvas_height; ++row)
        packed.insert(packed.end(), padded.begin() + stride * row,
                      padded.begin() + stride * row + static_cast<size_t>(p.canvas_width) * p.colour);
    return packed;
}

TEST(Placement, WholePageAtDpiHasTheRoundedUpPixelSize)
{
    open_document a4(fixture("text.pdf"));
    ASSERT_NE(a4.doc, nullptr);
    kest_placement p{};
    // 595 × 842 points at 600 dpi is 4958.3 × 7016.7 pixels, and both are rounded up.
    ASSERT_EQ(kest_placement_at_dpi(a4.doc, 0, 600, 600, 0, kest_colour_grey, &p), 0);
    EXPECT_EQ(p.canvas_width, 4959); /* 595 x 842 points */
    EXPECT_EQ(p.canvas_height, 7017);
    // After a quarter turn the page's 842-point side runs across at the x dpi (7017), and its
    // 595-point side runs down at 300 dpi: 2479.2 is rounded up to 2480.
    ASSERT_EQ(kest_placement_at_dpi(a4.doc, 0, 600, 300, 90, kest_colour_rgb, &p), 0);
    EXPECT_EQ(p.canvas_width, 7017);
    EXPECT_EQ(p.canvas_height, 2480);
    // Page 3 does not exist in this document, and a zero dpi is refused; both return -1.
    EXPECT_EQ(kest_placement_at_dpi(a4.doc, 3, 600, 600, 0, kest_colour_grey, &p), -1);
    EXPECT_EQ(kest_placement_at_dpi(a4.doc, 0, 0, 600, 0, kest_colour_grey, &p), -1);
}

TEST(Bands, AnyBandHeightGivesThePageUpToAntiAliasing)
{
    open_document doc(fixture("vector.pdf"));
    kest_placement p{};
    ASSERT_EQ(kest_placement_at_dpi(doc.doc, 1, 75, 75, 0, kest_colour_grey, &p), 0);
    kest_page_raster *raster = kest_page_raster_new(doc.doc, 1, &p);
    ASSERT_NE(raster, nullptr);
    // One band of every row is the reference that each banded render is measured against.
    const std::vector<uint8_t> whole = render_in_bands(raster, p, p.canvas_height);
    ASSERT_FALSE(whole.empty());
    // 37 divides no common canvas height, so the last band is short. The same raster renders again
    // for each height, so a raster can be drawn more than once.
    for (int band_rows : {1, 37, 128}) {
        const std::vector<uint8_t> banded = render_in_bands(raster, p, band_rows);
        ASSERT_EQ(banded.size(), whole.size());
        size_t differ = 0;
        int worst = 0;
        for (size_t i = 0; i < whole.size(); ++i) {
            differ += banded[i] != whole[i];
            // The bytes are promoted to int before subtracting, so abs sees the true signed
            // difference.
            worst = std::max(worst, std::abs(banded[i] - whole[i]));
        }
        /* Band edges may shift anti-aliasing by a trace, never more. */
        EXPECT_LE(worst, 24) << band_rows << " rows";
        // Fewer than one byte in twenty may differ at all.
        EXPECT_LT(differ, whole.size() / 20) << band_rows << " rows";
    }
    kest_page_raster_free(raster);
}

/* Drawing over rows kept white gives the very pixels of a cleared band, on
 * text, vector art and photos, in grey and RGB. */
TEST(Bands, OverWhiteRowsDrawsWhatACleanBandGets)
{
    struct Case {
        const char *pdf;
        int page;
        kest_colour colour;
    };
    // Text, vector art, a photo and a mixed page, half of them in grey and half in RGB.
    for (const Case &c : {Case{"text.pdf", 0, kest_colour_grey}, Case{"vector.pdf", 1, kest_colour_rgb},
                          Case{"photo.pdf", 0, kest_colour_grey}, Case{"mixed.pdf", 0, kest_colour_rgb}}) {
        open_document doc(fixture(c.pdf));
        kest_placement p{};
        ASSERT_EQ(kest_placement_at_dpi(doc.doc, c.page, 100, 100, 0, c.colour, &p), 0) << c.pdf;
        kest_page_raster *raster = kest_page_raster_new(doc.doc, c.page, &p);
        ASSERT_NE(raster, nullptr) << c.pdf;
        const size_t stride = static_cast<size_t>(p.canvas_width) * p.colour;
        // The band starts at row 200; on a short canvas it ends at the bottom instead of taking
        // 300 rows.
        const int rows = std::min(300, p.canvas_height - 200);
        /* A cleared band over leftovers of an earlier one, and white rows. */
        std::vector<uint8_t> cleared(stride * rows, 0x5A), over_white(stride * rows, 0xFF);
        // The 0x5A fill stands for an earlier band's leftovers, so the plain band call must
        // overwrite every byte it owns.
        ASSERT_EQ(kest_page_raster_band(raster, 200, rows, cleared.data(), stride), 0) << c.pdf;
        ASSERT_EQ(kest_page_raster_band_over_white(raster, 200, rows, over_white.data(), stride), 0) << c.pdf;
        // A band that came out all white would make the equality below pass trivially.
        EXPECT_TRUE(std::count(cleared.begin(), cleared.end(), 0xFF) < static_cast<long>(cleared.size()))
            << c.pdf << ": the band holds ink";
        EXPECT_EQ(cleared, over_white) << c.pdf;
        kest_page_raster_free(raster);
    }
}

TEST(Colour, RgbRenderMatchesTheGreyOne)
{
    open_document doc(fixture("photo.pdf"));
    kest_placement grey{}, rgb{};
    ASSERT_EQ(kest_placement_at_dpi(doc.doc, 0, 40, 40, 0, kest_colour_grey, &grey), 0);
    ASSERT_EQ(kest_placement_at_dpi(doc.doc, 0, 40, 40, 0, kest_colour_rgb, &rgb), 0);
    kest_page_raster *g = kest_page_raster_new(doc.doc, 0, &grey), *c = kest_page_raster_new(doc.doc, 0, &rgb);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(c, nullptr);
    grey_image from_grey{grey.canvas_width, grey.canvas_height, render_in_bands(g, grey, 64)};
    const std::vector<uint8_t> colour = render_in_bands(c, rgb, 64);
    grey_image from_rgb{rgb.canvas_width, rgb.canvas_height, {}};
    bool coloured = false;
    for (size_t i = 0; i + 2 < colour.size(); i += 3) {
        // The weights 77 + 150 + 29 sum to 256, so the shift divides by their total; white (255,
        // 255, 255) gives 255 × 256 >> 8 = 255.
        from_rgb.pixels.push_back(static_cast<uint8_t>((colour[i] * 77 + colour[i + 1] * 150 + colour[i + 2] * 29) >> 8));
        // At least one non-neutral pixel is needed, or the RGB path would not be exercised beyond
        // grey.
        coloured |= colour[i] != colour[i + 1] || colour[i + 1] != colour[i + 2];
    }
    EXPECT_TRUE(coloured) << "the photo has colour";
    const image_difference d = compare(from_grey, from_rgb);
    EXPECT_LT(d.mean, 6.0);
    EXPECT_LT(d.strong_share, 0.01);
    kest_page_raster_free(g);
    kest_page_raster_free(c);
}

/* The next page is prepared on this thread while another renders the current
 * one: the result is what a plain sequential render gives. */
TEST(Threads, RasterRendersOnAnotherThreadWhileTheDocumentGoesOn)
{
    open_document doc(fixture("long120.pdf"));
    const int pages = 6;
    std::vector<kest_placement> placements(pages);
    std::vector<std::vector<uint8_t>> sequential(pages), parallel(pages);
    for (int i = 0; i < pages; ++i) {
        // The reference pass creates, renders and frees each page's raster on this thread, one
        // page after another.
        ASSERT_EQ(kest_placement_at_dpi(doc.doc, i, 50, 50, 0, kest_colour_grey, &placements[i]), 0);
        kest_page_raster *r = kest_page_raster_new(doc.doc, i, &placements[i]);
        ASSERT_NE(r, nullptr);
        sequential[i] = render_in_bands(r, placements[i], 100);
        kest_page_raster_free(r);
    }
    kest_page_raster *current = kest_page_raster_new(doc.doc, 0, &placements[0]);
    for (int i = 0; i < pages; ++i) {
        // current is captured by value, so the worker keeps the raster it was given while this
        // thread replaces current with the next page's raster. The worker frees its raster when it
        // is done.
        std::thread worker([&, i, current] {
            parallel[i] = render_in_bands(current, placements[i], 100);
            kest_page_raster_free(current);
        });
        // The next raster is built from the same document while the worker is still rendering.
        // After the last page current becomes null, and the loop ends before any worker could
        // receive it.
        current = i + 1 < pages ? kest_page_raster_new(doc.doc, i + 1, &placements[i + 1]) : nullptr;
        // Joining before the next round keeps at most one worker alive and makes parallel[i]
        // complete before it is read.
        worker.join();
    }
    for (int i = 0; i < pages; ++i) {
        ASSERT_FALSE(parallel[i].empty());
        EXPECT_EQ(parallel[i], sequential[i]) << "page " << i + 1;
    }
    // Pages that rendered alike would make the page-by-page match prove nothing about which page
    // each raster drew.
    EXPECT_NE(sequential[0], sequential[1]) << "each page has its own number";
}

TEST(Stop, StoppedRasterRendersNoMoreBands)
{
    open_document doc(fixture("text.pdf"));
    kest_placement p{};
    ASSERT_EQ(kest_placement_at_dpi(doc.doc, 0, 30, 30, 0, kest_colour_grey, &p), 0);
    kest_page_raster *raster = kest_page_raster_new(doc.doc, 0, &p);
    std::vector<uint8_t> band(static_cast<size_t>(p.canvas_width) * 10);
    EXPECT_EQ(kest_page_raster_band(raster, 0, 10, band.data(), p.canvas_width), 0);
    // Only the later band is refused; the raster still has to be freed afterwards.
    kest_page_raster_stop(raster);
    EXPECT_EQ(kest_page_raster_band(raster, 10, 10, band.data(), p.canvas_width), -1);
    kest_page_raster_free(raster);
}

TEST(Bands, OutOfCanvasOrNarrowStrideIsRefused)
{
    open_document doc(fixture("text.pdf"));
    kest_placement p{};
    ASSERT_EQ(kest_placement_at_dpi(doc.doc, 0, 30, 30, 0, kest_colour_rgb, &p), 0);
    kest_page_raster *raster = kest_page_raster_new(doc.doc, 0, &p);
    ASSERT_NE(raster, nullptr);
    const size_t stride = static_cast<size_t>(p.canvas_width) * 3;
    std::vector<uint8_t> band(stride * 10);
    // Rows past the bottom, a negative first row, zero rows, a stride one byte short of an RGB
    // row, and a null buffer each return -1.
    EXPECT_EQ(kest_page_raster_band(raster, p.canvas_height - 5, 10, band.data(), stride), -1);
    EXPECT_EQ(kest_page_raster_band(raster, -1, 10, band.data(), stride), -1);
    EXPECT_EQ(kest_page_raster_band(raster, 0, 0, band.data(), stride), -1);
    EXPECT_EQ(kest_page_raster_band(raster, 0, 10, band.data(), stride - 1), -1);
    EXPECT_EQ(kest_page_raster_band(raster, 0, 10, nullptr, stride), -1);
    kest_page_raster_free(raster);

    // Each case starts from a placement that works and spoils one field. 45° is not a quarter
    // turn, and a zero width is refused; page 5 and a null document are refused too.
    kest_placement bad = p;
    bad.rotation = 45;
    EXPECT_EQ(kest_page_raster_new(doc.doc, 0, &bad), nullptr);
    bad = p;
    bad.width = 0;
    EXPECT_EQ(kest_page_raster_new(doc.doc, 0, &bad), nullptr);
    EXPECT_EQ(kest_page_raster_new(doc.doc, 5, &p), nullptr);
    EXPECT_EQ(kest_page_raster_new(nullptr, 0, &p), nullptr);
}

} // namespace
