/* Geometry of a page request shared by both generations: row sizes, the
 * source extent and the destination size check. Sizes are computed in 64 bits
 * so that no record can wrap them. */
#ifndef CMS_REQUEST_H
#define CMS_REQUEST_H

#include <stddef.h>
#include <stdint.h>

#include "gdi_color_lib.h"

/* The null checks both generations make before anything else: 0, or
 * CMS_ERR_NULL after naming the missing record in the log. */
int cms_check_records(const CMS_TRANSFER_SRC *src, const CMS_SETTINGS *settings,
                      const CMS_TRANSFER_DST *dst);

/* The geometry checks both generations make: an origin within origin_limit,
 * a width that is a non-zero multiple of 8 and a height. 0, or
 * CMS_ERR_ORIGIN, CMS_ERR_WIDTH or CMS_ERR_HEIGHT after a line in the log. */
int cms_check_geometry(const CMS_TRANSFER_SRC *src, unsigned origin_limit);

/* Bytes of a work row: the width rounded up to a multiple of 8. */
static inline size_t cms_work_row_bytes(unsigned width) { return ((size_t)width + 7) & ~(size_t)7; }

/* Whether the source geometry stays inside the cbSize bytes at ColorSrcData. */
int cms_source_fits(const CMS_TRANSFER_SRC *src, unsigned bytes_per_pixel);

/* Sets cbStructSize and OutputDataLineByte and checks the destination for
 * `planes` planes: 0, or CMS_ERR_SIZE / CMS_ERR_NULL with cbSize set to the
 * bytes needed. A size beyond what the records can express is CMS_ERR_SIZE
 * with cbSize left alone. *needed receives the size. */
int cms_check_destination(const CMS_TRANSFER_SRC *src, const CMS_SETTINGS *settings,
                          CMS_TRANSFER_DST *dst, unsigned planes, int64_t *needed);

/* Zeroes the destination and copies the geometry into it. */
void cms_prepare_destination(const CMS_TRANSFER_SRC *src, const CMS_SETTINGS *settings,
                             CMS_TRANSFER_DST *dst);

#endif
