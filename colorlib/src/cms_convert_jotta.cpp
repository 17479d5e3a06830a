/* jotta: grey or RGB source to one mono or four C, M, Y, K ink planes. */
#include <stdlib.h>
#include <string.h>

#include "cms_bytes.h"
#include "cms_colour_tables.h"
#include "cms_convert.h"
#include "cms_curves.h"
#include "cms_interpolate.h"
#include "cms_log.h"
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

void install_calibration(const CMS_CALIBRATIONS *calibrations)
{
    const uint8_t *curve = calibrations->HalfToneCurve;
    if (curve[255] != 255 || curve[511] != 255 || curve[767] != 255 || curve[1023] != 255)
        return;
    uint8_t *const cal[4] = {calcurveC_jotta, calcurveM_jotta, calcurveY_jotta, calcurveK_jotta};
    for (int c = 0; c < 4; ++c)
        memcpy(cal[c], curve + c * CMS_CURVE_SIZE, CMS_CURVE_SIZE);
}

void prepare(const CMS_SETTINGS *s, CmsJottaPage *p)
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
    for (int c = 0; c < 4; ++c)
        p->balance[c] = adjusts(levels[c]) ? balance[c] : nullptr;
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
    /* The colour path ends in balance, calibration, output and light curves;
     * the other kinds end in calibration and output curves. */
    const bool colour = p->src->CMSType == 0;
    for (int c = 0; c < 4; ++c)
        for (int v = 0; v < 256; ++v) {
            const int balanced = colour && p->balance[c] ? (int)(p->balance[c][v] & 255) : v;
            const uint8_t ink = output[c][cal[c][balanced]];
            p->final_ink[c][v] = colour ? lightcurveColor_jotta[ink] : ink;
        }
    for (int v = 0; v < 256; ++v)
        p->mono[v] = linearcurveMono_jotta[calcurveK_jotta[255 - v]];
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

void adjust_rgb(const CmsJottaPage &p, CurrS32 *px)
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

uint32_t pack(const CmsJottaPage &p, const int cmyk[4])
{
    return (uint32_t)p.final_ink[0][cmyk[0] & 255] | (uint32_t)p.final_ink[1][cmyk[1] & 255] << 8 |
           (uint32_t)p.final_ink[2][cmyk[2] & 255] << 16 | (uint32_t)p.final_ink[3][cmyk[3] & 255] << 24;
}

/* Object type of a pixel: the Flag byte, 1 without a plane or above 4. */
int object_type(const uint8_t *flag) { return !flag || *flag >= 5 ? 1 : *flag; }

/* CMSType 0: the full colour path for one pixel, packed. */
uint32_t colour_ink(const CmsJottaPage &p, unsigned r, unsigned g, unsigned b, const uint8_t *flag)
{
    CurrS32 px = {r, g, b, 0};
    int cmyk[4] = {0, 0, 0, 0};
    if (!left_blank(p.settings, &px, flag)) {
        adjust_rgb(p, &px);
        cms_interpolate(p.settings->PrintBlackByKOnly ? p.vivid : p.table_by_type[object_type(flag)],
                        (unsigned)(px.R & 255), (unsigned)(px.G & 255), (unsigned)(px.B & 255), cmyk);
    }
    return pack(p, cmyk);
}

/* Two-ink separation of one pixel, packed. */
uint32_t two_ink(const CmsJottaPage &p, unsigned r, unsigned g, unsigned b)
{
    const CurrS32 px = {r, g, b, 0};
    int cmyk[4];
    RGBtoMYK_jotta(&px, cmyk, curTonerChan_jotta);
    return pack(p, cmyk);
}

} // namespace

/* Pages repeat colours: results of the colour path are kept for the page by
 * colour and object type in a table of about one slot a pixel (256 to
 * 65536). An empty slot holds a key that does not hash to it. */
struct CmsColourCache {
    uint32_t key;
    uint32_t ink;
};

namespace {

uint32_t slot_of(uint32_t key, int bits) { return (key * 2654435761u) >> (32 - bits); }

void open_cache(CmsJottaPage *p)
{
    const uint32_t pixels = (uint32_t)p->src->InputDataWidth * p->src->InputDataHeight;
    int bits = 8;
    while (bits < 16 && (1u << bits) < pixels)
        ++bits;
    p->cache = (CmsColourCache *)calloc((size_t)1 << bits, sizeof(CmsColourCache));
    p->cache_bits = bits;
    if (p->cache)
        p->cache[0].key = 1; /* key 0 hashes to slot 0, key 1 elsewhere */
}

/* The colour path for a pixel the cache does not hold (kept out of the
 * pixel loop, which then stays in registers). */
__attribute__((noinline)) uint32_t colour_miss(CmsJottaPage *p, uint32_t key, const uint8_t *flag)
{
    const uint32_t ink = colour_ink(*p, key >> 24, (key >> 16) & 255, (key >> 8) & 255, flag);
    if (p->cache)
        p->cache[slot_of(key, p->cache_bits)] = {key, ink};
    return ink;
}

__attribute__((noinline)) uint32_t two_ink_of(const CmsJottaPage *p, uint32_t key)
{
    return two_ink(*p, key >> 24, (key >> 16) & 255, (key >> 8) & 255);
}

/* One colour row into packed inks (R at byte `red` of a pixel, flags when
 * kFlags); a pixel like the one before it (colour and object type) takes
 * its result, others go through the cache (kColour) or the separation. */
template <int red, bool kFlags, bool kColour>
void colour_row(CmsJottaPage *p, const uint8_t *row, const uint8_t *flags, unsigned width, uint32_t *out)
{
    const CmsColourCache *cache = p->cache;
    const int shift = 32 - p->cache_bits;
    /* R << 24 | G << 16 | B << 8 | flag; all pixels but the last read their
     * three bytes as one word. */
    auto key_of = [&](unsigned x) {
        const uint8_t *pix = row + (size_t)x * 3;
        uint32_t rgb;
        if (x + 1 < width) {
            const uint32_t v = cms_load_le32(pix);
            rgb = red == 0 ? __builtin_bswap32(v) & 0xffffff00u : v << 8;
        } else {
            rgb = (uint32_t)pix[red] << 24 | (uint32_t)pix[1] << 16 | (uint32_t)pix[2 - red] << 8;
        }
        return rgb | (kFlags ? flags[x] : 0u);
    };
    /* `count` pixels from x on equal the one before them when their bytes
     * equal those one pixel earlier: eight (24 bytes) or two (8 bytes). */
    auto repeats = [&](unsigned x, unsigned count) {
        const uint8_t *here = row + (size_t)x * 3;
        for (unsigned at = 0; at < 3 * count; at += 8) {
            uint64_t a, b;
            memcpy(&a, here + at, sizeof a);
            memcpy(&b, here + at - 3, sizeof b);
            if (a != b)
                return false;
        }
        if (kFlags)
            for (unsigned k = 0; k < count; ++k)
                if (flags[x + k] != flags[x - 1])
                    return false;
        return true;
    };
    uint32_t last_key = key_of(0) ^ 1u, last_ink = 0;
    for (unsigned x = 0; x < width;) {
        const uint32_t key = key_of(x);
        if (key != last_key) {
            last_key = key;
            if (!kColour) {
                last_ink = two_ink_of(p, key);
            } else if (cache && cache[(key * 2654435761u) >> shift].key == key) {
                last_ink = cache[(key * 2654435761u) >> shift].ink;
            } else {
                last_ink = colour_miss(p, key, kFlags ? flags + x : nullptr);
            }
            out[x++] = last_ink;
            continue;
        }
        out[x++] = last_ink;
        /* A run: eight pixels a step, then two, while the bytes read stay in
         * the row. */
        while (x + 8 <= width && repeats(x, 8)) {
            for (int k = 0; k < 8; ++k)
                out[x + k] = last_ink;
            x += 8;
        }
        while (x + 3 <= width && repeats(x, 2)) {
            out[x] = out[x + 1] = last_ink;
            x += 2;
        }
    }
}

template <int red, bool kFlags>
void colour_row_of_kind(CmsJottaPage *p, const uint8_t *row, const uint8_t *flags, unsigned width, uint32_t *out)
{
    if (p->src->CMSType == 0)
        colour_row<red, kFlags, true>(p, row, flags, width, out);
    else
        colour_row<red, kFlags, false>(p, row, flags, width, out);
}

/* The first `width` pixels of a source row into packed inks. */
void packed_row(CmsJottaPage *p, const uint8_t *row, const uint8_t *flags, unsigned width, uint32_t *out)
{
    const CMS_TRANSFER_SRC *src = p->src;
    if (src->CMSType == 1) {
        for (unsigned x = 0; x < width; ++x)
            out[x] = p->grey[object_type(flags ? flags + x : nullptr)][row[x]];
    } else if (src->Cformat == 1) {
        if (flags)
            colour_row_of_kind<0, true>(p, row, flags, width, out);
        else
            colour_row_of_kind<0, false>(p, row, flags, width, out);
    } else {
        if (flags)
            colour_row_of_kind<2, true>(p, row, flags, width, out);
        else
            colour_row_of_kind<2, false>(p, row, flags, width, out);
    }
}

/* Whether every pixel of a row (and its object type) is the first one. */
bool uniform_row(const CMS_TRANSFER_SRC *src, const uint8_t *row, const uint8_t *flags)
{
    const size_t bytes = src->InputColorSpaceMode == 0 ? 3 : 1;
    const size_t width = src->InputDataWidth;
    return memcmp(row, row + bytes, (width - 1) * bytes) == 0 && (!flags || memcmp(flags, flags + 1, width - 1) == 0);
}

/* Byte `shift` / 8 of each packed ink of a row into one plane; whole blocks
 * of 16 pixels first, which the compiler turns into vector packing. */
template <int shift> void plane_of(const uint32_t *__restrict packed, unsigned width, uint8_t *__restrict plane)
{
    enum { BLOCK = 16 };
    unsigned x = 0;
    for (; x + BLOCK <= width; x += BLOCK)
        for (int k = 0; k < BLOCK; ++k)
            plane[x + k] = (uint8_t)(packed[x + k] >> shift);
    for (; x < width; ++x)
        plane[x] = (uint8_t)(packed[x] >> shift);
}

/* Packed inks of a row into the four planes, a plane at a time. */
void spread(const uint32_t *packed, unsigned width, uint8_t *c, uint8_t *m, uint8_t *y, uint8_t *k)
{
    plane_of<0>(packed, width, c);
    plane_of<8>(packed, width, m);
    plane_of<16>(packed, width, y);
    plane_of<24>(packed, width, k);
}

} // namespace

int cms_jotta_begin(CmsJottaPage *page, const CMS_TRANSFER_SRC *src, const CMS_SETTINGS *settings,
                    const CMS_CALIBRATIONS *calibrations)
{
    memset(page, 0, sizeof *page);
    page->src = src;
    page->settings = settings;
    install_calibration(calibrations);
    prepare(settings, page);
    if (src->CMSType == 2 || src->CMSType == 3)
        return 0;
    page->out_row = (uint32_t *)malloc((size_t)src->InputDataWidth * sizeof(uint32_t));
    if (!page->out_row) {
        cms_log("cms: malloc CurrS32 failed !\n");
        return CMS_ERR_SIZE;
    }
    if (src->CMSType == 1) {
        /* A grey value is looked up as the neutral colour of that value. */
        for (int t = 0; t < 5; ++t)
            for (unsigned v = 0; v < 256; ++v) {
                int cmyk[4];
                cms_interpolate(page->table_by_type[t], v, v, v, cmyk);
                page->grey[t][v] = pack(*page, cmyk);
            }
    } else if (src->CMSType == 0) {
        open_cache(page);
    }
    return 0;
}

void cms_jotta_rows(CmsJottaPage *page, unsigned first_row, unsigned rows, uint8_t *const planes[4],
                    size_t stride)
{
    const CMS_TRANSFER_SRC *src = page->src;
    const unsigned width = src->InputDataWidth;
    const int ri = src->Cformat == 1 ? 0 : 2, bi = 2 - ri;
    for (unsigned i = 0; i < rows; ++i) {
        const unsigned r = first_row + i;
        const uint8_t *row = src->ColorSrcData + (size_t)r * src->InputDataLineByte;
        const size_t at = i * stride;
        if (src->CMSType == 2) {
            uint8_t *mono = planes[0] + at;
            for (unsigned x = 0; x < width; ++x)
                mono[x] = page->mono[row[x]];
            continue;
        }
        if (src->CMSType == 3) {
            uint8_t *mono = planes[0] + at;
            for (unsigned x = 0; x < width; ++x) {
                const uint8_t *pix = row + (size_t)x * 3;
                mono[x] = page->mono[(77 * pix[ri] + 151 * pix[1] + 28 * pix[bi]) >> 8];
            }
            continue;
        }
        const uint8_t *flags = src->Flag ? src->Flag + (size_t)r * width : nullptr;
        if (uniform_row(src, row, flags)) {
            /* Paper white and other flat rows: one pixel's inks fill the planes. */
            uint32_t ink;
            packed_row(page, row, flags, 1, &ink);
            for (int c = 0; c < 4; ++c)
                memset(planes[c] + at, (uint8_t)(ink >> (8 * c)), width);
            continue;
        }
        packed_row(page, row, flags, width, page->out_row);
        spread(page->out_row, width, planes[0] + at, planes[1] + at, planes[2] + at, planes[3] + at);
    }
}

void cms_jotta_end(CmsJottaPage *page)
{
    free(page->cache);
    free(page->out_row);
    page->cache = nullptr;
    page->out_row = nullptr;
}

extern "C" int GDI_sRGB2CMYK_jotta(const CMS_TRANSFER_SRC *src, const CMS_SETTINGS *settings,
                                   const CMS_CALIBRATIONS *calibrations, uint8_t *c, uint8_t *m,
                                   uint8_t *y, uint8_t *k, const CMS_TRANSFER_DST *)
{
    CmsJottaPage page;
    const int rc = cms_jotta_begin(&page, src, settings, calibrations);
    if (rc == 0) {
        uint8_t *const planes[4] = {c, m, y, k};
        cms_jotta_rows(&page, 0, src->InputDataHeight, planes, cms_work_row_bytes(src->InputDataWidth));
    }
    cms_jotta_end(&page);
    return rc;
}
