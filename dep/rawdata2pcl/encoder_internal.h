/* Helpers shared by the encoder's units; not exported. */
#ifndef ENCODER_INTERNAL_H
#define ENCODER_INTERNAL_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include "kest_text.h"
#include "pclxl.h"

/* One CUPS log line (or part of one) on standard error. */
void enc_log(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

/* The DeltaRow coders of one row (as DeltaRowAgainst) that this processor
 * can run, one per width of compare, widest first, ending with a null
 * entry. All give the same bytes; DeltaRowAgainst uses the first. */
typedef int (*delta_row_coder)(unsigned char *dst, const unsigned char *src, int len, const unsigned char *seed);
struct delta_row_variant {
    const char *name;
    delta_row_coder code;
};
const delta_row_variant *delta_row_variants();

/* Little-endian byte builder for one construct of at most 256 bytes. */
struct PxlBytes {
    unsigned char b[256];
    int n = 0;
    PxlBytes &u8(unsigned v) { b[n++] = (unsigned char)v; return *this; }
    PxlBytes &u16(unsigned v) { u8(v & 0xFF); return u8((v >> 8) & 0xFF); }
    PxlBytes &u32(uint32_t v) { u16(v & 0xFFFF); return u16(v >> 16); }
    PxlBytes &f32(float v) { uint32_t u; memcpy(&u, &v, 4); return u32(u); }
    PxlBytes &text(const char *s, size_t len) { memcpy(b + n, s, len); n += (int)len; return *this; }
    /* attr_ubyte tag and attribute number */
    PxlBytes &attr(unsigned id) { u8(0xF8); return u8(id); }
    int send(LPDEVDATA pdev) { return SendData(pdev, b, n); }
};

#endif
