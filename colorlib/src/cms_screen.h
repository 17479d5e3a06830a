/* Halftoning: threshold-matrix selection and screening of ink planes into
 * packed 1-bit or 2-bit device pixels. */
#ifndef CMS_SCREEN_H
#define CMS_SCREEN_H

#include <stddef.h>
#include <stdint.h>

#include "cms_screen_cache.h"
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

/* A matrix laid out for whole-row screening: for every matrix row, each of
 * its thresholds as a row of its own (0 raised to 1, which gives the same
 * levels), repeated to a period that is a multiple of 16 pixels and of the
 * matrix width, twice over so that any start column reads a whole period. */
typedef struct {
    int bits;          /* 1 or 2; 0 when there is nothing to screen with */
    int thresholds;    /* per cell: 1 or 3 */
    int height;
    size_t period;     /* pixels */
    const uint8_t *rows; /* height x thresholds x 2 periods */
    uint8_t *levels;   /* one row of levels */
    int grey;          /* the thresholds are greys: a pixel reaches one when its grey is at most it */
    int blank_white;   /* with grey: a row of paper white (255) has no ink */
    const CMS_LAYOUT *kept; /* the shared layout `rows` belong to, held */
    uint8_t *own_rows; /* or the rows made for this screen alone, when the cache was full */
} CMS_SCREEN;

/* Lays out `matrix` for rows of `width` pixels: 0, or -1 without memory. A
 * selection of "none", or a depth without packing, gives a screen that
 * leaves its output alone. */
int cms_screen_init(CMS_SCREEN *screen, const CMS_DITHER_THRESH *matrix, unsigned width);
void cms_screen_release(CMS_SCREEN *screen);

/* As cms_screen_init for a grey page whose inks `ink` gives: where the ink
 * never rises with the grey and the darkest grey reaches every threshold,
 * each threshold becomes the lightest grey that reaches it (`grey` set), so
 * that the page's grey rows are screened as they are, without their inks
 * (the same levels). */
int cms_screen_init_grey(CMS_SCREEN *screen, const CMS_DITHER_THRESH *matrix, unsigned width,
                         const uint8_t ink[256]);

/* Screens `rows` work rows (`work_stride` bytes apart) that are the page's
 * rows from `first_row` on into the plane `out` (rows of
 * OutputDataLineByte, starting with the page's first row). The matrix is
 * anchored at (OutputDataX, OutputDataY). */
void cms_screen_rows(const CMS_SCREEN *screen, const uint8_t *work, size_t work_stride,
                     const CMS_TRANSFER_SRC *src, const CMS_TRANSFER_DST *dst, unsigned first_row,
                     unsigned rows, uint8_t *out);

/* A whole work plane (rows of the rounded width) into `out`: 0, or -1 when
 * no memory was left for the screen (`out` untouched). */
int cms_screen_plane(const uint8_t *work, const CMS_TRANSFER_SRC *src, const CMS_TRANSFER_DST *dst,
                     const CMS_DITHER_THRESH *matrix, uint8_t *out);

/* The matrix of each plane of a page ("none" for 8 bits). kilda has one
 * plane; jotta sets OutputColorSpaceMode and returns its planes, 1 or 4. */
void cms_kilda_matrix(const CMS_SETTINGS *settings, const CMS_TRANSFER_DST *dst, CMS_DITHER_THRESH *matrix);
int cms_jotta_matrices(const CMS_TRANSFER_SRC *src, const CMS_SETTINGS *settings, CMS_TRANSFER_DST *dst,
                       CMS_DITHER_THRESH matrices[4]);

/* Both release the work planes they are given and return 0. */
int GDI_ht_kilda(const CMS_TRANSFER_SRC *src, const CMS_SETTINGS *settings, uint8_t *work,
                 CMS_TRANSFER_DST *dst);
int GDI_ht_jotta(const CMS_TRANSFER_SRC *src, const CMS_SETTINGS *settings, uint8_t *c, uint8_t *m,
                 uint8_t *y, uint8_t *k, CMS_TRANSFER_DST *dst);

#ifdef __cplusplus
}
#endif

#endif
