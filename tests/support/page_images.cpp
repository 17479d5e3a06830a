/*
 * Measures grey page renders for the tests: the ink share of one image, and two differences
 * between two images over the area they share, one pixel by pixel and one over 4 x 4 block
 * averages that forgives edges a pixel apart. render_with_pdftoppm turns the Raster of the
 * pnm_render reader into a grey_image and reports a failed render as a non-fatal gtest failure.
 */
#include "page_images.h"

#include "pnm_render.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <gtest/gtest.h>

double grey_image::ink() const
{
    // An empty image counts as having no ink, rather than dividing by zero.
    if (pixels.empty())
        return 0;
    const auto dark = std::count_if(pixels.begin(), pixels.end(), [](uint8_t v) { return v < 128; });
    return static_cast<double>(dark) / static_cast<double>(pixels.size());
}

image_difference compare(const grey_image &a, const grey_image &b)
{
    // Only the overlap is compared: a 100 x 200 image against a 120 x 180 one compares 100 x 180
    // pixels and ignores the rest.
    const int w = std::min(a.width, b.width), h = std::min(a.height, b.height);
    double sum = 0;
    long long strong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int d = std::abs(a.at(x, y) - b.at(x, y));
            sum += d;
            strong += d > 96;
        }
    // At least 1, so an empty overlap gives zero differences instead of NaN.
    const double n = std::max(1.0, static_cast<double>(w) * h);
    return {sum / n, static_cast<double>(strong) / n};
}

image_difference compare_coarse(const grey_image &a, const grey_image &b)
{
    constexpr int block = 4;
    const int w = std::min(a.width, b.width), h = std::min(a.height, b.height);
    double sum = 0;
    long long strong = 0, blocks = 0;
    // Partial blocks at the right and bottom edges are left out: a width of 10 gives blocks at x 0
    // and 4 only, and columns 8 and 9 are never read.
    for (int by = 0; by + block <= h; by += block)
        for (int bx = 0; bx + block <= w; bx += block) {
            int sa = 0, sb = 0;
            for (int y = by; y < by + block; ++y)
                for (int x = bx; x < bx + block; ++x) {
                    sa += a.at(x, y);
                    sb += b.at(x, y);
                }
            // The block sums divided by 16 give the difference of the block means: sums 2000 and
            // 1000 differ by 62.5, under the strong limit of 64.
            const double d = std::abs(sa - sb) / double(block * block);
            sum += d;
            strong += d > 64;
            ++blocks;
        }
    const double n = std::max(1.0, static_cast<double>(blocks));
    return {sum / n, static_cast<double>(strong) / n};
}

grey_image render_with_pdftoppm(const std::string &pdf, int page, int dpi)
{
    Raster raster;
    std::string error;
    // On failure the test is marked failed but goes on with an empty 0 x 0 image, whose ink is 0.
    if (!render_with_pdftoppm(pdf, page, dpi, raster, &error)) {
        ADD_FAILURE() << error;
        return {};
    }
    grey_image image;
    image.width = raster.width;
    image.height = raster.height;
    // The pixels are taken as one byte each; the pdftoppm render is asked for grey.
    image.pixels = std::move(raster.pixels);
    return image;
}
