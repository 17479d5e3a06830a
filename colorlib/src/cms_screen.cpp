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

namespace {

/* The shape of `matrix` laid out for rows into `screen` (cleared first);
 * false for a selection of "none" or a depth without packing. */
bool screen_shape(CMS_SCREEN *screen, const CMS_DITHER_THRESH *matrix)
{
    memset(screen, 0, sizeof *screen);
    const int bits = matrix->bits;
    if (matrix->width == 0 || matrix->height == 0 || !matrix->thresh || (bits != 1 && bits != 2))
        return false;
    size_t period = matrix->width;
    while (period % BLOCK != 0)
        period += matrix->width;
    screen->bits = bits;
    screen->thresholds = (1 << bits) - 1;
    screen->height = matrix->height;
    screen->period = period;
    return true;
}

/* Each threshold of the matrix as a row of its own, 0 raised to 1. */
void lay_out(const CMS_SCREEN *screen, const CMS_DITHER_THRESH *matrix, uint8_t *rows)
{
    const int n = screen->thresholds;
    const size_t w = matrix->width, span = 2 * screen->period; /* a whole number of matrix widths */
    for (size_t r = 0; r < matrix->height; ++r)
        for (int i = 0; i < n; ++i) {
            uint8_t *row = rows + (r * n + i) * span;
            const uint8_t *cells = matrix->thresh + r * w * n + i;
            for (size_t j = 0; j < span; j += w)
                for (size_t c = 0; c < w; ++c) {
                    const uint8_t t = cells[c * n];
                    row[j + c] = t == 0 ? 1 : t;
                }
        }
}

/* Thresholds into greys, each the lightest grey whose ink reaches it:
 * false, rows untouched, when the darkest grey does not reach them all. */
bool thresholds_to_greys(uint8_t *rows, size_t bytes, const uint8_t ink[256])
{
    for (size_t i = 0; i < bytes; ++i)
        if (ink[0] < rows[i])
            return false;
    uint8_t lightest[256] = {0};
    for (int t = 1; t <= ink[0]; ++t)
        for (int v = 255; v >= 0; --v)
            if (ink[v] >= t) {
                lightest[t] = (uint8_t)v;
                break;
            }
    for (size_t i = 0; i < bytes; ++i)
        rows[i] = lightest[rows[i]];
    return true;
}

/* The layout of `key`: false without memory. A layout of greys the ink
 * table does not allow is made without rows. */
bool make_layout(const CMS_SCREEN *screen, const CMS_DITHER_THRESH *matrix, const CMS_LAYOUT_KEY *key,
                 CMS_LAYOUT *made)
{
    memset(made, 0, sizeof *made);
    const size_t bytes = (size_t)screen->height * screen->thresholds * 2 * screen->period;
    uint8_t *rows = (uint8_t *)malloc(bytes);
    if (!rows)
        return false;
    lay_out(screen, matrix, rows);
    if (key->grey && !thresholds_to_greys(rows, bytes, key->ink)) {
        free(rows);
        return true;
    }
    made->rows = rows;
    made->grey = key->grey;
    made->blank_white = key->grey && key->ink[255] == 0;
    return true;
}

/* Gives the shaped `screen` the layout of `key`, kept or made, and its row
 * of levels: 0, or -1 without memory. */
int attach_layout(CMS_SCREEN *screen, const CMS_DITHER_THRESH *matrix, const CMS_LAYOUT_KEY *key, unsigned width)
{
    CMS_LAYOUT made;
    screen->kept = cms_layout_find(key);
    if (!screen->kept) {
        if (!make_layout(screen, matrix, key, &made))
            return -1;
        screen->kept = cms_layout_keep(key, &made);
        if (!screen->kept)
            screen->own_rows = made.rows;
    }
    const CMS_LAYOUT *layout = screen->kept ? screen->kept : &made;
    screen->rows = layout->rows;
    screen->grey = layout->grey;
    screen->blank_white = layout->blank_white;
    screen->levels = (uint8_t *)malloc(cms_work_row_bytes(width));
    return screen->levels ? 0 : -1;
}

CMS_LAYOUT_KEY layout_key(const CMS_DITHER_THRESH *matrix, const uint8_t *ink)
{
    CMS_LAYOUT_KEY key;
    memset(&key, 0, sizeof key);
    key.thresh = matrix->thresh;
    key.width = matrix->width;
    key.height = matrix->height;
    key.bits = matrix->bits;
    key.grey = ink != nullptr;
    if (ink)
        memcpy(key.ink, ink, sizeof key.ink);
    return key;
}

} // namespace

int cms_screen_init(CMS_SCREEN *screen, const CMS_DITHER_THRESH *matrix, unsigned width)
{
    if (!screen_shape(screen, matrix))
        return 0;
    const CMS_LAYOUT_KEY key = layout_key(matrix, nullptr);
    const int rc = attach_layout(screen, matrix, &key, width);
    if (rc != 0)
        cms_screen_release(screen);
    return rc;
}

void cms_screen_release(CMS_SCREEN *screen)
{
    cms_layout_release(screen->kept);
    free(screen->own_rows);
    free(screen->levels);
    memset(screen, 0, sizeof *screen);
}

int cms_screen_init_grey(CMS_SCREEN *screen, const CMS_DITHER_THRESH *matrix, unsigned width,
                         const uint8_t ink[256])
{
    bool falls = true;
    for (int v = 1; v < 256 && falls; ++v)
        falls = ink[v] <= ink[v - 1];
    if (!falls)
        return cms_screen_init(screen, matrix, width);
    if (!screen_shape(screen, matrix))
        return 0;
    const CMS_LAYOUT_KEY key = layout_key(matrix, ink);
    int rc = attach_layout(screen, matrix, &key, width);
    if (rc == 0 && !screen->grey) {
        cms_screen_release(screen);
        return cms_screen_init(screen, matrix, width);
    }
    if (rc != 0)
        cms_screen_release(screen);
    return rc;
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
