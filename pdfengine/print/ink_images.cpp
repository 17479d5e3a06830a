#include "ink_images.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Rows of ink closer than this stay in one image: an image costs a header,
// a white row inside one only a few bytes.
constexpr int kWhiteGap = 8;

// True when the 32 bytes at p are all white.
inline bool white32(const unsigned char *p)
{
#ifdef __SSE2__
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(a, b), _mm_set1_epi8(-1))) == 0xFFFF;
#else
    uint64_t w[4];
    memcpy(w, p, sizeof w);
    return (w[0] & w[1] & w[2] & w[3]) == ~0ULL;
#endif
}

// White rows and margins are most of a page: they are passed 64 bytes at a
// time.
inline bool white64(const unsigned char *p)
{
#ifdef __SSE2__
    const __m128i *v = reinterpret_cast<const __m128i *>(p);
    const __m128i all = _mm_and_si128(_mm_and_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                                      _mm_and_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(all, _mm_set1_epi8(-1))) == 0xFFFF;
#else
    return white32(p) && white32(p + 32);
#endif
}

// Bytes lo..hi of the row that are not white, found 32 bytes at a time from
// both ends; false for a white row.
bool ink_span(const unsigned char *row, size_t bytes, size_t *a, size_t *b)
{
    size_t lo = 0, hi = bytes;
    while (lo + 64 <= hi && white64(row + lo))
        lo += 64;
    while (lo + 32 <= hi && white32(row + lo))
        lo += 32;
    while (lo < hi && row[lo] == 255)
        ++lo;
    if (lo == hi)
        return false;
    while (hi - lo >= 32 && white32(row + hi - 32))
        hi -= 32;
    while (row[hi - 1] == 255)
        --hi;
    *a = lo;
    *b = hi;
    return true;
}

} // namespace

void find_ink_images(const unsigned char *pixels, int rows, size_t stride, size_t row_bytes,
                     int bpp, int band_rows, std::vector<ink_image> *images)
{
    images->clear();
    for (int top = 0; top < rows; top += band_rows) {
        int end = std::min(rows, top + band_rows);
        int row = top;
        while (row < end) {
            size_t first = 0, last = 0;
            if (!ink_span(pixels + static_cast<size_t>(row) * stride, row_bytes, &first, &last)) {
                ++row;
                continue;
            }
            int start = row, last_ink = row;
            for (++row; row < end && row - last_ink <= kWhiteGap; ++row) {
                size_t a = 0, b = 0;
                if (ink_span(pixels + static_cast<size_t>(row) * stride, row_bytes, &a, &b)) {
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
            img.offset = static_cast<size_t>(start) * stride + static_cast<size_t>(img.x) * bpp;
            images->push_back(img);
            row = last_ink + 1;
        }
    }
}
