/*
 * Maps bytes in place through a 256-entry table. LookUpBytes takes the AVX-512 path when the build
 * targets x86-64 with GCC or Clang and the processor reports VBMI and BW support. That check runs
 * once and its result is cached. Otherwise the plain loop does all the bytes, and it always
 * handles the tail under 64 bytes.
 */
#include "bytelookup.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KEST_BYTE_PERMUTES 1
#endif

namespace {
void LookUpEach(const unsigned char *pTable, unsigned char *p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        p[i] = pTable[p[i]];
}

#ifdef KEST_BYTE_PERMUTES
// The table as four vectors of 64 entries: two two-vector permutes look up
// the low and the high half, and each byte's top bit picks between them.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void LookUp64(const unsigned char *pTable, unsigned char *p,
                                                                     size_t n)
{
    const __m512i t0 = _mm512_loadu_si512(pTable);
    const __m512i t1 = _mm512_loadu_si512(pTable + 64);
    const __m512i t2 = _mm512_loadu_si512(pTable + 128);
    const __m512i t3 = _mm512_loadu_si512(pTable + 192);
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m512i v = _mm512_loadu_si512(p + i);
        // The permute reads only the low seven bits of each index, so byte 200 picks entry 72 of
        // t2:t3, that is table[200], and its set top bit makes the blend take hi.
        const __m512i lo = _mm512_permutex2var_epi8(t0, v, t1);
        const __m512i hi = _mm512_permutex2var_epi8(t2, v, t3);
        _mm512_storeu_si512(p + i, _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), lo, hi));
    }
    LookUpEach(pTable, p + i, n - i);
}

bool HasBytePermutes()
{
    static const bool bHas = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
    return bHas;
}
#endif
} // namespace

void LookUpBytes(const unsigned char *pTable, unsigned char *p, size_t n)
{
#ifdef KEST_BYTE_PERMUTES
    if (HasBytePermutes()) {
        LookUp64(pTable, p, n);
        return;
    }
#endif
    LookUpEach(pTable, p, n);
}
