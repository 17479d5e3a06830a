/* kilda screening: one mono plane, then the optional debug dump. */
#include <stdlib.h>

#include "cms_debug_dump.h"
#include "cms_log.h"
#include "cms_request.h"
#include "cms_screen.h"

namespace {

/* Replaces each work byte with the grey preview of its screened level. */
void preview_levels(uint8_t *work, const CMS_TRANSFER_SRC *src, const CMS_TRANSFER_DST *dst, int bits)
{
    // Unpacks each level from the packed destination row and widens it to 0..255. Example with
    // bits = 2: per_byte = 4 and top = 3; pixel x = 5 is in byte 1 at shift 8 - 2*(1+1) = 4, and
    // level 2 becomes 2*255/3 = 170.
    const size_t rw = cms_work_row_bytes(src->InputDataWidth);
    const int per_byte = 8 / bits;
    const unsigned top = (1u << bits) - 1;
    for (int r = 0; r < src->InputDataHeight; ++r) {
        const uint8_t *line = dst->ColorDstData + (size_t)r * dst->OutputDataLineByte;
        uint8_t *row = work + (size_t)r * rw;
        for (int x = 0; x < src->InputDataWidth; ++x) {
            // The leftmost pixel of a byte occupies its highest bits.
            const int shift = 8 - bits * (x % per_byte + 1);
            const unsigned level = (line[x / per_byte] >> shift) & top;
            row[x] = (uint8_t)(level * 255 / top);
        }
    }
}

} // namespace

void cms_kilda_matrix(const CMS_SETTINGS *settings, const CMS_TRANSFER_DST *dst, CMS_DITHER_THRESH *matrix)
{
    const int bits = dst->OutputBitMode == 0 ? 1 : (dst->OutputBitMode == 1 ? 2 : 4);
    if (settings->BitMode == 3) {
        *matrix = CMS_DITHER_THRESH{0, 0, 0, nullptr};
        return;
    }
    const int resolution = settings->DpiMode == 1 ? 1200 : 600;
    GDI1getditherthresh_kilda(matrix, 0, 3, resolution, resolution, bits, 0);
}

extern "C" int GDI_ht_kilda(const CMS_TRANSFER_SRC *src, const CMS_SETTINGS *settings, uint8_t *work,
                            CMS_TRANSFER_DST *dst)
{
    // BitMode 3 skips both screening and the dump, but work is still freed because this function
    // owns it.
    if (settings->BitMode == 3) {
        cms_log("cms: 8bit output!\n");
        free(work);
        return 0;
    }
    const int bits = dst->OutputBitMode == 0 ? 1 : (dst->OutputBitMode == 1 ? 2 : 4);
    CMS_DITHER_THRESH matrix;
    cms_kilda_matrix(settings, dst, &matrix);
    if (cms_screen_plane(work, src, dst, &matrix, dst->ColorDstData) != 0)
        cms_log("cms: failed to malloc memory for screening!\n");
    else if (matrix.thresh && cms_debug_dump_wanted()) {
        preview_levels(work, src, dst, bits);
        cms_debug_dump(work, cms_work_row_bytes(src->InputDataWidth) * src->InputDataHeight,
                       dst->OutputDataWidth, dst->OutputDataHeight);
    }
    // work is freed on every path; callers must not touch it after this call.
    free(work);
    return 0;
}
