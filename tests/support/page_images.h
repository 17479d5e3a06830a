/* Grey page images of the tests: how alike two renders are, and a page
 * rendered by poppler's pdftoppm for comparison. */
#ifndef KEST_PAGE_IMAGES_H
#define KEST_PAGE_IMAGES_H

#include <stdint.h>

#include <string>
#include <vector>

struct grey_image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; /* width x height, no padding */

    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    /* Share of pixels darker than mid-grey. */
    double ink() const;
};

/* How far apart two renders of the same page are, over their common area. */
struct image_difference {
    double mean;         /* mean absolute difference, 0..255 */
    double strong_share; /* share of pixels that differ by more than 96 */
};
image_difference compare(const grey_image &a, const grey_image &b);

/* The same over averages of 4 x 4 pixel blocks, with "strong" meaning more than
 * 64 apart: renderers that place glyph edges a pixel apart agree, a missing,
 * moved or turned object does not. */
image_difference compare_coarse(const grey_image &a, const grey_image &b);

/* Page 1-based `page` of `pdf` rendered by poppler's pdftoppm in grey. */
grey_image render_with_pdftoppm(const std::string &pdf, int page, int dpi);

#endif
