/* Little-endian words read from byte arrays (the first byte lowest), for
 * loops that test or fold several pixels at once. */
#ifndef CMS_BYTES_H
#define CMS_BYTES_H

#include <stdint.h>
#include <string.h>

static inline uint32_t cms_load_le32(const uint8_t *bytes)
{
    uint32_t v;
    memcpy(&v, bytes, sizeof v);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    return v;
}

static inline uint64_t cms_load_le64(const uint8_t *bytes)
{
    uint64_t v;
    memcpy(&v, bytes, sizeof v);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

#endif
