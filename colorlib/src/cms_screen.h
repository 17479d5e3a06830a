/* Halftoning: threshold-matrix selection and screening of ink planes into
 * packed 1-bit or 2-bit device pixels. */
#ifndef CMS_SCREEN_H
#define CMS_SCREEN_H

#include <stddef.h>
#include <stdint.h>

#include "gdi_color_lib.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A selected matrix; "none" is width, height and bits 0. */
typedef struct {
    uint16_t width;
    uint16_t height;
    uint16_t bits;
    const uint8_t *thresh;
} CMS_DITHER_THRESH;

/* colour: 0 mono, 1 colour; channel: 0 C, 1 M, 2 Y, 3 K; resolution 600 or
 * 1200 (given twice); bits 1 or 2; selector picks among screens. */
void GDI1getditherthresh_kilda(CMS_DITHER_THRESH *result, int colour, int channel, int resolution,
                               int resolution2, int bits, int selector);
void GDI1getditherthresh_jotta(CMS_DITHER_THRESH *result, int colour, int channel, int resolution,
                               int resolution2, int bits, int selector);

/* Screens one work plane (rows of the rounded width) into `out`, rows of
 * OutputDataLineByte. The matrix is anchored at (OutputDataX, OutputDataY).
 * A selection of "none", or a depth without packing, leaves `out` alone. */
void cms_screen_plane(const uint8_t *work, const CMS_TRANSFER_SRC *src, const CMS_TRANSFER_DST *dst,
                      const CMS_DITHER_THRESH *matrix, uint8_t *out);

/* Both release the work planes they are given and return 0. */
int GDI_ht_kilda(const CMS_TRANSFER_SRC *src, const CMS_SETTINGS *settings, uint8_t *work,
                 CMS_TRANSFER_DST *dst);
int GDI_ht_jotta(const CMS_TRANSFER_SRC *src, const CMS_SETTINGS *settings, uint8_t *c, uint8_t *m,
                 uint8_t *y, uint8_t *k, CMS_TRANSFER_DST *dst);

#ifdef __cplusplus
}
#endif

#endif
