/* Page conversion into 8-bit ink work planes (0 no toner, 255 solid). Work
 * rows are the source width rounded up to a multiple of 8 bytes; the callers
 * have validated the records. The whole-page functions return 0 (jotta
 * CMS_ERR_SIZE without memory for its row buffer); the row functions below
 * let a caller convert a band of rows at a time into smaller work planes. */
#ifndef CMS_CONVERT_H
#define CMS_CONVERT_H

#include <stddef.h>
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

/* kilda: the page's ink of every source byte (density, shape and output
 * curves in one table); logs the page's line bytes and width. */
void cms_kilda_ink(const CMS_TRANSFER_SRC *src, const CMS_SETTINGS *settings, uint8_t ink[256]);
/* Source rows first_row.. into `rows` work rows `stride` bytes apart. */
void cms_kilda_rows(const CMS_TRANSFER_SRC *src, const uint8_t ink[256], unsigned first_row, unsigned rows,
                    uint8_t *work, size_t stride);

struct CmsColourCache;

/* jotta: a page's conversion, prepared once. Every look-up that follows
 * the colour path (output, calibration, balance and light curves) is folded
 * into `final`; the results for whole pixels are packed C | M << 8 | Y << 16
 * | K << 24 and go through `out_row` before they are spread to the planes. */
struct CmsJottaPage {
    const CMS_TRANSFER_SRC *src;
    const CMS_SETTINGS *settings;
    uint8_t final_ink[4][256];
    uint8_t mono[256];          /* CMSType 2 and 3: grey or luminance to mono ink */
    uint32_t grey[5][256];      /* CMSType 1: packed inks by object type and grey */
    const uint8_t *table_by_type[5];
    const uint8_t *vivid;
    const int64_t *balance[4];  /* null where the channel's level is neutral */
    bool contrast, brightness, saturation;
    double saturation_shift;
    CmsColourCache *cache;      /* CMSType 0; null when no memory was left */
    int cache_bits;
    uint32_t *out_row;
};

/* Installs the calibration, rebuilds the adjustment tables and prepares the
 * page: 0, or CMS_ERR_SIZE without memory for the row buffer. */
int cms_jotta_begin(CmsJottaPage *page, const CMS_TRANSFER_SRC *src, const CMS_SETTINGS *settings,
                    const CMS_CALIBRATIONS *calibrations);
/* Source rows first_row.. into `rows` rows of each plane (one plane for
 * CMSType 2 and 3, else four), `stride` bytes apart. */
void cms_jotta_rows(CmsJottaPage *page, unsigned first_row, unsigned rows, uint8_t *const planes[4],
                    size_t stride);
void cms_jotta_end(CmsJottaPage *page);
#endif

#endif
