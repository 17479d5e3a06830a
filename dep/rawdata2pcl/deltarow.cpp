/* DeltaRow compression (PCL XL eDeltaRowCompression) of raster rows. */
#include "encoder_internal.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KEST_DELTA_AVX2 1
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

/* Bit k is set when byte k of the `count` (at most 64) at `src` differs
 * from the seed, compared a byte at a time: for the end of a row. */
uint64_t diff_mask_tail(const unsigned char *src, const unsigned char *seed, int count)
{
    uint64_t mask = 0;
    for (int k = 0; k < count; k++)
        mask |= (uint64_t)(src[k] != seed[k]) << k;
    return mask;
}

/* The same for 64 bytes, 16 at a time. */
inline uint64_t diff_mask64(const unsigned char *src, const unsigned char *seed)
{
#ifdef __SSE2__
    uint64_t same = 0;
    for (int k = 0; k < 64; k += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(seed + k));
        same |= (uint64_t)(unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)) << k;
    }
    return ~same;
#else
    return diff_mask_tail(src, seed, 64);
#endif
}

#ifdef KEST_DELTA_AVX2
__attribute__((target("avx2"))) inline uint64_t diff_mask64_avx2(const unsigned char *src,
                                                                  const unsigned char *seed)
{
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(seed));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + 32));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(seed + 32));
    const uint64_t same = (uint64_t)(unsigned)_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, b)) |
                          ((uint64_t)(unsigned)_mm256_movemask_epi8(_mm256_cmpeq_epi8(c, d)) << 32);
    return ~same;
}
#endif

/* Length of the run of changed bytes starting at `i` (which differs), at
 * most 8: a replacement carries 8 bytes at most. */
inline int changed_run(const unsigned char *src, const unsigned char *seed, int i, int len)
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

/* Runs of changed bytes become replacements of at most 8 bytes; each
 * replacement's offset counts the unchanged bytes since the one before (a
 * run cut at 8 goes on at offset 0). The row is compared 64 bytes at a time
 * into a mask of changed bytes, whose set bits start the replacements. */
template <uint64_t (*Mask)(const unsigned char *, const unsigned char *)>
__attribute__((always_inline)) inline int delta_row(unsigned char *dst, const unsigned char *src, int len,
                                                     const unsigned char *seed)
{
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "byte positions assume little endian");
    int n = 2;
    int end = 0; /* just past the last replacement */
    for (int base = 0; base < len; base += 64) {
        uint64_t mask = base + 64 <= len ? Mask(src + base, seed + base)
                                         : diff_mask_tail(src + base, seed + base, len - base);
        /* A replacement may have reached into this block already. */
        if (end > base)
            mask = end - base >= 64 ? 0 : mask & (~0ULL << (end - base));
        while (mask) {
            const int at = __builtin_ctzll(mask);
            /* The changed bytes from `at` on, at most 8 (the bit above them
             * stops the count); a run that reaches the block's end is
             * measured on the bytes. */
            int run = __builtin_ctzll(~(mask >> at) | (1ULL << 8));
            if (at + run >= 64 && run < 8)
                run = changed_run(src, seed, base + at, len);
            const int start = base + at;
            /* Replacements and their offsets take at most as many bytes as
             * they stand for, plus one per 8: 8 more are within
             * PCLXL_DELTA_ROW_MAX. */
            n += replacement(dst + n, run, src + start, start - end, start + 8 <= len);
            end = start + run;
            mask = at + run >= 64 ? 0 : mask & (~0ULL << (at + run));
        }
    }
    dst[0] = (unsigned char)((n - 2) & 0xFF);
    dst[1] = (unsigned char)(((n - 2) >> 8) & 0xFF);
    return n;
}

int delta_row_base(unsigned char *dst, const unsigned char *src, int len, const unsigned char *seed)
{
    return delta_row<diff_mask64>(dst, src, len, seed);
}

using delta_row_fn = int (*)(unsigned char *, const unsigned char *, int, const unsigned char *);

#ifdef KEST_DELTA_AVX2
__attribute__((target("avx2"))) int delta_row_avx2(unsigned char *dst, const unsigned char *src, int len,
                                                   const unsigned char *seed)
{
    return delta_row<diff_mask64_avx2>(dst, src, len, seed);
}
#endif

/* Rows are compared twice as wide where the processor can (this may run
 * before the library's own start-up: hence the explicit init). */
#ifdef KEST_DELTA_AVX2
const delta_row_fn delta_row_best =
    (__builtin_cpu_init(), __builtin_cpu_supports("avx2")) ? delta_row_avx2 : delta_row_base;
#else
const delta_row_fn delta_row_best = delta_row_base;
#endif

}  // namespace

extern "C" {

int SetM3Copy(unsigned char *dst, int count, const unsigned char *bytes, int offset)
{
    return replacement(dst, count, bytes, offset, false);
}

int DeltaRowAgainst(unsigned char *dst, const unsigned char *src, int len, const unsigned char *seed)
{
    return delta_row_best(dst, src, len, seed);
}

int DeltaOneLine(unsigned char *dst, const unsigned char *src, int len, unsigned char *seed)
{
    int n = DeltaRowAgainst(dst, src, len, seed);
    /* Every byte outside the replacements was already equal. */
    memcpy(seed, src, (size_t)len);
    return n;
}

}  // extern "C"
