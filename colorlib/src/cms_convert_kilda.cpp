/* kilda: grey source to one ink plane through density, shape and output
 * curves, folded into one table for the page. */
#include "cms_convert.h"

#include <string.h>

#include "cms_curves.h"
#include "cms_log.h"
#include "cms_request.h"

namespace {

const int64_t *density_table(const CMS_SETTINGS *settings)
{
    if (settings->TonerSaveMode == 1)
        return densitylut_level1_kilda;
    switch (settings->TonerDensityLevel) {
    case 1: return densitylut_level1_kilda;
    case 2: return densitylut_level2_kilda;
    case 4: return densitylut_level4_kilda;
    case 5: return densitylut_level5_kilda;
    default: return densitylut_level3_kilda;
    }
}

} // namespace

void cms_kilda_ink(const CMS_TRANSFER_SRC *src, const CMS_SETTINGS *settings, uint8_t ink[256])
{
    cms_log("inLineByte, inWidth is %d, %d !\n", (int)src->InputDataLineByte, (int)src->InputDataWidth);
    const uint8_t *shape = settings->SpcDrawing == 1 ? thinlineCurveMono_kilda : DefaultLinearCurve_kilda;
    const int64_t *density = density_table(settings);
    const uint8_t *output = settings->DpiMode == 1 ? linearcurveMono_1200dpi_kilda : linearcurveMono_kilda;
    for (int v = 0; v < 256; ++v)
        ink[v] = output[shape[(uint8_t)density[255 - v]]];
}

void cms_kilda_rows(const CMS_TRANSFER_SRC *src, const uint8_t ink[256], unsigned first_row, unsigned rows,
                    uint8_t *work, size_t stride)
{
    const unsigned width = src->InputDataWidth;
    /* Paper white comes eight pixels at a time. */
    const uint64_t white = 0x0101010101010101ull * ink[255];
    for (unsigned i = 0; i < rows; ++i) {
        const uint8_t *row = src->ColorSrcData + (size_t)(first_row + i) * src->InputDataLineByte;
        uint8_t *out = work + i * stride;
        unsigned x = 0;
        for (; x + 8 <= width; x += 8) {
            uint64_t v;
            memcpy(&v, row + x, sizeof v);
            if (v == ~0ull) {
                memcpy(out + x, &white, sizeof white);
            } else {
                for (int k = 0; k < 8; ++k)
                    out[x + k] = ink[row[x + k]];
            }
        }
        for (; x < width; ++x)
            out[x] = ink[row[x]];
    }
}

extern "C" int GDI_sRGB2CMYK_kilda(const CMS_TRANSFER_SRC *src, const CMS_SETTINGS *settings,
                                   uint8_t *work, const CMS_TRANSFER_DST *)
{
    uint8_t ink[256];
    cms_kilda_ink(src, settings, ink);
    cms_kilda_rows(src, ink, 0, src->InputDataHeight, work, cms_work_row_bytes(src->InputDataWidth));
    return 0;
}
