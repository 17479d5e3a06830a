/* Conversion and screening of a page a band of rows at a time: the work
 * planes hold a band, small enough to stay in the processor's caches, in
 * place of the whole page. */
#ifndef CMS_BANDS_H
#define CMS_BANDS_H

#include <stddef.h>
#include <stdint.h>

#include "cms_screen.h"
#include "gdi_color_lib.h"

/* Converts the page's rows first_row.. into `rows` rows of the work planes,
 * `stride` bytes apart. */
typedef void (*cms_band_convert)(void *context, unsigned first_row, unsigned rows, uint8_t *const work[4],
                                 size_t stride);

/* Screens `planes` (1 or 4) work planes, plane p with matrices[p], into
 * destination plane p (planes follow each other). Nothing is converted when
 * no plane has a matrix. Processor seconds of conversion and of screening
 * are added to seconds[0] and seconds[1] when `seconds` is given. 0, or -1
 * when no memory was left for the band or the screens. */
int cms_convert_and_screen(const CMS_TRANSFER_SRC *src, const CMS_TRANSFER_DST *dst,
                           const CMS_DITHER_THRESH *matrices, int planes, cms_band_convert convert,
                           void *context, double *seconds);

#endif
