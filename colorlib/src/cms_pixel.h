/* Per-pixel converters of both generations. A pixel travels in a CurrS32
 * record: R, G, B and a fourth channel that no step reads. */
#ifndef CMS_PIXEL_H
#define CMS_PIXEL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    int64_t R;
    int64_t G;
    int64_t B;
    int64_t X;
} CurrS32;

/* Mode of the two-ink separation: 0 K, 1 C, 2 Y, 3 C+Y+K shares. */
extern int curTonerChan_jotta;

/* All converters return 0, or CMS_ERR_NULL for a missing pixel or output. */
int MONOtoMONO_kilda(CurrS32 *px);           /* R := 255 - R */
int RGBtoMONO_kilda(CurrS32 *px);            /* R := 255 - luminance */
int MONOtoMONO_jotta(CurrS32 *px);
int RGBtoMONO_jotta(CurrS32 *px);
/* Tetrahedral interpolation of R, G, B in a 17^3 colour table. */
int RGBtoCMYK_jotta(const CurrS32 *px, int out[4], const uint8_t *table);
/* hsv: hue in degrees, saturation and value in 0..1. */
int RGB2HSV_jotta(const CurrS32 *px, double hsv[3]);
int HSV2RGB_jotta(const double hsv[3], CurrS32 *px);
/* Two-ink separation (out[1] always 0). RGBtoRK_jotta is the same function. */
int RGBtoMYK_jotta(const CurrS32 *px, int out[4], int mode);
int RGBtoRK_jotta(const CurrS32 *px, int out[4], int mode);
/* Converters no page conversion calls; kept for the library's clients. */
int MONOtoCMYK_jotta(const CurrS32 *px, int out[4]);       /* four equal inks 255 - R */
int MONOtoRK_jotta(const CurrS32 *px, int out[4], int mode); /* grey through the separation */
int RGBtoCMYKtoMONO_jotta(CurrS32 *px, const uint8_t *table); /* R := grey ink of the grid's CMYK */
int CMYKtoRK_jotta(const int cmyk[4], int out[4], int mode);  /* separation of CMYK input */
int CMYKtoCMYK_jotta(const int cmyk[4], int out[4], const uint8_t *curves); /* per-ink curves, 4 x 256 */

#ifdef __cplusplus
}
#endif

#endif
