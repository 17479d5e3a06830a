/* Tone curves and level tables. The device's reference points are given at
 * inputs 0, 16, 64, 128, 192 and 255 (and at a few more for the density
 * levels); the entries in between are interpolated linearly and rounded. The
 * tables are built once, when the library is loaded. */
#include "cms_curves.h"

#include <math.h>

extern "C" {
uint8_t DefaultLinearCurve_kilda[CMS_CURVE_SIZE];
uint8_t thinlineCurveMono_kilda[CMS_CURVE_SIZE];
uint8_t linearcurveMono_kilda[CMS_CURVE_SIZE];
uint8_t linearcurveMono_1200dpi_kilda[CMS_CURVE_SIZE];
int64_t densitylut_level1_kilda[CMS_CURVE_SIZE];
int64_t densitylut_level2_kilda[CMS_CURVE_SIZE];
int64_t densitylut_level3_kilda[CMS_CURVE_SIZE];
int64_t densitylut_level4_kilda[CMS_CURVE_SIZE];
int64_t densitylut_level5_kilda[CMS_CURVE_SIZE];
int64_t brightlut_kilda[CMS_CURVE_SIZE];
int64_t contrastlut_kilda[CMS_CURVE_SIZE];

uint8_t linearcurveMono_jotta[CMS_CURVE_SIZE];
uint8_t linearcurveC_T_jotta[CMS_CURVE_SIZE];
uint8_t linearcurveM_T_jotta[CMS_CURVE_SIZE];
uint8_t linearcurveY_T_jotta[CMS_CURVE_SIZE];
uint8_t linearcurveK_T_jotta[CMS_CURVE_SIZE];
uint8_t linearcurveC_1200_T_jotta[CMS_CURVE_SIZE];
uint8_t linearcurveM_1200_T_jotta[CMS_CURVE_SIZE];
uint8_t linearcurveY_1200_T_jotta[CMS_CURVE_SIZE];
uint8_t linearcurveK_1200_T_jotta[CMS_CURVE_SIZE];
uint8_t linearcurveC_T_600_1bit_jotta[CMS_CURVE_SIZE];
uint8_t linearcurveM_T_600_1bit_jotta[CMS_CURVE_SIZE];
uint8_t linearcurveY_T_600_1bit_jotta[CMS_CURVE_SIZE];
uint8_t linearcurveK_T_600_1bit_jotta[CMS_CURVE_SIZE];
uint8_t calcurveC_jotta[CMS_CURVE_SIZE];
uint8_t calcurveM_jotta[CMS_CURVE_SIZE];
uint8_t calcurveY_jotta[CMS_CURVE_SIZE];
uint8_t calcurveK_jotta[CMS_CURVE_SIZE];
uint8_t lightcurveColor_jotta[CMS_CURVE_SIZE];
uint8_t black_curve_jotta[CMS_CURVE_SIZE];
uint8_t red_curve_jotta[CMS_CURVE_SIZE];
int64_t densitylut_level1_jotta[CMS_CURVE_SIZE];
int64_t densitylut_level2_jotta[CMS_CURVE_SIZE];
int64_t densitylut_level3_jotta[CMS_CURVE_SIZE];
int64_t densitylut_level4_jotta[CMS_CURVE_SIZE];
int64_t densitylut_level5_jotta[CMS_CURVE_SIZE];
int64_t contrastlut_jotta[CMS_CURVE_SIZE];
int64_t brightlut_jotta[CMS_CURVE_SIZE];
int64_t balancelut_c_jotta[CMS_CURVE_SIZE];
int64_t balancelut_m_jotta[CMS_CURVE_SIZE];
int64_t balancelut_y_jotta[CMS_CURVE_SIZE];
int64_t balancelut_k_jotta[CMS_CURVE_SIZE];
}

namespace {

// Reference points of one curve: n points, with x ascending from 0 to 255 and no repeats, because
// interpolate divides by each gap.
struct CurvePoints {
    int n;
    int x[6];
    int y[6];
};

/* The reference points of the curves, at 0, 16, 64, 128, 192, 255. */
#define AT_STD_INPUTS(a, b, c, d, e, f) {6, {0, 16, 64, 128, 192, 255}, {a, b, c, d, e, f}}
// Two points, 0 to 0 and 255 to 255, give the identity. It serves as the neutral shape, the
// neutral density level and the starting state of the adjustment tables.
const CurvePoints kIdentity = {2, {0, 255}, {0, 255}};
const CurvePoints kThinline = AT_STD_INPUTS(0, 96, 244, 255, 255, 255);
const CurvePoints kMonoKilda = AT_STD_INPUTS(0, 16, 56, 124, 172, 255);
const CurvePoints kMono1200Kilda = AT_STD_INPUTS(0, 28, 63, 111, 158, 255);
const CurvePoints kMonoJotta = AT_STD_INPUTS(0, 15, 54, 105, 171, 255);
/* The colour output curves share the shape measured for K. */
const CurvePoints kColourT = AT_STD_INPUTS(0, 17, 52, 97, 152, 255);
const CurvePoints kColour1200T = AT_STD_INPUTS(0, 22, 55, 91, 133, 255);
const CurvePoints kColour600OneBit = AT_STD_INPUTS(0, 30, 73, 124, 183, 255);
/* Until a caller supplies calibration, every channel starts from K's curve. */
const CurvePoints kCalibrationStart = AT_STD_INPUTS(0, 26, 73, 118, 165, 255);
const CurvePoints kBlack = AT_STD_INPUTS(0, 0, 17, 79, 170, 255);
const CurvePoints kRed = AT_STD_INPUTS(0, 0, 6, 74, 185, 255);
#undef AT_STD_INPUTS
/* Density: level 1 (toner save) ends at 127, level 5 jumps to 33 right above
 * white; white itself stays 0 at every level. */
const CurvePoints kDensity1 = {4, {0, 16, 128, 255}, {0, 16, 76, 127}};
// The extra point at input 1 makes the step off white abrupt: input 0 gives 0, but input 1 already
// gives 33.
const CurvePoints kDensity5 = {5, {0, 1, 16, 128, 255}, {0, 33, 46, 144, 255}};

// Finds the first segment whose right end is at or past k and rounds half up: y0 + (2 dy (k - x0)
// + dx) / (2 dx). For kMonoKilda at k = 40, the segment is 16..64 with dx = 48 and dy = 40, giving
// 16 + (1920 + 48) / 96 = 36. k = 0 returns y[0].
int interpolate(const CurvePoints &p, int k)
{
    for (int i = 1; i < p.n; ++i) {
        if (k <= p.x[i]) {
            const int dx = p.x[i] - p.x[i - 1];
            const int dy = p.y[i] - p.y[i - 1];
            return p.y[i - 1] + (dy * (k - p.x[i - 1]) * 2 + dx) / (2 * dx);
        }
    }
    return p.y[p.n - 1];
}

void build_curve(uint8_t *out, const CurvePoints &p)
{
    for (int k = 0; k < CMS_CURVE_SIZE; ++k)
        out[k] = (uint8_t)interpolate(p, k);
}

// Gives the same values as build_curve, but stored as 64-bit entries for the level tables.
void build_level(int64_t *out, const CurvePoints &p)
{
    for (int k = 0; k < CMS_CURVE_SIZE; ++k)
        out[k] = interpolate(p, k);
}

/* Level 4 lies halfway between normal and level 5; level 2 lightens the
 * mid-tones by as much as level 4 darkens them. Both keep white at 0 and
 * solid at 255: only toner save (level 1) lightens solid areas. */
void build_midway(int64_t *out, const int64_t *a, const int64_t *b)
{
    // Takes the average, rounded half up. At input 128, level 3 gives 128 and level 5 gives 144,
    // so level 4 gets (128 + 144 + 1) / 2 = 136.
    for (int k = 0; k < CMS_CURVE_SIZE; ++k)
        out[k] = (a[k] + b[k] + 1) / 2;
}

void build_mirror(int64_t *out, const int64_t *centre, const int64_t *other)
{
    for (int k = 0; k < CMS_CURVE_SIZE; ++k) {
        // Reflects other about centre and clamps to 0..255. At input 128, level 2 gets 2 * 128 -
        // 136 = 120. At input 1 it gets 2 * 1 - 17 = -15, clamped to 0.
        const int64_t v = 2 * centre[k] - other[k];
        out[k] = v < 0 ? 0 : (v > 255 ? 255 : v);
    }
}

void build_density_levels(int64_t *l1, int64_t *l2, int64_t *l3, int64_t *l4, int64_t *l5)
{
    // The order matters: level 4 reads levels 3 and 5, and level 2 reads level 4, so each must be
    // built before it is read.
    build_level(l1, kDensity1);
    build_level(l3, kIdentity);
    build_level(l5, kDensity5);
    build_midway(l4, l3, l5);
    build_mirror(l2, l3, l4);
}

// Truncates rather than rounds, then clamps: -1.6 becomes -1 and then 0, and 214.4 becomes 214.
int64_t clamp_byte(double v)
{
    const int64_t t = (int64_t)v; /* truncation towards zero */
    return t < 0 ? 0 : (t > 255 ? 255 : t);
}

void build_contrast(int64_t *lut, double factor)
{
    // Only entries 1 to 254 are rewritten. Entries 0 and 255 keep the 0 and 255 set at load time,
    // so black and white never move. With factor 0.2, input 200 gives 72 * 1.2 + 128 = 214.4,
    // stored as 214.
    for (int k = 1; k < CMS_CURVE_SIZE - 1; ++k)
        lut[k] = clamp_byte((k - 128) * (1.0 + factor) + 128);
}

void build_brightness(int64_t *lut, double gamma)
{
    // A gamma above 1 lifts the mid-tones. Gamma 1.2 at input 64 gives 255 * (64 / 255)^(1 / 1.2),
    // about 80.6, stored as 80. Each call replaces the table, so it holds the last level
    // requested.
    for (int k = 1; k < CMS_CURVE_SIZE - 1; ++k)
        lut[k] = clamp_byte(255.0 * pow(k / 255.0, 1.0 / gamma));
}

void build_offset(int64_t *lut, int offset)
{
    // Shifts each inner entry by offset and clamps it. Offset 16 at input 250 gives 255, and
    // offset -16 at input 10 gives 0. Inputs 0 and 255 stay as they are.
    for (int k = 1; k < CMS_CURVE_SIZE - 1; ++k)
        lut[k] = clamp_byte((double)(k + offset));
}

// Runs once when the library is loaded, as a constructor function. The calibration curves built
// here are only a start: the jotta converter copies a caller's halftone curves over them when the
// four curves' last entries are all 255.
__attribute__((constructor)) void build_curves()
{
    build_curve(DefaultLinearCurve_kilda, kIdentity);
    build_curve(thinlineCurveMono_kilda, kThinline);
    build_curve(linearcurveMono_kilda, kMonoKilda);
    build_curve(linearcurveMono_1200dpi_kilda, kMono1200Kilda);
    build_density_levels(densitylut_level1_kilda, densitylut_level2_kilda, densitylut_level3_kilda,
                         densitylut_level4_kilda, densitylut_level5_kilda);
    build_level(brightlut_kilda, kIdentity);
    build_level(contrastlut_kilda, kIdentity);

    build_curve(linearcurveMono_jotta, kMonoJotta);
    uint8_t *const t_curves[] = {linearcurveC_T_jotta, linearcurveM_T_jotta, linearcurveY_T_jotta,
                                 linearcurveK_T_jotta};
    uint8_t *const t1200_curves[] = {linearcurveC_1200_T_jotta, linearcurveM_1200_T_jotta,
                                     linearcurveY_1200_T_jotta, linearcurveK_1200_T_jotta};
    uint8_t *const onebit_curves[] = {linearcurveC_T_600_1bit_jotta, linearcurveM_T_600_1bit_jotta,
                                      linearcurveY_T_600_1bit_jotta, linearcurveK_T_600_1bit_jotta};
    uint8_t *const cal_curves[] = {calcurveC_jotta, calcurveM_jotta, calcurveY_jotta, calcurveK_jotta};
    for (int c = 0; c < 4; ++c) {
        build_curve(t_curves[c], kColourT);
        build_curve(t1200_curves[c], kColour1200T);
        build_curve(onebit_curves[c], kColour600OneBit);
        build_curve(cal_curves[c], kCalibrationStart);
    }
    build_curve(lightcurveColor_jotta, kIdentity);
    build_curve(black_curve_jotta, kBlack);
    build_curve(red_curve_jotta, kRed);
    build_density_levels(densitylut_level1_jotta, densitylut_level2_jotta, densitylut_level3_jotta,
                         densitylut_level4_jotta, densitylut_level5_jotta);
    // The adjustment tables start as the identity, so a table that no level function has rebuilt
    // leaves values unchanged.
    int64_t *const adjust[] = {contrastlut_jotta, brightlut_jotta, balancelut_c_jotta,
                               balancelut_m_jotta, balancelut_y_jotta, balancelut_k_jotta};
    for (int64_t *lut : adjust)
        build_level(lut, kIdentity);
}

} // namespace

extern "C" void ContrastLevelLut_kilda(double factor) { build_contrast(contrastlut_kilda, factor); }
extern "C" void BrightnessLevelLut_kilda(double gamma) { build_brightness(brightlut_kilda, gamma); }
extern "C" void ContrastLevelLut_jotta(double factor) { build_contrast(contrastlut_jotta, factor); }
extern "C" void BrightnessLevelLut_jotta(double gamma) { build_brightness(brightlut_jotta, gamma); }

// Rebuilds all four balance tables together, each with its own offset.
extern "C" void ColorBalanceLevelLut_jotta(int c_offset, int m_offset, int y_offset, int k_offset)
{
    build_offset(balancelut_c_jotta, c_offset);
    build_offset(balancelut_m_jotta, m_offset);
    build_offset(balancelut_y_jotta, y_offset);
    build_offset(balancelut_k_jotta, k_offset);
}
