/* DeltaRow compression (PCL XL eDeltaRowCompression) of raster rows. */
#include "encoder_internal.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

const uint64_t kOnes = 0x0101010101010101ULL;
const uint64_t kHighs = 0x8080808080808080ULL;

uint64_t load8(const unsigned char *p)
{
    uint64_t v;
    memcpy(&v, p, 8);
    return v;
}

/* Bytes of the word that differ from the seed are non-zero in the result.
 * Byte order is that of memory on a little-endian machine. */
uint64_t diff8(const unsigned char *src, const unsigned char *seed, int i)
{
    return load8(src + i) ^ load8(seed + i);
}

/* Index of the first byte at or after `i` that differs from the seed; `len`
 * when the rest of the row is unchanged. Unchanged stretches are passed 32
 * bytes at a time, then 8. */
int next_change(const unsigned char *src, const unsigned char *seed, int i, int len)
{
#ifdef __SSE2__
    for (; i + 32 <= len; i += 32) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(seed + i));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i + 16));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(seed + i + 16));
        const unsigned same = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)) |
                              ((unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(c, d)) << 16);
        if (same != 0xFFFFFFFFu)
            return i + __builtin_ctz(~same);
    }
#else
    while (i + 32 <= len && (diff8(src, seed, i) | diff8(src, seed, i + 8) |
                             diff8(src, seed, i + 16) | diff8(src, seed, i + 24)) == 0)
        i += 32;
#endif
    for (; i + 8 <= len; i += 8) {
        uint64_t d = diff8(src, seed, i);
        if (d)
            return i + __builtin_ctzll(d) / 8;
    }
    while (i < len && src[i] == seed[i])
        i++;
    return i;
}

/* Length of the run of changed bytes starting at `i` (which differs), at
 * most 8: a replacement carries 8 bytes at most. */
int changed_run(const unsigned char *src, const unsigned char *seed, int i, int len)
{
    if (i + 8 <= len) {
        uint64_t d = diff8(src, seed, i);
        /* Flags the zero (unchanged) bytes; the lowest flag is exact. */
        uint64_t same = (d - kOnes) & ~d & kHighs;
        return same ? __builtin_ctzll(same) / 8 : 8;
    }
    int end = i;
    while (end < len && end - i < 8 && src[end] != seed[end])
        end++;
    return end - i;
}

/* One replacement of `count` bytes at `bytes`, `offset` unchanged bytes
 * after the last one. `wide` allows reading and writing 8 bytes whatever the
 * count (the row and `dst` go on far enough), which spares a call. */
inline int replacement(unsigned char *dst, int count, const unsigned char *bytes, int offset, bool wide)
{
    int n = 0;
    dst[n++] = (unsigned char)(((count - 1) << 5) | (offset < 31 ? offset : 31));
    if (offset >= 31) {
        int rest = offset - 31;
        for (; rest >= 255; rest -= 255)
            dst[n++] = 255;
        dst[n++] = (unsigned char)rest;
    }
    if (wide)
        memcpy(dst + n, bytes, 8);
    else
        memcpy(dst + n, bytes, (size_t)count);
    return n + count;
}

}  // namespace

extern "C" {

int SetM3Copy(unsigned char *dst, int count, const unsigned char *bytes, int offset)
{
    return replacement(dst, count, bytes, offset, false);
}

/* Runs of changed bytes become replacements of at most 8 bytes. A run cut
 * at 8 bytes is followed by the next at offset 0; a run ended by an
 * unchanged byte counts that byte in the next offset. */
int DeltaRowAgainst(unsigned char *dst, const unsigned char *src, int len, const unsigned char *seed)
{
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "byte positions assume little endian");
    int n = 2;
    int offset = 0;    /* unchanged bytes since the end of the last replacement */
    int i = 0;
    while (i < len) {
        int start = next_change(src, seed, i, len);
        offset += start - i;
        if (start == len)
            break;
        int run = changed_run(src, seed, start, len);
        /* Replacements and their offsets take at most as many bytes as they
         * stand for, plus one per 8: 8 more are within PCLXL_DELTA_ROW_MAX. */
        n += replacement(dst + n, run, src + start, offset, start + 8 <= len);
        i = start + run;
        offset = 0;
        if (run < 8 && i < len) {
            i++;    /* the unchanged byte that ended the run */
            offset = 1;
        }
    }
    dst[0] = (unsigned char)((n - 2) & 0xFF);
    dst[1] = (unsigned char)(((n - 2) >> 8) & 0xFF);
    return n;
}

int DeltaOneLine(unsigned char *dst, const unsigned char *src, int len, unsigned char *seed)
{
    int n = DeltaRowAgainst(dst, src, len, seed);
    /* Every byte outside the replacements was already equal. */
    memcpy(seed, src, (size_t)len);
    return n;
}

}  // extern "C"
