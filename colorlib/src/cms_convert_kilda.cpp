/* kilda: grey source to one ink plane through density, shape and output
 * curves, folded into one table for the page. */
#include "cms_convert.h"

#include <string.h>

#include "cms_curves.h"
#include "cms_log.h"
#include "cms_request.h"

namespace {

// Toner save overrides the density level and always picks level 1. Levels 1, 2, 4 and 5 pick their
// own table, and any other value, 3 included, falls back to level 3.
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
    // A source byte is brightness, so 255 - v turns it into darkness before the density table. For
    // white, v = 255 reads density[0], which is 0 at every level, and both shape curves and both
    // output curves map 0 to 0, so white gets no toner.
    for (int v = 0; v < 256; ++v)
        ink[v] = output[shape[(uint8_t)density[255 - v]]];
}

namespace {

/* Whether `count` (a multiple of 8) bytes are all paper white. */
bool all_white(const uint8_t *bytes, unsigned count)
{
    // Each 64-bit word is ANDed in, and the result stays all ones only if every byte was 255.
    // memcpy reads the words, so the bytes need no alignment.
    uint64_t all = ~0ull;
    for (unsigned k = 0; k < count; k += 8) {
        uint64_t v;
        memcpy(&v, bytes + k, sizeof v);
        all &= v;
    }
    return all == ~0ull;
}

} // namespace

void cms_kilda_rows(const CMS_TRANSFER_SRC *src, const uint8_t ink[256], unsigned first_row, unsigned rows,
                    uint8_t *work, size_t stride)
{
    enum { SPAN = 64 };
    const unsigned width = src->InputDataWidth;
    /* Paper white comes 64 pixels, then eight, at a time. */
    uint8_t white[SPAN];
    // The white run holds ink[255], the same ink a white byte gets one at a time, so copying it
    // gives the per-pixel result.
    memset(white, ink[255], sizeof white);
    for (unsigned i = 0; i < rows; ++i) {
        const uint8_t *row = src->ColorSrcData + (size_t)(first_row + i) * src->InputDataLineByte;
        uint8_t *out = work + i * stride;
        unsigned x = 0;
        for (; x + SPAN <= width; x += SPAN) {
            if (all_white(row + x, SPAN)) {
                memcpy(out + x, white, SPAN);
                continue;
            }
            for (unsigned g = x; g < x + SPAN; g += 8) {
                if (all_white(row + g, 8)) {
                    memcpy(out + g, white, 8);
                } else {
                    for (int k = 0; k < 8; ++k)
                        out[g + k] = ink[row[g + k]];
                }
            }
        }
        // The pixels after the last full 64-pixel span, fewer than 64, are looked up one by one
        // without the white test.
        for (; x < width; ++x)
            out[x] = ink[row[x]];
    }
}

extern "C" int GDI_sRGB2CMYK_kilda(const CMS_TRANSFER_SRC *src, const CMS_SETTINGS *settings,
                                   uint8_t *work, const CMS_TRANSFER_DST *)
{
    uint8_t ink[256];
    cms_kilda_ink(src, settings, ink);
    // The whole page is converted as one band, with rows cms_work_row_bytes(width) apart. The
    // result is always 0.
    cms_kilda_rows(src, ink, 0, src->InputDataHeight, work, cms_work_row_bytes(src->InputDataWidth));
    return 0;
}
