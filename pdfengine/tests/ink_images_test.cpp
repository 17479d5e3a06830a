// Marked rectangles of a band: nothing of the ink may be lost, white space
// is left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "ink_images.h"

namespace {

// A white bitmap of `bpp` bytes per pixel; ink writes one byte of one pixel, 0 by default.
struct Raster {
    int width, rows, bpp;
    std::vector<unsigned char> px;
    Raster(int w, int h, int b) : width(w), rows(h), bpp(b), px(size_t(w) * h * b, 255) {}
    void ink(int x, int y, int channel = 0, unsigned char v = 0) { px[(size_t(y) * width + x) * bpp + channel] = v; }
};

std::vector<ink_image> find(const Raster &r, int band_rows)
{
    std::vector<ink_image> images;
    // The rows are packed, so the stride and the row width are the same number of bytes.
    size_t row = size_t(r.width) * r.bpp;
    find_ink_images(r.px.data(), r.rows, row, row, r.bpp, band_rows, &images);
    return images;
}

TEST(InkImages, RectanglesCoverEveryMarkAndNoWhiteBand)
{
    struct Case {
        const char *what;
        std::vector<std::array<int, 2>> marks; // x, y
        std::vector<std::array<int, 4>> want;  // x, y, width, height
    } cases[] = {
        {"white", {}, {}},
        {"one pixel in the last column and row", {{99, 63}}, {{99, 63, 1, 1}}},
        {"rows close together stay one image", {{10, 5}, {40, 11}}, {{10, 5, 31, 7}}},
        {"rows far apart become two", {{10, 5}, {40, 30}}, {{10, 5, 1, 1}, {40, 30, 1, 1}}},
        {"no image crosses a band edge", {{3, 31}, {3, 32}}, {{3, 31, 1, 1}, {3, 32, 1, 1}}},
    };
    // Marks are ink at (x, y), and the finder runs in bands of 32 rows over a 100 x 64 grey
    // raster.
    for (const auto &c : cases) {
        Raster r(100, 64, 1);
        for (const auto &m : c.marks)
            r.ink(m[0], m[1]);
        // The expected rectangles depend on these bands: rows 31 and 32 fall into different bands,
        // which is why that case gives two images.
        auto images = find(r, 32);
        ASSERT_EQ(images.size(), c.want.size()) << c.what;
        for (size_t i = 0; i < images.size(); ++i) {
            EXPECT_EQ(images[i].x, c.want[i][0]) << c.what;
            EXPECT_EQ(images[i].y, c.want[i][1]) << c.what;
            EXPECT_EQ(images[i].width, c.want[i][2]) << c.what;
            EXPECT_EQ(images[i].height, c.want[i][3]) << c.what;
        }
    }
}

TEST(InkImages, RgbKeepsWholePixels)
{
    Raster r(30, 10, 3);
    // The ink spans x 7 to 20 and rows 2 to 4, giving a width of 14 and a height of 3, and the
    // offset of pixel (7, 2) in bytes is (2 * 30 + 7) * 3 = 201.
    r.ink(7, 2, 2, 254);  // only the blue byte of a pixel
    r.ink(20, 4, 0, 10);  // only the red byte of another
    auto images = find(r, 128);
    ASSERT_EQ(images.size(), 1u);
    const ink_image &img = images[0];
    EXPECT_EQ(img.x, 7);
    EXPECT_EQ(img.width, 14);
    EXPECT_EQ(img.y, 2);
    EXPECT_EQ(img.height, 3);
    EXPECT_EQ(img.offset, (size_t(2) * 30 + 7) * 3);
}

TEST(InkImages, RowsInsideMarginsGiveTheSameImagesAtTheirOwnOffsets)
{
    // Rows drawn with a margin on both sides, which may hold anything: the
    // images and their pixels are those of the rows alone.
    const int margin = 5, bpp = 3;
    Raster r(40, 64, bpp);
    for (int y = 0; y < r.rows; ++y)
        for (int x = 0; x < r.width; ++x)
            if ((x * 7 + y * 3) % 11 == 0 && y % 13 < 6)
                r.ink(x, y, x % bpp, static_cast<unsigned char>(x + y));
    // Ink at the very last byte checks that the finder reaches the end of the buffer.
    r.ink(r.width - 1, r.rows - 1);
    auto expect = find(r, 16);
    ASSERT_FALSE(expect.empty());

    // With 40 pixels of 3 bytes and 5-pixel margins, each row is 120 bytes and the stride is 150.
    size_t row_bytes = size_t(r.width) * bpp, stride = row_bytes + 2 * margin * bpp;
    std::vector<unsigned char> drawn(stride * r.rows, 0);
    for (int y = 0; y < r.rows; ++y)
        std::copy_n(&r.px[y * row_bytes], row_bytes, &drawn[y * stride + margin * bpp]);
    std::vector<ink_image> images;
    // Offsets are counted from this pointer, just past the left margin of row 0, so the margin
    // bytes are never read.
    const unsigned char *rows = drawn.data() + margin * bpp;
    find_ink_images(rows, r.rows, stride, row_bytes, bpp, 16, &images);
    ASSERT_EQ(images.size(), expect.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const ink_image &a = images[i], &b = expect[i];
        ASSERT_TRUE(a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height)
            << "image " << i;
        // Offsets use the drawing's stride, not the row width.
        EXPECT_EQ(a.offset, size_t(a.y) * stride + size_t(a.x) * bpp) << "image " << i;
        for (int y = 0; y < a.height; ++y)
            EXPECT_TRUE(std::equal(rows + a.offset + y * stride, rows + a.offset + y * stride + a.width * bpp,
                                   &r.px[b.offset + y * row_bytes]))
                << "row " << y << " of image " << i;
    }
}

// Each finder this processor has, against the plain one: rows of every
// length around the 64-byte compares, ink at either end of a row, next to
// the compares' edges, or nowhere.
TEST(InkImages, EveryFinderFindsTheSameImages)
{
    // The list ends with an entry whose find is null, and base stops at the last real entry, which
    // serves as the reference.
    const ink_finder *finders = ink_finders(), *base = finders;
    while (base[1].find)
        ++base;
    std::mt19937 rng(5);
    for (int bpp : {1, 3}) {
        for (int width : {1, 21, 22, 63, 64, 65, 100, 128, 129, 150, 250}) {
            Raster r(width, 48, bpp);
            const int bytes = width * bpp;
            // Byte positions at the ends of a row and around the 64-byte boundaries; for narrow
            // rows some fall outside the row and are skipped below.
            const int spots[] = {0, bytes - 1, 63, 64, 65, bytes - 64, bytes - 65, bytes / 2};
            for (int y = 0; y < r.rows; ++y) {
                if (y % 7 == 3)
                    continue; // a white row now and then
                for (int k = 0; k < 3; ++k) {
                    // Values are drawn from 0 to 254, so every byte that is written is ink, never
                    // white.
                    int at = rng() % 2 ? spots[rng() % 8] : static_cast<int>(rng() % bytes);
                    if (at >= 0 && at < bytes)
                        r.px[static_cast<size_t>(y) * bytes + at] = static_cast<unsigned char>(rng() % 255);
                }
            }
            std::vector<ink_image> want, got;
            base->find(r.px.data(), r.rows, bytes, bytes, bpp, 16, &want);
            for (const ink_finder *f = finders; f->find; ++f) {
                f->find(r.px.data(), r.rows, bytes, bytes, bpp, 16, &got);
                ASSERT_EQ(got.size(), want.size()) << f->name << ", width " << width << ", bpp " << bpp;
                for (size_t i = 0; i < got.size(); ++i)
                    ASSERT_TRUE(got[i].x == want[i].x && got[i].y == want[i].y && got[i].width == want[i].width &&
                                got[i].height == want[i].height && got[i].offset == want[i].offset)
                        << f->name << ", width " << width << ", bpp " << bpp << ", image " << i;
            }
        }
    }
}

} // namespace
