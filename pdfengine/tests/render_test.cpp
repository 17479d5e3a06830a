/* gdifilter's page render: agreement with an independent renderer, placement,
 * rotation, the flag buffer, bands, and settings that must be refused. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "engine_render.h"
#include "page_images.h"
#include "temp_dir.h"
#include "test_files.h"
#include "velora_pdf_engine.h"

namespace {

struct pdftoppm_case {
    const char *file;
    int index;
};

class AgreesWithPoppler : public testing::TestWithParam<pdftoppm_case> {};

/* Same page, same resolution: the two renderers differ only where edges are
 * anti-aliased or glyphs placed a pixel apart. */
TEST_P(AgreesWithPoppler, WithinAntiAliasing)
{
    const int dpi = 100;
    const std::string pdf = fixture(GetParam().file);
    const grey_image ours = render_page(pdf, GetParam().index, dpi);
    const grey_image theirs = render_with_pdftoppm(pdf, GetParam().index + 1, dpi);
    ASSERT_FALSE(ours.pixels.empty());
    ASSERT_FALSE(theirs.pixels.empty());
    EXPECT_EQ(ours.width, theirs.width);
    EXPECT_EQ(ours.height, theirs.height);
    EXPECT_GT(ours.ink(), 0.005);
    const image_difference d = compare_coarse(ours, theirs);
    EXPECT_LT(d.mean, 8.0);
    EXPECT_LT(d.strong_share, 0.002);
}

INSTANTIATE_TEST_SUITE_P(Pages, AgreesWithPoppler,
                         testing::Values(pdftoppm_case{"text.pdf", 0}, pdftoppm_case{"vector.pdf", 1},
                                         pdftoppm_case{"photo.pdf", 0}, pdftoppm_case{"rotate90.pdf", 0},
                                         pdftoppm_case{"mixed.pdf", 2}),
                         [](const testing::TestParamInfo<pdftoppm_case> &info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.')) + std::to_string(info.param.index + 1);
                         });

grey_image crop(const grey_image &in, int x0, int y0, int w, int h)
{
    grey_image out;
    out.width = w;
    out.height = h;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            out.pixels.push_back(in.at(x, y));
    return out;
}

TEST(Placement, PageFillsItsRectangleAndTheRestStaysWhite)
{
    const std::string pdf = fixture("vector.pdf");
    std::vector<unsigned char> flags, page_flags;
    const grey_image page = render_with(pdf, grey_setting(298, 421), page_flags);
    RenderPageSetting s = grey_setting(400, 500);
    s.startX = 60;
    s.startY = 40;
    s.sizeX = 298;
    s.sizeY = 421;
    const grey_image placed = render_with(pdf, s, flags);
    ASSERT_FALSE(placed.pixels.empty());
    EXPECT_EQ(crop(placed, 60, 40, 298, 421).pixels, page.pixels);
    for (int y = 0; y < placed.height; ++y) {
        for (int x = 0; x < placed.width; ++x) {
            if (x < 60 || x >= 358 || y < 40 || y >= 461) {
                ASSERT_EQ(placed.at(x, y), 255) << x << "," << y;
            }
        }
    }
}

/* Bitmaps are reused from page to page: what the last page left in the buffer
 * must not show through where this page leaves paper white. */
TEST(Placement, ReusedBitmapStartsWhite)
{
    const std::string pdf = fixture("vector.pdf");
    std::vector<unsigned char> flags;
    const grey_image full = render_with(pdf, grey_setting(400, 500), flags);
    ASSERT_GT(full.ink(), 0.01);
    RenderPageSetting s = grey_setting(400, 500);
    s.startX = 300;
    s.startY = 400;
    s.sizeX = 80;
    s.sizeY = 90;
    const grey_image corner = render_with(pdf, s, flags);
    ASSERT_FALSE(corner.pixels.empty());
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 300; ++x) {
            ASSERT_EQ(corner.at(x, y), 255) << x << "," << y;
        }
    }
}

/* Documents on different threads render at the same time, each as it does
 * alone. */
TEST(Threads, DocumentsRenderConcurrently)
{
    const std::vector<std::string> files = {fixture("text.pdf"), fixture("photo.pdf"), fixture("vector.pdf"),
                                            fixture("rotate90.pdf")};
    std::vector<grey_image> alone, together(files.size());
    for (const std::string &f : files)
        alone.push_back(render_page(f, 0, 40));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < files.size(); ++i)
        threads.emplace_back([&, i] {
            for (int round = 0; round < 3; ++round)
                together[i] = render_page(files[i], 0, 40);
        });
    for (std::thread &t : threads)
        t.join();
    for (size_t i = 0; i < files.size(); ++i) {
        ASSERT_FALSE(alone[i].pixels.empty());
        EXPECT_EQ(together[i].pixels, alone[i].pixels) << files[i];
    }
}

TEST(Flags, MarkExactlyThePixelsWithInk)
{
    std::vector<unsigned char> flags;
    const grey_image image = render_with(fixture("photo.pdf"), grey_setting(298, 421), flags);
    ASSERT_FALSE(image.pixels.empty());
    size_t marked = 0;
    for (size_t i = 0; i < flags.size(); ++i) {
        ASSERT_EQ(flags[i], image.pixels[i] != 255 ? 1 : 0) << i;
        marked += flags[i];
    }
    EXPECT_GT(marked, 0u);
    EXPECT_LT(marked, flags.size());
}

/* Turning the page by a half turn gives the unturned render upside down. */
TEST(Rotation, HalfTurnIsThePageUpsideDown)
{
    const std::string pdf = fixture("vector.pdf");
    std::vector<unsigned char> flags;
    const grey_image upright = render_with(pdf, grey_setting(298, 421), flags);
    RenderPageSetting s = grey_setting(298, 421);
    s.rotation = 180;
    const grey_image turned = render_with(pdf, s, flags);
    grey_image back = turned;
    std::reverse(back.pixels.begin(), back.pixels.end());
    const image_difference d = compare(back, upright);
    EXPECT_LT(d.mean, 1.0);
    EXPECT_LT(d.strong_share, 0.002);
}

/* A quarter turn clockwise: the page's left edge comes to the top. */
TEST(Rotation, QuarterTurnIsClockwise)
{
    const std::string pdf = fixture("vector.pdf");
    std::vector<unsigned char> flags;
    const grey_image upright = render_with(pdf, grey_setting(298, 421), flags);
    RenderPageSetting s = grey_setting(421, 298);
    s.rotation = 90;
    const grey_image turned = render_with(pdf, s, flags);
    ASSERT_FALSE(turned.pixels.empty());
    grey_image back; /* turn it back counter-clockwise */
    back.width = 298;
    back.height = 421;
    for (int y = 0; y < 421; ++y)
        for (int x = 0; x < 298; ++x)
            back.pixels.push_back(turned.at(420 - y, x));
    const image_difference d = compare(back, upright);
    EXPECT_LT(d.mean, 1.0);
    EXPECT_LT(d.strong_share, 0.002);
}

struct refused_case {
    const char *what;
    void (*spoil)(RenderPageSetting &);
};

class Refused : public testing::TestWithParam<refused_case> {};

TEST_P(Refused, GivesNoBitmap)
{
    RenderPageSetting s = grey_setting(100, 140);
    GetParam().spoil(s);
    std::vector<unsigned char> flags;
    EXPECT_TRUE(render_with(fixture("text.pdf"), s, flags).pixels.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Settings, Refused,
    testing::Values(refused_case{"rgb", [](RenderPageSetting &s) { s.renderBmpFormat = 3; }},
                    refused_case{"mmap", [](RenderPageSetting &s) { s.useMmap = true; }},
                    refused_case{"no_width", [](RenderPageSetting &s) { s.width = 0; }},
                    refused_case{"negative_height", [](RenderPageSetting &s) { s.height = -140; }},
                    refused_case{"no_size", [](RenderPageSetting &s) { s.sizeX = 0; }},
                    refused_case{"odd_rotation", [](RenderPageSetting &s) { s.rotation = 30; }}),
    [](const testing::TestParamInfo<refused_case> &info) { return std::string(info.param.what); });

TEST(Refused, ShortOrMissingFlagBufferAndAbsurdSizes)
{
    FPDF_DOCUMENT doc = FPDF_LoadDocument(fixture("text.pdf").c_str(), "");
    FPDF_PAGE page = FPDF_LoadPage(doc, 0);
    ASSERT_NE(page, nullptr);
    RenderPageSetting s = grey_setting(100, 140);
    std::vector<unsigned char> flags(100 * 140);
    EXPECT_EQ(VELORA_RenderPageToBmpAndFlagBmp2(page, flags.data(), flags.size() - 1, &s), nullptr);
    EXPECT_EQ(VELORA_RenderPageToBmpAndFlagBmp2(page, nullptr, flags.size(), &s), nullptr);
    EXPECT_EQ(VELORA_RenderPageToBmpAndFlagBmp2(page, flags.data(), flags.size(), nullptr), nullptr);
    EXPECT_EQ(VELORA_RenderPageToBmpAndFlagBmp2(nullptr, flags.data(), flags.size(), &s), nullptr);
    /* 100000 x 100000 pixels would be 10 GB: refused before any allocation. */
    RenderPageSetting huge = grey_setting(100000, 100000);
    EXPECT_EQ(VELORA_RenderPageToBmpAndFlagBmp2(page, flags.data(), SIZE_MAX, &huge), nullptr);
    FPDF_ClosePage(page);
    FPDF_CloseDocument(doc);
}

/* A page without images in uneven bands, drawn on another thread than the
 * one that recorded it, is the page of the whole-page call; bands outside
 * the page are refused. */
TEST(Bands, MatchTheWholePageAndStayInside)
{
    const std::string pdf = fixture("mixed.pdf");
    RenderPageSetting s = grey_setting(300, 420);
    s.startX = 10;
    s.sizeX = 280;
    s.rotation = 90;
    std::vector<unsigned char> flags;
    const grey_image whole = render_with(pdf, s, flags);
    ASSERT_FALSE(whole.pixels.empty());

    FPDF_DOCUMENT doc = FPDF_LoadDocument(pdf.c_str(), "");
    FPDF_PAGE page = FPDF_LoadPage(doc, 0);
    VELORA_PAGE_BANDS *bands = VELORA_OpenPageBands(page, &s);
    ASSERT_NE(bands, nullptr);
    const size_t stride = 304;
    std::vector<unsigned char> banded(stride * 420, 0);
    std::thread worker([&] {
        for (int first = 0, rows = 7; first < 420; first += rows, rows = rows * 2 + 1)
            EXPECT_EQ(0, VELORA_RenderPageBand(bands, first, std::min(rows, 420 - first), &banded[first * stride],
                                               stride));
    });
    worker.join();
    for (int y = 0; y < 420; ++y)
        ASSERT_TRUE(std::equal(whole.pixels.begin() + y * 300, whole.pixels.begin() + (y + 1) * 300,
                               banded.begin() + y * stride))
            << "row " << y;
    unsigned char row[304];
    EXPECT_EQ(-1, VELORA_RenderPageBand(bands, 415, 6, row, stride));
    EXPECT_EQ(-1, VELORA_RenderPageBand(bands, -1, 1, row, stride));
    EXPECT_EQ(-1, VELORA_RenderPageBand(bands, 0, 1, row, 299));
    EXPECT_EQ(-1, VELORA_RenderPageBand(nullptr, 0, 1, row, stride));
    VELORA_ClosePageBands(bands);
    VELORA_ClosePageBands(nullptr);
    RenderPageSetting bad = s;
    bad.rotation = 30;
    EXPECT_EQ(VELORA_OpenPageBands(page, &bad), nullptr);
    EXPECT_EQ(VELORA_OpenPageBands(nullptr, &s), nullptr);
    FPDF_ClosePage(page);
    FPDF_CloseDocument(doc);
}

/* Page `index` of `pdf` at 150 dpi in bands: cut where the engine says
 * (`fixed` 0) or every `fixed` rows. The whole page is the one band of
 * every row. `largest` gets the tallest band. */
std::vector<unsigned char> render_bands(const std::string &pdf, int index, int wanted, int fixed, int &largest)
{
    std::vector<unsigned char> pixels;
    FPDF_DOCUMENT doc = FPDF_LoadDocument(pdf.c_str(), "");
    FPDF_PAGE page = doc ? FPDF_LoadPage(doc, index) : nullptr;
    const RenderPageSetting s = page ? grey_setting(static_cast<int>(FPDF_GetPageWidth(page) * 150 / 72),
                                                    static_cast<int>(FPDF_GetPageHeight(page) * 150 / 72))
                                     : RenderPageSetting{};
    VELORA_PAGE_BANDS *bands = page ? VELORA_OpenPageBands(page, &s) : nullptr;
    largest = 0;
    if (bands) {
        pixels.resize(static_cast<size_t>(s.width) * s.height);
        for (int first = 0, rows = 0; first < s.height; first += rows) {
            rows = fixed ? std::min(fixed, s.height - first) : VELORA_PageBandRows(bands, first, wanted);
            largest = std::max(largest, rows);
            if (rows <= 0 || VELORA_RenderPageBand(bands, first, rows, &pixels[static_cast<size_t>(first) * s.width],
                                                   static_cast<size_t>(s.width)) != 0) {
                pixels.clear();
                break;
            }
        }
    }
    VELORA_ClosePageBands(bands);
    if (page)
        FPDF_ClosePage(page);
    if (doc)
        FPDF_CloseDocument(doc);
    return pixels;
}

struct cut_case {
    const char *file;
    int index;
    int largest_at_most; /* the tallest band for a wanted height of 29 rows */
};

class CutWhereThePageAllows : public testing::TestWithParam<cut_case> {};

/* Bands cut every few rows differ from the whole page where slanted edges
 * and images cross the cuts; cut where VELORA_PageBandRows says, they are
 * the whole page to the pixel, whatever band height is asked for. Text is
 * cut between its lines: its bands stay within a line of the height asked
 * for, while a drawing or photo keeps the rows it spans together. */
TEST_P(CutWhereThePageAllows, BandsGiveTheWholePageExactly)
{
    const std::string pdf = fixture(GetParam().file);
    int largest = 0;
    const std::vector<unsigned char> whole = render_bands(pdf, GetParam().index, 0, 1 << 20, largest);
    ASSERT_FALSE(whole.empty());
    for (const int wanted : {29, 300}) {
        const std::vector<unsigned char> cut = render_bands(pdf, GetParam().index, wanted, 0, largest);
        ASSERT_EQ(cut.size(), whole.size());
        EXPECT_TRUE(cut == whole) << "asking for " << wanted << " rows";
        if (wanted == 29) {
            EXPECT_LE(largest, GetParam().largest_at_most);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, CutWhereThePageAllows,
                         testing::Values(cut_case{"text.pdf", 0, 100}, cut_case{"vector.pdf", 0, 1754},
                                         cut_case{"vector.pdf", 1, 1754}, cut_case{"photo.pdf", 0, 1754},
                                         cut_case{"document.pdf", 0, 400}, cut_case{"rotate90.pdf", 0, 1240}),
                         [](const testing::TestParamInfo<cut_case> &info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.')) + std::to_string(info.param.index + 1);
                         });

/* The fixtures show the fault the cuts avoid: every 29 rows, a page with
 * slanted paths and one with a scaled photo come out otherwise. */
TEST(CutWhereThePageAllows, FixedCutsWouldChangeSlantedPathsAndImages)
{
    for (const char *file : {"vector.pdf", "photo.pdf"}) {
        int largest = 0;
        const std::vector<unsigned char> whole = render_bands(fixture(file), 0, 0, 1 << 20, largest);
        const std::vector<unsigned char> cut = render_bands(fixture(file), 0, 0, 29, largest);
        ASSERT_FALSE(whole.empty());
        EXPECT_FALSE(cut == whole) << file;
    }
}

TEST(CutWhereThePageAllows, RefusesRowsOutsideThePage)
{
    FPDF_DOCUMENT doc = FPDF_LoadDocument(fixture("text.pdf").c_str(), "");
    FPDF_PAGE page = FPDF_LoadPage(doc, 0);
    const RenderPageSetting s = grey_setting(100, 140);
    VELORA_PAGE_BANDS *bands = VELORA_OpenPageBands(page, &s);
    ASSERT_NE(bands, nullptr);
    EXPECT_EQ(VELORA_PageBandRows(bands, 0, 1000), 140);
    EXPECT_EQ(VELORA_PageBandRows(bands, 139, 5), 1);
    EXPECT_EQ(VELORA_PageBandRows(bands, 140, 5), -1);
    EXPECT_EQ(VELORA_PageBandRows(bands, -1, 5), -1);
    EXPECT_EQ(VELORA_PageBandRows(bands, 0, 0), -1);
    EXPECT_EQ(VELORA_PageBandRows(nullptr, 0, 5), -1);
    VELORA_ClosePageBands(bands);
    FPDF_ClosePage(page);
    FPDF_CloseDocument(doc);
}

} // namespace
