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
