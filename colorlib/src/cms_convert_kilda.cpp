/* kilda: grey source to one ink plane through density, shape and output curves. */
#include "cms_convert.h"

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

extern "C" int GDI_sRGB2CMYK_kilda(const CMS_TRANSFER_SRC *src, const CMS_SETTINGS *settings,
                                   uint8_t *work, const CMS_TRANSFER_DST *)
{
    cms_log("inLineByte, inWidth is %d, %d !\n", (int)src->InputDataLineByte, (int)src->InputDataWidth);
    const uint8_t *shape = settings->SpcDrawing == 1 ? thinlineCurveMono_kilda : DefaultLinearCurve_kilda;
    const int64_t *density = density_table(settings);
    const uint8_t *output = settings->DpiMode == 1 ? linearcurveMono_1200dpi_kilda : linearcurveMono_kilda;
    /* The three look-ups collapse into one table for the page. */
    uint8_t ink[256];
    for (int v = 0; v < 256; ++v)
        ink[v] = output[shape[(uint8_t)density[v]]];
    const size_t rw = cms_work_row_bytes(src->InputDataWidth);
    const uint8_t *row = src->ColorSrcData;
    for (int r = 0; r < src->InputDataHeight; ++r, row += src->InputDataLineByte) {
        uint8_t *out = work + (size_t)r * rw;
        for (int x = 0; x < src->InputDataWidth; ++x)
            out[x] = ink[255 - row[x]];
    }
    return 0;
}
