/* jotta screening: one mono plane, or C, M, Y, K into four planes. */
#include <stdlib.h>

#include "cms_log.h"
#include "cms_screen.h"

namespace {

// Maps CMSType to the output colour space: 0-1 give 0, 2-3 give 1, 4-5 give 2, and anything larger
// gives 3.
uint8_t output_colour_space(uint8_t cms_type)
{
    if (cms_type <= 1)
        return 0;
    if (cms_type <= 3)
        return 1;
    return cms_type <= 5 ? 2 : 3;
}

} // namespace

int cms_jotta_matrices(const CMS_TRANSFER_SRC *src, const CMS_SETTINGS *settings, CMS_TRANSFER_DST *dst,
                       CMS_DITHER_THRESH matrices[4])
{
    dst->OutputColorSpaceMode = output_colour_space(src->CMSType);
    // OutputBitMode 0 means 1 bit per pixel, 1 means 2 bits, and any other value means 4 bits.
    const int bits = dst->OutputBitMode == 0 ? 1 : (dst->OutputBitMode == 1 ? 2 : 4);
    const int resolution = settings->DpiMode == 1 ? 1200 : 600;
    // CMSType 2 and 3 screen a single plane with matrix set 0; the other types screen four planes,
    // one matrix per plane index.
    const bool mono = src->CMSType == 2 || src->CMSType == 3;
    const int planes = mono ? 1 : 4;
    for (int p = 0; p < planes; ++p) {
        // BitMode 3 gets an empty matrix with no thresholds instead of a dither matrix.
        if (settings->BitMode == 3)
            matrices[p] = CMS_DITHER_THRESH{0, 0, 0, nullptr};
        else
            GDI1getditherthresh_jotta(&matrices[p], mono ? 0 : 1, p, resolution, resolution, bits, 0);
    }
    return planes;
}

extern "C" int GDI_ht_jotta(const CMS_TRANSFER_SRC *src, const CMS_SETTINGS *settings, uint8_t *c,
                            uint8_t *m, uint8_t *y, uint8_t *k, CMS_TRANSFER_DST *dst)
{
    uint8_t *planes[4] = {c, m, y, k};
    CMS_DITHER_THRESH matrices[4];
    const int count = cms_jotta_matrices(src, settings, dst, matrices);
    // Plane p is written at p times (rows × destination line bytes) into ColorDstData.
    const size_t plane_bytes = (size_t)src->InputDataHeight * dst->OutputDataLineByte;
    for (int p = 0; p < count; ++p)
        if (cms_screen_plane(planes[p], src, dst, &matrices[p], dst->ColorDstData + p * plane_bytes) != 0)
            cms_log("cms: failed to malloc memory for screening!\n");
    // All four planes are freed even when only one was screened, so the caller hands over every
    // plane pointer.
    for (uint8_t *plane : planes)
        free(plane);
    return 0;
}
