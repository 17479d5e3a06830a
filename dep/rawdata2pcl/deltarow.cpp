/* DeltaRow compression (PCL XL eDeltaRowCompression) of raster rows. */
#include "encoder_internal.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KEST_DELTA_WIDE 1
#endif

namespace {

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

#ifdef KEST_DELTA_WIDE
#define KEST_AVX2 __attribute__((target("avx2")))
#define KEST_AVX512 __attribute__((target("avx512f,avx512bw,bmi,bmi2")))

KEST_AVX2 inline uint64_t diff_mask64_avx2(const unsigned char *src, const unsigned char *seed)
{
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(seed));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + 32));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(seed + 32));
    const uint64_t same = (uint64_t)(unsigned)_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, b)) |
                          ((uint64_t)(unsigned)_mm256_movemask_epi8(_mm256_cmpeq_epi8(c, d)) << 32);
    return ~same;
}

KEST_AVX512 inline uint64_t diff_mask64_avx512(const unsigned char *src, const unsigned char *seed)
{
    return _mm512_cmpneq_epi8_mask(_mm512_loadu_si512(src), _mm512_loadu_si512(seed));
}

/* Masked loads read only the row's own bytes. */
KEST_AVX512 inline uint64_t diff_mask_tail_avx512(const unsigned char *src, const unsigned char *seed, int count)
{
    const __mmask64 k = _bzhi_u64(~0ULL, (unsigned)count);
    return _mm512_mask_cmpneq_epi8_mask(k, _mm512_maskz_loadu_epi8(k, src), _mm512_maskz_loadu_epi8(k, seed));
}
#endif

/* Writes the replacements of one row. */
struct replacements {
    unsigned char *dst;
    const unsigned char *src;
    int len;
    int n = 2;   /* bytes written, after the 2-byte count */
    int end = 0; /* just past the last replacement */

    /* One replacement of `count` (1 to 8) bytes from `start`, `offset`
     * unchanged bytes after the one before. The command byte and a possible
     * second offset byte are written whether needed or not, and with `wide`
     * 8 bytes are copied whatever the count (the row must go on that far):
     * later bytes overwrite the surplus, which stays within
     * PCLXL_DELTA_ROW_MAX. */
    __attribute__((always_inline)) inline void put(int count, int offset, int start, bool wide)
    {
        if (__builtin_expect(offset >= 31 + 255, 0)) {
            dst[n++] = (unsigned char)(((count - 1) << 5) | 31);
            int rest = offset - 31;
            for (; rest >= 255; rest -= 255)
                dst[n++] = 255;
            dst[n++] = (unsigned char)rest;
        } else {
            const bool far = offset >= 31;
            dst[n] = (unsigned char)(((count - 1) << 5) | (far ? 31 : offset));
            dst[n + 1] = (unsigned char)(offset - 31);
            n += 1 + far;
        }
        if (__builtin_expect(wide, 1))
            memcpy(dst + n, src + start, 8);
        else
            memcpy(dst + n, src + start, (size_t)count);
        n += count;
    }

    /* A run of changed bytes: replacements of 8 bytes at most, each after
     * the first at offset 0. */
    __attribute__((always_inline)) inline void run(int start, int count)
    {
        int offset = start - end;
        for (; __builtin_expect(count > 8, 0); start += 8, count -= 8, offset = 0)
            put(8, offset, start, start + 8 <= len);
        put(count, offset, start, start + 8 <= len);
        end = start + count;
    }
};

/* A row is taken in segments of this many 64-byte words, small enough for
 * their masks and run starts to stay in the first-level cache. */
constexpr int kSegmentWords = 64;
constexpr int kSegmentBytes = kSegmentWords * 64;

/* Bit positions of a word's set bits, in order, at `out`: four are written
 * in any case (cheaper than a branch on each word), the rest when there are
 * more. Returns how many there are. */
inline int positions(uint64_t bits, int base, uint16_t *out)
{
    const int count = __builtin_popcountll(bits);
    for (int i = 0; i < 4; i++) {
        out[i] = (uint16_t)(base + __builtin_ctzll(bits | (1ULL << 63)));
        bits &= bits - 1;
    }
    for (int i = 4; bits; i++) {
        out[i] = (uint16_t)(base + __builtin_ctzll(bits));
        bits &= bits - 1;
    }
    return count;
}

/* The row is compared 64 bytes at a time into masks of changed bytes; the
 * bytes where a run of changes starts are gathered first, then each run is
 * measured on the masks and written. A run may go on from one word, and
 * from one segment, into the next. */
template <uint64_t (*Mask)(const unsigned char *, const unsigned char *),
          uint64_t (*Tail)(const unsigned char *, const unsigned char *, int)>
__attribute__((always_inline)) inline int delta_row(unsigned char *dst, const unsigned char *src, int len,
                                                     const unsigned char *seed)
{
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "byte positions assume little endian");
    replacements out{dst, src, len};
    uint64_t mask[kSegmentWords + 1];
    uint16_t starts[kSegmentWords * 32 + 4];
    int open = -1;      /* start of a run that reached the segment before's end */
    uint64_t carry = 0; /* the last byte of the word before changed */
    for (int seg = 0; seg < len; seg += kSegmentBytes) {
        const int bytes = len - seg < kSegmentBytes ? len - seg : kSegmentBytes;
        const int words = (bytes + 63) / 64;
        int count = 0;
        for (int k = 0; k < words; k++) {
            const int at = seg + k * 64;
            const uint64_t m = k * 64 + 64 <= bytes ? Mask(src + at, seed + at) : Tail(src + at, seed + at, bytes - k * 64);
            mask[k] = m;
            count += positions(m & ~((m << 1) | carry), k * 64, starts + count);
            carry = m >> 63;
        }
        mask[words] = 0; /* stops the measuring of runs */
        if (open >= 0) {
            int k = 0;
            while (mask[k] == ~0ULL)
                k++;
            if (k == words && seg + bytes < len)
                continue;
            out.run(open, seg + k * 64 + __builtin_ctzll(~mask[k]) - open);
            open = -1;
        }
        for (int i = 0; i < count; i++) {
            const int s = starts[i];
            int k = s >> 6;
            const uint64_t unchanged = ~(mask[k] >> (s & 63));
            int run = unchanged ? __builtin_ctzll(unchanged) : 64;
            if (__builtin_expect((s & 63) + run == 64, 0)) {
                do
                    k++;
                while (mask[k] == ~0ULL);
                if (k == words && seg + bytes < len) {
                    open = seg + s; /* the last run of the segment */
                    break;
                }
                run = k * 64 + __builtin_ctzll(~mask[k]) - s;
            }
            out.run(seg + s, run);
        }
    }
    if (open >= 0)
        out.run(open, len - open);
    dst[0] = (unsigned char)((out.n - 2) & 0xFF);
    dst[1] = (unsigned char)(((out.n - 2) >> 8) & 0xFF);
    return out.n;
}

int delta_row_base(unsigned char *dst, const unsigned char *src, int len, const unsigned char *seed)
{
    return delta_row<diff_mask64, diff_mask_tail>(dst, src, len, seed);
}

#ifdef KEST_DELTA_WIDE
KEST_AVX2 int delta_row_avx2(unsigned char *dst, const unsigned char *src, int len, const unsigned char *seed)
{
    return delta_row<diff_mask64_avx2, diff_mask_tail>(dst, src, len, seed);
}

KEST_AVX512 int delta_row_avx512(unsigned char *dst, const unsigned char *src, int len, const unsigned char *seed)
{
    return delta_row<diff_mask64_avx512, diff_mask_tail_avx512>(dst, src, len, seed);
}
#endif

}  // namespace

const delta_row_variant *delta_row_variants()
{
    static const delta_row_variant all[] = {
#ifdef KEST_DELTA_WIDE
        {"avx512", delta_row_avx512},
        {"avx2", delta_row_avx2},
#endif
        {"base", delta_row_base},
        {nullptr, nullptr},
    };
#ifdef KEST_DELTA_WIDE
    /* The first call may come before the library's own start-up: hence the
     * explicit init. */
    static const int first = (__builtin_cpu_init(), __builtin_cpu_supports("avx512bw") &&
                                                        __builtin_cpu_supports("bmi2"))
                                 ? 0
                                 : __builtin_cpu_supports("avx2") ? 1 : 2;
    return all + first;
#else
    return all;
#endif
}

extern "C" {

int SetM3Copy(unsigned char *dst, int count, const unsigned char *bytes, int offset)
{
    replacements out{dst, bytes, count};
    out.n = 0;
    out.put(count, offset, 0, false);
    return out.n;
}

int DeltaRowAgainst(unsigned char *dst, const unsigned char *src, int len, const unsigned char *seed)
{
    return delta_row_variants()[0].code(dst, src, len, seed);
}

int DeltaOneLine(unsigned char *dst, const unsigned char *src, int len, unsigned char *seed)
{
    int n = DeltaRowAgainst(dst, src, len, seed);
    /* Every byte outside the replacements was already equal. */
    memcpy(seed, src, (size_t)len);
    return n;
}

}  // extern "C"
