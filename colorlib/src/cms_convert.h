/* Page conversion into 8-bit ink work planes (0 no toner, 255 solid). Work
 * rows are the source width rounded up to a multiple of 8 bytes; the callers
 * have validated the records. Both return 0. */
#ifndef CMS_CONVERT_H
#define CMS_CONVERT_H

#include <stdint.h>

#include "gdi_color_lib.h"

#ifdef __cplusplus
extern "C" {
#endif

int GDI_sRGB2CMYK_kilda(const CMS_TRANSFER_SRC *src, const CMS_SETTINGS *settings, uint8_t *work,
                        const CMS_TRANSFER_DST *dst);
/* One plane (c) for CMSType 2 and 3, else four (c, m, y, k). */
int GDI_sRGB2CMYK_jotta(const CMS_TRANSFER_SRC *src, const CMS_SETTINGS *settings,
                        const CMS_CALIBRATIONS *calibrations, uint8_t *c, uint8_t *m, uint8_t *y,
                        uint8_t *k, const CMS_TRANSFER_DST *dst);

#ifdef __cplusplus
}
#endif

#endif
