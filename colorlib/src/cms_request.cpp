/*
 * Validates a page request before conversion. cms_check_records must run first, because the other
 * checks dereference src, settings and dst without null tests. cms_check_geometry and
 * cms_source_fits then bound the source. cms_check_destination sizes the output and reports the
 * bytes needed back through cbSize. cms_prepare_destination writes cbSize bytes at ColorDstData,
 * so it needs cms_check_destination to have returned 0.
 */
#include "cms_request.h"

#include <string.h>

#include "cms_log.h"

int cms_check_records(const CMS_TRANSFER_SRC *src, const CMS_SETTINGS *settings,
                      const CMS_TRANSFER_DST *dst)
{
    if (!src) {
        cms_log("cms: A NULL pSrc for CMS!\n");
        return CMS_ERR_NULL;
    }
    if (!src->ColorSrcData) {
        cms_log("cms: A NULL ColorSrcData for CMS!\n");
        return CMS_ERR_NULL;
    }
    if (!settings) {
        cms_log("cms: A NULL pSettings for CMS!\n");
        return CMS_ERR_NULL;
    }
    if (!dst) {
        cms_log("cms: A NULL pDst for CMS!\n");
        return CMS_ERR_NULL;
    }
    return 0;
}

int cms_check_geometry(const CMS_TRANSFER_SRC *src, unsigned origin_limit)
{
    if (src->InputDataX > origin_limit || src->InputDataY > origin_limit) {
        cms_log("invalid InputDataX or Y!\n");
        return CMS_ERR_ORIGIN;
    }
    if (src->InputDataWidth % 8 != 0 || src->InputDataWidth == 0) {
        cms_log("cms: Illegal input inWidth!\n");
        return CMS_ERR_WIDTH;
    }
    cms_log("cms: Okay inWidth can divided by 8!\n");
    if (src->InputDataHeight == 0) {
        cms_log("cms: Illegal input inHeight!\n");
        return CMS_ERR_HEIGHT;
    }
    cms_log("cms: Okay inHeight more than 0!\n");
    return 0;
}

int cms_source_fits(const CMS_TRANSFER_SRC *src, unsigned bytes_per_pixel)
{
    const int64_t last_row = (int64_t)(src->InputDataHeight - 1) * src->InputDataLineByte;
    const int64_t extent = last_row + (int64_t)src->InputDataWidth * bytes_per_pixel;
    return src->cbSize >= 0 && extent <= src->cbSize;
}

int cms_check_destination(const CMS_TRANSFER_SRC *src, const CMS_SETTINGS *settings,
                          CMS_TRANSFER_DST *dst, unsigned planes, int64_t *needed)
{
    dst->cbStructSize = (int32_t)sizeof(CMS_TRANSFER_DST);
    /* Bits a pixel is 2^BitMode kept to 8 bits. */
    const unsigned bits = settings->BitMode < 8 ? (1u << settings->BitMode) & 0xFFu : 0u;
    // The width is rounded up to 8 pixels: width 20 with BitMode 1 gives 24 * 2 / 8 = 6 bytes a
    // line.
    const int64_t line_bytes = (int64_t)cms_work_row_bytes(src->InputDataWidth) * bits / 8;
    *needed = line_bytes * src->InputDataHeight * planes;
    // This check comes before any assignment, so neither narrowing cast below can truncate.
    if (line_bytes > UINT16_MAX || *needed > INT32_MAX)
        return CMS_ERR_SIZE;
    dst->OutputDataLineByte = (uint16_t)line_bytes;
    // The size is checked before the pointer, so a null buffer with a small cbSize reports
    // CMS_ERR_SIZE. In both failures the caller learns the required size from cbSize.
    if (dst->cbSize < *needed) {
        dst->cbSize = (int32_t)*needed;
        return CMS_ERR_SIZE;
    }
    if (!dst->ColorDstData) {
        dst->cbSize = (int32_t)*needed;
        return CMS_ERR_NULL;
    }
    return 0;
}

void cms_prepare_destination(const CMS_TRANSFER_SRC *src, const CMS_SETTINGS *settings,
                             CMS_TRANSFER_DST *dst)
{
    // Clears all of cbSize, which may be more than the bytes needed.
    memset(dst->ColorDstData, 0, (size_t)dst->cbSize);
    dst->OutputDataX = src->InputDataX;
    dst->OutputDataY = src->InputDataY;
    dst->OutputDataWidth = src->InputDataWidth;
    dst->OutputDataHeight = src->InputDataHeight;
    dst->OutputBitMode = settings->BitMode;
}
