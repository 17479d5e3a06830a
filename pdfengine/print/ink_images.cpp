#include "ink_images.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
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

#if defined(__x86_64__) && defined(__GNUC__)
#define KEST_INK_AVX512 __attribute__((target("avx512f,avx512bw,bmi,bmi2,lzcnt")))

// The same, 64 bytes to a compare, the first and last ink byte read off the
// compare's mask; masked loads for the rest of a row read only its bytes.
KEST_INK_AVX512 inline uint64_t ink_mask(const unsigned char *p, size_t count)
{
    const __m512i white = _mm512_set1_epi8(-1);
    if (count >= 64)
        return _mm512_cmpneq_epi8_mask(_mm512_loadu_si512(p), white);
    const __mmask64 k = _bzhi_u64(~0ULL, static_cast<unsigned>(count));
    return _mm512_mask_cmpneq_epi8_mask(k, _mm512_maskz_loadu_epi8(k, p), white);
}

KEST_INK_AVX512 inline bool ink_span_avx512(const unsigned char *row, size_t bytes, size_t *a, size_t *b)
{
    size_t lo = 0;
    uint64_t m = 0;
    for (; lo < bytes; lo += 64)
        if ((m = ink_mask(row + lo, bytes - lo)) != 0)
            break;
    if (!m)
        return false;
    lo += __builtin_ctzll(m);
    // From the end back, 64 bytes at a time, down to lo (which is ink).
    size_t hi = bytes;
    while (hi - lo > 64 && !(m = ink_mask(row + hi - 64, 64)))
        hi -= 64;
    if (hi - lo > 64)
        hi -= __builtin_clzll(m);
    else
        hi = lo + 64 - __builtin_clzll(ink_mask(row + lo, hi - lo));
    *a = lo;
    *b = hi;
    return true;
}
#endif

template <bool (*Span)(const unsigned char *, size_t, size_t *, size_t *)>
__attribute__((always_inline)) inline void find_images(const unsigned char *pixels, int rows, size_t stride,
                                                        size_t row_bytes, int bpp, int band_rows,
                                                        std::vector<ink_image> *images)
{
    images->clear();
    for (int top = 0; top < rows; top += band_rows) {
        int end = std::min(rows, top + band_rows);
        int row = top;
        while (row < end) {
            size_t first = 0, last = 0;
            if (!Span(pixels + static_cast<size_t>(row) * stride, row_bytes, &first, &last)) {
                ++row;
                continue;
            }
            int start = row, last_ink = row;
            for (++row; row < end && row - last_ink <= kWhiteGap; ++row) {
                size_t a = 0, b = 0;
                if (Span(pixels + static_cast<size_t>(row) * stride, row_bytes, &a, &b)) {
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

void find_base(const unsigned char *pixels, int rows, size_t stride, size_t row_bytes, int bpp, int band_rows,
               std::vector<ink_image> *images)
{
    find_images<ink_span>(pixels, rows, stride, row_bytes, bpp, band_rows, images);
}

#ifdef KEST_INK_AVX512
KEST_INK_AVX512 void find_avx512(const unsigned char *pixels, int rows, size_t stride, size_t row_bytes, int bpp,
                                 int band_rows, std::vector<ink_image> *images)
{
    find_images<ink_span_avx512>(pixels, rows, stride, row_bytes, bpp, band_rows, images);
}
#endif

} // namespace

const ink_finder *ink_finders()
{
    static const ink_finder all[] = {
#ifdef KEST_INK_AVX512
        {"avx512", find_avx512},
#endif
        {"base", find_base},
        {nullptr, nullptr},
    };
#ifdef KEST_INK_AVX512
    static const bool wide = (__builtin_cpu_init(), __builtin_cpu_supports("avx512bw") &&
                                                        __builtin_cpu_supports("bmi2"));
    return wide ? all : all + 1;
#else
    return all;
#endif
}

void find_ink_images(const unsigned char *pixels, int rows, size_t stride, size_t row_bytes,
                     int bpp, int band_rows, std::vector<ink_image> *images)
{
    ink_finders()[0].find(pixels, rows, stride, row_bytes, bpp, band_rows, images);
}
