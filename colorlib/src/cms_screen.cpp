/* Screening work rows: a pixel's level is the number of its matrix cell's
 * thresholds that its ink reaches (ink 0 reaches none), packed most
 * significant bits first. Whole rows at a time: levels of 16 pixels against
 * a threshold row, then eight (or four) levels folded into a byte; with
 * SSE2 the 16 comparisons give a bit mask that is folded at once. */
#include "cms_screen.h"

#include <stdlib.h>
#include <string.h>

#include <array>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "cms_bytes.h"
#include "cms_request.h"

namespace {

enum { BLOCK = 16 };

/* Whether a pixel reaches a threshold: its ink at least the threshold, or
 * with kGrey its grey at most the threshold's grey. */
template <bool kGrey> inline bool reaches(uint8_t v, uint8_t t) { return kGrey ? v <= t : v >= t; }

/* Levels of `count` pixels against one threshold row (1 bit). */
template <bool kGrey>
void levels_one(const uint8_t *__restrict ink, const uint8_t *__restrict t, size_t count, uint8_t *__restrict out)
{
    size_t j = 0;
    for (; j + BLOCK <= count; j += BLOCK)
        for (int k = 0; k < BLOCK; ++k)
            out[j + k] = reaches<kGrey>(ink[j + k], t[j + k]);
    for (; j < count; ++j)
        out[j] = reaches<kGrey>(ink[j], t[j]);
}

/* Levels of `count` pixels against three threshold rows (2 bits). */
template <bool kGrey>
void levels_three(const uint8_t *__restrict ink, const uint8_t *__restrict t0, const uint8_t *__restrict t1,
                  const uint8_t *__restrict t2, size_t count, uint8_t *__restrict out)
{
    const auto level = [&](size_t j) {
        return (uint8_t)(reaches<kGrey>(ink[j], t0[j]) + reaches<kGrey>(ink[j], t1[j]) +
                         reaches<kGrey>(ink[j], t2[j]));
    };
    size_t j = 0;
    for (; j + BLOCK <= count; j += BLOCK)
        for (int k = 0; k < BLOCK; ++k)
            out[j + k] = level(j + k);
    for (; j < count; ++j)
        out[j] = level(j);
}

/* Eight 0/1 levels into one byte, the first pixel in bit 7: each level's bit
 * is moved to its place by one multiplication (no two products overlap). */
void pack_one(const uint8_t *levels, size_t bytes, uint8_t *out)
{
    for (size_t b = 0; b < bytes; ++b, levels += 8)
        out[b] = (uint8_t)((cms_load_le64(levels) * 0x8040201008040201ull) >> 56);
}

/* Four levels 0..3 into one byte, the first pixel in bits 7 and 6. */
void pack_two(const uint8_t *levels, size_t bytes, uint8_t *out)
{
    for (size_t b = 0; b < bytes; ++b, levels += 4)
        out[b] = (uint8_t)((cms_load_le32(levels) * 0x40100401u) >> 24);
}

#ifdef __SSE2__
/* Bytes of eight 1-bit levels from a mask of eight pixels (pixel 0 in bit 0):
 * the first pixel goes to bit 7. */
constexpr std::array<uint8_t, 256> reversed_bytes()
{
    std::array<uint8_t, 256> table{};
    for (unsigned m = 0; m < 256; ++m)
        for (unsigned p = 0; p < 8; ++p)
            if (m & (1u << p))
                table[m] = (uint8_t)(table[m] | 0x80u >> p);
    return table;
}

constexpr std::array<uint8_t, 256> kReversed = reversed_bytes();

/* 0xff in every byte that reaches its threshold. */
template <bool kGrey> inline __m128i reached(__m128i ink, const uint8_t *t)
{
    const __m128i th = _mm_loadu_si128((const __m128i *)t);
    return _mm_cmpeq_epi8(kGrey ? _mm_min_epu8(ink, th) : _mm_max_epu8(ink, th), ink);
}

/* Whole blocks of 16 pixels screened into packed bytes; the pixels done. */
template <bool kGrey> size_t blocks_one(const uint8_t *ink, const uint8_t *t, size_t count, uint8_t *out)
{
    size_t j = 0;
    for (; j + BLOCK <= count; j += BLOCK, out += 2) {
        const unsigned m = (unsigned)_mm_movemask_epi8(reached<kGrey>(_mm_loadu_si128((const __m128i *)(ink + j)), t + j));
        out[0] = kReversed[m & 255];
        out[1] = kReversed[m >> 8];
    }
    return j;
}

template <bool kGrey>
size_t blocks_three(const uint8_t *ink, const uint8_t *t0, const uint8_t *t1, const uint8_t *t2, size_t count,
                    uint8_t *out)
{
    size_t j = 0;
    for (; j + BLOCK <= count; j += BLOCK, out += 4) {
        const __m128i v = _mm_loadu_si128((const __m128i *)(ink + j));
        /* Each reached threshold is -1: the level is minus their sum. */
        const __m128i level = _mm_sub_epi8(
            _mm_sub_epi8(_mm_sub_epi8(_mm_setzero_si128(), reached<kGrey>(v, t0 + j)), reached<kGrey>(v, t1 + j)),
            reached<kGrey>(v, t2 + j));
        /* Four levels of each 32-bit lane (the first lowest) folded into its
         * lowest byte, the first in bits 7 and 6: pairs in 16 bits, then
         * pairs of pairs. */
        const __m128i pairs = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(level, _mm_set1_epi16(0xff)), 2),
                                           _mm_srli_epi16(level, 8));
        const __m128i quads = _mm_or_si128(_mm_slli_epi32(_mm_and_si128(pairs, _mm_set1_epi32(0xffff)), 4),
                                           _mm_srli_epi32(pairs, 16));
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(quads, quads), _mm_setzero_si128());
        const int32_t four = _mm_cvtsi128_si32(packed);
        memcpy(out, &four, sizeof four);
    }
    return j;
}
#else
template <bool kGrey> size_t blocks_one(const uint8_t *, const uint8_t *, size_t, uint8_t *) { return 0; }
template <bool kGrey>
size_t blocks_three(const uint8_t *, const uint8_t *, const uint8_t *, const uint8_t *, size_t, uint8_t *)
{
    return 0;
}
#endif

/* Whether every byte of a row is `value` (0: no ink; 255: paper white),
 * 64 bytes at a time. */
bool all_bytes(const uint8_t *row, size_t count, uint8_t value)
{
    const uint64_t word = 0x0101010101010101ull * value;
    size_t j = 0;
    for (; j + 64 <= count; j += 64) {
        uint64_t differ = 0;
        for (int k = 0; k < 8; ++k) {
            uint64_t v;
            memcpy(&v, row + j + 8 * k, sizeof v);
            differ |= v ^ word;
        }
        if (differ)
            return false;
    }
    for (; j < count; ++j)
        if (row[j] != value)
            return false;
    return true;
}

} // namespace

int cms_screen_init(CMS_SCREEN *screen, const CMS_DITHER_THRESH *matrix, unsigned width)
{
    memset(screen, 0, sizeof *screen);
    const int bits = matrix->bits;
    if (matrix->width == 0 || matrix->height == 0 || !matrix->thresh || (bits != 1 && bits != 2))
        return 0;
    const int n = (1 << bits) - 1;
    const size_t w = matrix->width;
    size_t period = w;
    while (period % BLOCK != 0)
        period += w;
    const size_t span = 2 * period;
    screen->rows = (uint8_t *)malloc((size_t)matrix->height * n * span);
    screen->levels = (uint8_t *)malloc(cms_work_row_bytes(width));
    if (!screen->rows || !screen->levels) {
        cms_screen_release(screen);
        return -1;
    }
    for (size_t r = 0; r < matrix->height; ++r)
        for (int i = 0; i < n; ++i) {
            uint8_t *row = screen->rows + (r * n + i) * span;
            const uint8_t *cells = matrix->thresh + r * w * n + i;
            for (size_t j = 0; j < span; ++j) {
                const uint8_t t = cells[(j % w) * n];
                row[j] = t == 0 ? 1 : t;
            }
        }
    screen->bits = bits;
    screen->thresholds = n;
    screen->height = matrix->height;
    screen->period = period;
    return 0;
}

void cms_screen_release(CMS_SCREEN *screen)
{
    free(screen->rows);
    free(screen->levels);
    memset(screen, 0, sizeof *screen);
}

int cms_screen_init_grey(CMS_SCREEN *screen, const CMS_DITHER_THRESH *matrix, unsigned width,
                         const uint8_t ink[256])
{
    const int rc = cms_screen_init(screen, matrix, width);
    if (rc != 0 || screen->bits == 0)
        return rc;
    for (int v = 1; v < 256; ++v)
        if (ink[v] > ink[v - 1])
            return 0;
    /* The darkest grey must reach every threshold (each is 1 at least). */
    const size_t bytes = (size_t)screen->height * screen->thresholds * 2 * screen->period;
    for (size_t i = 0; i < bytes; ++i)
        if (ink[0] < screen->rows[i])
            return 0;
    /* lightest[t]: the lightest grey whose ink reaches t (for t up to ink[0]). */
    uint8_t lightest[256] = {0};
    for (int t = 1; t <= ink[0]; ++t)
        for (int v = 255; v >= 0; --v)
            if (ink[v] >= t) {
                lightest[t] = (uint8_t)v;
                break;
            }
    for (size_t i = 0; i < bytes; ++i)
        screen->rows[i] = lightest[screen->rows[i]];
    screen->grey = 1;
    screen->blank_white = ink[255] == 0;
    return 0;
}

namespace {

template <bool kGrey>
void screen_rows(const CMS_SCREEN *screen, const uint8_t *work, size_t work_stride, const CMS_TRANSFER_SRC *src,
                 const CMS_TRANSFER_DST *dst, unsigned first_row, unsigned rows, uint8_t *out)
{
    const int n = screen->thresholds;
    const size_t per_byte = 8 / screen->bits;
    const size_t bytes = (src->InputDataWidth + per_byte - 1) / per_byte;
    const size_t pixels = bytes * per_byte;
    const size_t span = 2 * screen->period;
    const size_t start = dst->OutputDataX % screen->period;
    for (unsigned i = 0; i < rows; ++i) {
        const unsigned r = first_row + i;
        const uint8_t *ink = work + (size_t)i * work_stride;
        uint8_t *line = out + (size_t)r * dst->OutputDataLineByte;
        if (kGrey ? screen->blank_white && all_bytes(ink, pixels, 255) : all_bytes(ink, pixels, 0)) {
            memset(line, 0, bytes);
            continue;
        }
        const uint8_t *t = screen->rows + (size_t)((dst->OutputDataY + r) % screen->height) * n * span + start;
        /* A period of pixels meets the same thresholds, read from `start` on;
         * what the blocks leave goes through the levels row. */
        for (size_t x = 0; x < pixels; x += screen->period) {
            const size_t count = pixels - x < screen->period ? pixels - x : screen->period;
            uint8_t *packed = line + x / per_byte;
            const size_t done = n == 1 ? blocks_one<kGrey>(ink + x, t, count, packed)
                                       : blocks_three<kGrey>(ink + x, t, t + span, t + 2 * span, count, packed);
            const size_t rest = count - done;
            if (rest == 0)
                continue;
            if (n == 1) {
                levels_one<kGrey>(ink + x + done, t + done, rest, screen->levels);
                pack_one(screen->levels, rest / per_byte, packed + done / per_byte);
            } else {
                levels_three<kGrey>(ink + x + done, t + done, t + span + done, t + 2 * span + done, rest, screen->levels);
                pack_two(screen->levels, rest / per_byte, packed + done / per_byte);
            }
        }
    }
}

} // namespace

void cms_screen_rows(const CMS_SCREEN *screen, const uint8_t *work, size_t work_stride,
                     const CMS_TRANSFER_SRC *src, const CMS_TRANSFER_DST *dst, unsigned first_row,
                     unsigned rows, uint8_t *out)
{
    if (screen->bits == 0)
        return;
    if (screen->grey)
        screen_rows<true>(screen, work, work_stride, src, dst, first_row, rows, out);
    else
        screen_rows<false>(screen, work, work_stride, src, dst, first_row, rows, out);
}

int cms_screen_plane(const uint8_t *work, const CMS_TRANSFER_SRC *src, const CMS_TRANSFER_DST *dst,
                     const CMS_DITHER_THRESH *matrix, uint8_t *out)
{
    CMS_SCREEN screen;
    if (cms_screen_init(&screen, matrix, src->InputDataWidth) != 0)
        return -1;
    cms_screen_rows(&screen, work, cms_work_row_bytes(src->InputDataWidth), src, dst, 0, src->InputDataHeight,
                    out);
    cms_screen_release(&screen);
    return 0;
}
