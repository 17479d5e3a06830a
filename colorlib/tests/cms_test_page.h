// Pages and records for the colour library's tests, filled the way gdifilter
// fills them, plus unpacking of the packed device pixels.
#ifndef CMS_TEST_PAGE_H
#define CMS_TEST_PAGE_H

#include <stdint.h>

#include <functional>
#include <vector>

#include "gdi_color_lib.h"

struct TestPage {
    std::vector<uint8_t> pixels;   // exactly cbSize bytes, so ASan sees any overread
    std::vector<uint8_t> flags;    // object-type plane when used
    std::vector<uint8_t> curve;    // 1024-byte calibration
    std::vector<uint8_t> out;      // exactly dst.cbSize bytes
    CMS_TRANSFER_SRC src{};
    CMS_SETTINGS settings{};
    CMS_CALIBRATIONS calibrations{};
    CMS_TRANSFER_DST dst{};

    // Sizes the destination from the geometry (planes of the given bit mode).
    void size_output(int planes);
    // Re-points the records at the vectors (after a copy or a resize).
    void attach();
    int run(int platform);
};

// Grey page (one byte a pixel, CMSType 2), pixel value from `shade(x, y)`.
TestPage grey_page(int width, int height, const std::function<uint8_t(int, int)> &shade,
                   uint8_t bit_mode = 0);
// RGB page (three bytes a pixel in R, G, B order, Cformat 1).
TestPage rgb_page(int width, int height, uint8_t cms_type,
                  const std::function<void(int, int, uint8_t *)> &colour, uint8_t bit_mode = 0);

// Levels of one packed plane, row by row.
std::vector<int> unpack_levels(const uint8_t *plane, int width, int height, int line_bytes, int bits);

#endif
