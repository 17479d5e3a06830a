/* jotta: grey or RGB source to one mono or four C, M, Y, K ink planes. */
#include <stdlib.h>
#include <string.h>

#include "cms_colour_tables.h"
#include "cms_convert.h"
#include "cms_curves.h"
#include "cms_pixel.h"
#include "cms_request.h"

namespace {

enum { NEUTRAL = 3, LEVELS = 6 };

/* Level tables; levels above 5 count as neutral. */
const double kContrast[LEVELS] = {0, -0.2, -0.1, 0, 0.1, 0.2};
const double kGamma[LEVELS] = {1.0, 0.8, 0.9, 1.0, 1.1, 1.2};
const double kSaturation[LEVELS] = {0, -0.1, -0.05, 0, 0.1, 0.2};
const int kBalance[LEVELS] = {0, -16, -8, 0, 8, 16};

bool adjusts(uint8_t level) { return level != NEUTRAL && level < LEVELS; }

/* A page's per-channel curves and tables, chosen once. */
struct Pipeline {
    const uint8_t *output[4];
    const uint8_t *calibration[4];
    const int64_t *balance[4]; /* null where the channel's level is neutral */
    const uint8_t *table_by_type[5];
    const uint8_t *vivid;
    bool contrast, brightness, saturation;
    double saturation_shift;
};

void install_calibration(const CMS_CALIBRATIONS *calibrations)
{
    const uint8_t *curve = calibrations->HalfToneCurve;
    if (curve[255] != 255 || curve[511] != 255 || curve[767] != 255 || curve[1023] != 255)
        return;
    uint8_t *const cal[4] = {calcurveC_jotta, calcurveM_jotta, calcurveY_jotta, calcurveK_jotta};
    for (int c = 0; c < 4; ++c)
        memcpy(cal[c], curve + c * CMS_CURVE_SIZE, CMS_CURVE_SIZE);
}

void prepare(const CMS_SETTINGS *s, Pipeline *p)
{
    static uint8_t *const t_1200[4] = {linearcurveC_1200_T_jotta, linearcurveM_1200_T_jotta,
                                       linearcurveY_1200_T_jotta, linearcurveK_1200_T_jotta};
    static uint8_t *const t_600_1bit[4] = {linearcurveC_T_600_1bit_jotta, linearcurveM_T_600_1bit_jotta,
                                           linearcurveY_T_600_1bit_jotta, linearcurveK_T_600_1bit_jotta};
    static uint8_t *const t_other[4] = {linearcurveC_T_jotta, linearcurveM_T_jotta,
                                        linearcurveY_T_jotta, linearcurveK_T_jotta};
    static uint8_t *const cal[4] = {calcurveC_jotta, calcurveM_jotta, calcurveY_jotta, calcurveK_jotta};
    static int64_t *const balance[4] = {balancelut_c_jotta, balancelut_m_jotta, balancelut_y_jotta,
                                        balancelut_k_jotta};
    uint8_t *const *output = s->DpiMode == 1 ? t_1200 : (s->DpiMode == 0 && s->BitMode == 0 ? t_600_1bit : t_other);
    const uint8_t levels[4] = {s->ColorBalanceCyanLevel, s->ColorBalanceMagentaLevel,
                               s->ColorBalanceYellowLevel, s->ColorBalanceBlackLevel};
    for (int c = 0; c < 4; ++c) {
        p->output[c] = output[c];
        p->calibration[c] = cal[c];
        p->balance[c] = adjusts(levels[c]) ? balance[c] : nullptr;
    }
    p->contrast = adjusts(s->ContrastLevel);
    if (p->contrast)
        ContrastLevelLut_jotta(kContrast[s->ContrastLevel]);
    p->brightness = adjusts(s->BrightnessLevel);
    if (p->brightness)
        BrightnessLevelLut_jotta(kGamma[s->BrightnessLevel]);
    if (levels[0] != NEUTRAL || levels[1] != NEUTRAL || levels[2] != NEUTRAL || levels[3] != NEUTRAL) {
        int offset[4];
        for (int c = 0; c < 4; ++c)
            offset[c] = levels[c] < LEVELS ? kBalance[levels[c]] : 0;
        ColorBalanceLevelLut_jotta(offset[0], offset[1], offset[2], offset[3]);
    }
    p->saturation = adjusts(s->SaturationLevel);
    p->saturation_shift = p->saturation ? kSaturation[s->SaturationLevel] : 0.0;
    /* Object types 0 and 3 print screen-matched colour, 1, 2 and 4 vivid. */
    const bool hi = s->DpiMode != 0;
    const uint8_t *matched = hi ? sRGBTable_ScreenMatch_1200_jotta : sRGBTable_ScreenMatch_600_jotta;
    p->vivid = hi ? sRGBTable_Vivid_1200_jotta : sRGBTable_Vivid_600_jotta;
    const uint8_t *by_type[5] = {matched, p->vivid, p->vivid, matched, p->vivid};
    memcpy(p->table_by_type, by_type, sizeof by_type);
}

struct CachedColour {
    uint32_t key;
    uint8_t used;
    uint8_t cmyk[4];
};

/* Slots of the colour cache as a power of two: about one a pixel, 256 to 65536. */
int cache_bits(const CMS_TRANSFER_SRC *src)
{
    const uint32_t pixels = (uint32_t)src->InputDataWidth * src->InputDataHeight;
    int bits = 8;
    while (bits < 16 && (1u << bits) < pixels)
        ++bits;
    return bits;
}

/* Object type of a pixel: the Flag byte, 1 without a plane or above 4. */
int object_type(const uint8_t *flag) { return !flag || *flag >= 5 ? 1 : *flag; }

void put_planes(const Pipeline &p, const int cmyk[4], uint8_t *const out[4], size_t at, bool light)
{
    for (int c = 0; c < 4; ++c) {
        const uint8_t v = p.output[c][p.calibration[c][cmyk[c] & 255]];
        out[c][at] = light ? lightcurveColor_jotta[v] : v;
    }
}

/* Pixels the object-type plane marks as not to be printed. */
bool left_blank(const CMS_SETTINGS *s, const CurrS32 *px, const uint8_t *flag)
{
    if (!flag)
        return false;
    if (s->PrintBlackByKOnly)
        return *flag == 255 && px->R != 0 && px->G != 0 && px->B != 0;
    return *flag > 4 && px->R == 255 && px->G == 255 && px->B == 255;
}

void adjust_rgb(const Pipeline &p, CurrS32 *px)
{
    if (p.contrast) {
        px->R = contrastlut_jotta[px->R];
        px->G = contrastlut_jotta[px->G];
        px->B = contrastlut_jotta[px->B];
    }
    if (p.brightness) {
        px->R = brightlut_jotta[px->R];
        px->G = brightlut_jotta[px->G];
        px->B = brightlut_jotta[px->B];
    }
    if (p.saturation && !(px->R == px->G && px->G == px->B)) {
        double hsv[3];
        RGB2HSV_jotta(px, hsv);
        hsv[1] += p.saturation_shift;
        HSV2RGB_jotta(hsv, px);
    }
}

/* CMSType 0: the full colour path for one pixel. */
void colour_to_cmyk(const Pipeline &p, const CMS_SETTINGS *s, CurrS32 *px, const uint8_t *flag, int cmyk[4])
{
    if (left_blank(s, px, flag)) {
        cmyk[0] = cmyk[1] = cmyk[2] = cmyk[3] = 0;
    } else {
        adjust_rgb(p, px);
        RGBtoCMYK_jotta(px, cmyk, s->PrintBlackByKOnly ? p.vivid : p.table_by_type[object_type(flag)]);
    }
    for (int c = 0; c < 4; ++c)
        if (p.balance[c])
            cmyk[c] = (int)p.balance[c][cmyk[c] & 255];
}

} // namespace

extern "C" int GDI_sRGB2CMYK_jotta(const CMS_TRANSFER_SRC *src, const CMS_SETTINGS *settings,
                                   const CMS_CALIBRATIONS *calibrations, uint8_t *c, uint8_t *m,
                                   uint8_t *y, uint8_t *k, const CMS_TRANSFER_DST *)
{
    install_calibration(calibrations);
    Pipeline p;
    prepare(settings, &p);
    const int stride = src->InputColorSpaceMode == 0 ? 3 : 1;
    const int ri = src->Cformat == 1 ? 0 : 2, bi = 2 - ri;
    const size_t rw = cms_work_row_bytes(src->InputDataWidth);
    uint8_t *const planes[4] = {c, m, y, k};
    CurrS32 px = {0, 0, 0, 0};
    /* Pages repeat colours: results of the colour path are kept for the page
     * by colour and object type (without memory, every pixel is computed). */
    const int bits = cache_bits(src);
    CachedColour *cache =
        src->CMSType == 0 ? (CachedColour *)calloc((size_t)1 << bits, sizeof(CachedColour)) : nullptr;
    for (int r = 0; r < src->InputDataHeight; ++r) {
        const uint8_t *row = src->ColorSrcData + (size_t)r * src->InputDataLineByte;
        const uint8_t *flags = src->Flag ? src->Flag + (size_t)r * src->InputDataWidth : nullptr;
        for (int x = 0; x < src->InputDataWidth; ++x) {
            const uint8_t *pix = row + (size_t)x * stride;
            const uint8_t *flag = flags ? flags + x : nullptr;
            const size_t at = (size_t)r * rw + x;
            int cmyk[4];
            switch (src->CMSType) {
            case 2:
                c[at] = linearcurveMono_jotta[calcurveK_jotta[255 - pix[0]]];
                break;
            case 3: {
                const int luminance = (77 * pix[ri] + 151 * pix[1] + 28 * pix[bi]) >> 8;
                c[at] = linearcurveMono_jotta[calcurveK_jotta[255 - luminance]];
                break;
            }
            case 4:
            case 5:
                px = {pix[ri], pix[1], pix[bi], 0};
                RGBtoMYK_jotta(&px, cmyk, curTonerChan_jotta);
                put_planes(p, cmyk, planes, at, false);
                break;
            case 1:
                /* A grey value is looked up as the neutral colour of that value. */
                px = {pix[0], pix[0], pix[0], 0};
                RGBtoCMYK_jotta(&px, cmyk, p.table_by_type[object_type(flag)]);
                put_planes(p, cmyk, planes, at, false);
                break;
            default: {
                const uint32_t key = (uint32_t)pix[ri] << 24 | (uint32_t)pix[1] << 16 |
                                     (uint32_t)pix[bi] << 8 | (flag ? *flag : 0u);
                CachedColour *hit = cache ? &cache[(key * 2654435761u) >> (32 - bits)] : nullptr;
                if (hit && hit->used && hit->key == key) {
                    for (int i = 0; i < 4; ++i)
                        cmyk[i] = hit->cmyk[i];
                } else {
                    px = {pix[ri], pix[1], pix[bi], 0};
                    colour_to_cmyk(p, settings, &px, flag, cmyk);
                    if (hit) {
                        *hit = {key, 1, {(uint8_t)cmyk[0], (uint8_t)cmyk[1], (uint8_t)cmyk[2], (uint8_t)cmyk[3]}};
                    }
                }
                put_planes(p, cmyk, planes, at, true);
                break;
            }
            }
        }
    }
    free(cache);
    return 0;
}
