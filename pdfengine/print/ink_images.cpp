#include "ink_images.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>

namespace {

// Rows of ink closer than this stay in one image: an image costs a header,
// a white row inside one only a few bytes.
constexpr int kWhiteGap = 8;

// Bytes lo..hi of the row that are not white, found a word at a time from
// both ends; false for a white row.
bool ink_span(const unsigned char *row, size_t bytes, size_t *a, size_t *b)
{
    const uint64_t white = ~0ULL;
    size_t lo = 0, hi = bytes;
    uint64_t w;
    while (lo + 8 <= hi && (memcpy(&w, row + lo, 8), w == white))
        lo += 8;
    while (lo < hi && row[lo] == 255)
        ++lo;
    if (lo == hi)
        return false;
    while (hi - lo >= 8 && (memcpy(&w, row + hi - 8, 8), w == white))
        hi -= 8;
    while (row[hi - 1] == 255)
        --hi;
    *a = lo;
    *b = hi;
    return true;
}

} // namespace

void find_ink_images(const unsigned char *pixels, int rows, size_t stride, int bpp, int band_rows,
                     unsigned char *out, std::vector<ink_image> *images)
{
    images->clear();
    size_t used = 0;
    for (int top = 0; top < rows; top += band_rows) {
        int end = std::min(rows, top + band_rows);
        int row = top;
        while (row < end) {
            size_t first = 0, last = 0;
            if (!ink_span(pixels + static_cast<size_t>(row) * stride, stride, &first, &last)) {
                ++row;
                continue;
            }
            int start = row, last_ink = row;
            for (++row; row < end && row - last_ink <= kWhiteGap; ++row) {
                size_t a = 0, b = 0;
                if (ink_span(pixels + static_cast<size_t>(row) * stride, stride, &a, &b)) {
                    first = std::min(first, a);
                    last = std::max(last, b);
                    last_ink = row;
                }
            }
            ink_image img;
            img.x = static_cast<int>(first / bpp);
            img.width = static_cast<int>((last + bpp - 1) / bpp) - img.x;
            img.y = start;
            img.height = last_ink - start + 1;
            img.offset = used;
            size_t row_bytes = static_cast<size_t>(img.width) * bpp;
            for (int r = 0; r < img.height; ++r)
                memcpy(out + used + r * row_bytes,
                       pixels + static_cast<size_t>(start + r) * stride +
                           static_cast<size_t>(img.x) * bpp,
                       row_bytes);
            used += row_bytes * img.height;
            images->push_back(img);
            row = last_ink + 1;
        }
    }
}
