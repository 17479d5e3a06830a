/* Per-pixel converters. */
#include "cms_pixel.h"

#include <math.h>

#include "cms_colour_tables.h"
#include "cms_curves.h"
#include "cms_interpolate.h"
#include "cms_log.h"
#include "gdi_color_lib.h"

extern "C" {
// Starts in mode 3, the branch of RGBtoMYK_jotta that splits the dark share equally among out[0],
// out[2] and out[3].
int curTonerChan_jotta = 3;
}

namespace {

// The weights sum to 256, so the shift divides by their total: white (255, 255, 255) gives 256 *
// 255 >> 8 = 255. Inputs are not clamped first.
int luminance(int64_t r, int64_t g, int64_t b) { return (int)((77 * r + 151 * g + 28 * b) >> 8); }

int byte_of(double v)
{
    // Truncates rather than rounds, so 0.5 gives 127. The result is then clamped to 0..255.
    const int t = (int)(255.0 * v);
    return t < 0 ? 0 : (t > 255 ? 255 : t);
}

} // namespace

// Only R is inverted (0 becomes 255); G and B keep their values.
extern "C" int MONOtoMONO_kilda(CurrS32 *px)
{
    if (!px)
        return CMS_ERR_NULL;
    px->R = 255 - px->R;
    return 0;
}

extern "C" int RGBtoMONO_kilda(CurrS32 *px)
{
    if (!px) {
        cms_log("cms: CurrS32 is NULL!\n");
        return CMS_ERR_NULL;
    }
    px->R = 255 - luminance(px->R, px->G, px->B);
    return 0;
}

extern "C" int MONOtoMONO_jotta(CurrS32 *px) { return MONOtoMONO_kilda(px); }

extern "C" int RGBtoMONO_jotta(CurrS32 *px)
{
    if (!px)
        return CMS_ERR_NULL;
    px->R = 255 - luminance(px->R, px->G, px->B);
    return 0;
}

extern "C" int RGBtoCMYK_jotta(const CurrS32 *px, int out[4], const uint8_t *table)
{
    if (!px || !out || !table)
        return CMS_ERR_NULL;
    // Masks each channel to its low 8 bits, so an input of 256 reads as 0 rather than 255.
    cms_interpolate(table, (unsigned)(px->R & 255), (unsigned)(px->G & 255), (unsigned)(px->B & 255), out);
    return 0;
}

extern "C" int RGB2HSV_jotta(const CurrS32 *px, double hsv[3])
{
    if (!px || !hsv)
        return CMS_ERR_NULL;
    const double r = (double)px->R, g = (double)px->G, b = (double)px->B;
    const double mx = fmax(r, fmax(g, b)), mn = fmin(r, fmin(g, b));
    const double delta = mx - mn;
    hsv[2] = mx / 255.0;
    hsv[1] = mx > 0 ? delta / mx : 0.0;
    double h = 0.0;
    if (delta > 0) {
        // Ties go to red first, then green. For example, (0, 0, 255) reaches the last branch with
        // h = 60 * 4 = 240.
        if (r == mx)
            h = 60.0 * (g - b) / delta;
        else if (g == mx)
            h = 60.0 * ((b - r) / delta + 2.0);
        else
            h = 60.0 * ((r - g) / delta + 4.0);
        // Only the red branch can go negative: (255, 0, 128) gives 60 * (-128 / 255), about -30.1,
        // which becomes 329.9.
        if (h < 0)
            h += 360.0;
    }
    hsv[0] = h;
    return 0;
}

extern "C" int HSV2RGB_jotta(const double hsv[3], CurrS32 *px)
{
    if (!px || !hsv)
        return CMS_ERR_NULL;
    double h = hsv[0], s = hsv[1], v = hsv[2];
    if (h > 360.0)
        h -= 360.0;
    else if (h < 0.0)
        h += 360.0;
    if (!(h >= 0.0 && h <= 360.0)) /* a hue further out than one turn */
        h = isnan(h) ? 0.0 : fmod(fmod(h, 360.0) + 360.0, 360.0);
    if (isnan(s) || isnan(v))
        s = v = 0.0;
    v = v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
    if (s > 1.0)
        s = 1.0;
    if (s <= 0.0) {
        px->R = px->G = px->B = byte_of(v);
        return 0;
    }
    // For example, h = 150, s = 1 and v = 1 give sector 2 and f = 0.5, so p = 0 and t = 0.5. The
    // row {p, v, t} yields (0, 255, 127).
    int sector = (int)floor(h / 60.0);
    double f = h / 60.0 - sector;
    if (sector >= 6) { /* 360 degrees is sector 0 with no fraction */
        sector = 0;
        f = 0.0;
    }
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    const double rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    px->R = byte_of(rgb[sector][0]);
    px->G = byte_of(rgb[sector][1]);
    px->B = byte_of(rgb[sector][2]);
    return 0;
}

extern "C" int RGBtoMYK_jotta(const CurrS32 *px, int out[4], int mode)
{
    if (!px || !out)
        return CMS_ERR_NULL;
    const int r = (int)(px->R & 255), g = (int)(px->G & 255), b = (int)(px->B & 255);
    // n is the dark share taken from the black curve of the channel mean. Any mode outside 0..3
    // leaves all four outputs zero except on the red path.
    const int n = 255 - black_curve_jotta[(r + g + b) / 3];
    out[0] = out[1] = out[2] = out[3] = 0;
    // Reddish pixels take this path: (200, 100, 100) gives 400 - 200 = 200 > 80, so out[2] comes
    // from the red curve at g.
    if (2 * r - g - b > 80) {
        out[2] = 255 - red_curve_jotta[g];
        if (out[2] == 0) {
            if (mode == 1)
                out[0] = n;
            else if (mode == 2)
                out[2] = n;
        }
    } else if (mode == 0) {
        out[3] = n;
    } else if (mode == 1) {
        out[0] = n;
    } else if (mode == 2) {
        out[2] = n;
    } else if (mode == 3) {
        // Integer thirds: n = 200 puts 66 in each of the three outputs.
        out[0] = out[2] = out[3] = n / 3;
    }
    // These overrides run after the mode branches and replace their result. The two conditions
    // cannot both hold, since one needs r > 210 and g <= 63 while the other needs g > 199 or r <=
    // 15.
    if (r > 210 && b > 210 && g <= 63) {
        out[0] = 0;
        out[2] = 255 - red_curve_jotta[g];
        out[3] = 0;
    }
    if ((r > 199 && g > 199 && b <= 160) || (g > 119 && r <= 15 && b <= 15)) {
        out[0] = out[2] = 0;
        out[3] = 128;
    }
    return 0;
}

extern "C" int RGBtoRK_jotta(const CurrS32 *px, int out[4], int mode)
{
    return RGBtoMYK_jotta(px, out, mode);
}

extern "C" int MONOtoCMYK_jotta(const CurrS32 *px, int out[4])
{
    if (!px || !out)
        return CMS_ERR_NULL;
    out[0] = out[1] = out[2] = out[3] = 255 - (int)(px->R & 255);
    return 0;
}

extern "C" int MONOtoRK_jotta(const CurrS32 *px, int out[4], int mode)
{
    if (!px)
        return CMS_ERR_NULL;
    // A grey has 2r - g - b = 0, so it always takes the mode branch of the separation.
    const CurrS32 grey = {px->R, px->R, px->R, 0};
    return RGBtoMYK_jotta(&grey, out, mode);
}

extern "C" int RGBtoCMYKtoMONO_jotta(CurrS32 *px, const uint8_t *table)
{
    int cmyk[4];
    const int rc = RGBtoCMYK_jotta(px, cmyk, table);
    if (rc != 0)
        return rc;
    // K plus the mean of C, M and Y, capped: (90, 60, 30, 200) gives 200 + 60 = 260, stored as
    // 255.
    const int ink = cmyk[3] + (cmyk[0] + cmyk[1] + cmyk[2]) / 3;
    px->R = ink > 255 ? 255 : ink;
    return 0;
}

extern "C" int CMYKtoRK_jotta(const int cmyk[4], int out[4], int mode)
{
    if (!cmyk)
        return CMS_ERR_NULL;
    int rgb[3];
    for (int c = 0; c < 3; ++c) {
        const int ink = cmyk[c] + cmyk[3];
        // For example, c = 100 and k = 50 give a red of 105. Any ink sum of 255 or more gives 0.
        rgb[c] = ink >= 255 ? 0 : (ink <= 0 ? 255 : 255 - ink);
    }
    const CurrS32 px = {rgb[0], rgb[1], rgb[2], 0};
    return RGBtoMYK_jotta(&px, out, mode);
}

extern "C" int CMYKtoCMYK_jotta(const int cmyk[4], int out[4], const uint8_t *curves)
{
    if (!cmyk || !out || !curves)
        return CMS_ERR_NULL;
    for (int c = 0; c < 4; ++c)
        out[c] = curves[c * 256 + (cmyk[c] < 0 ? 0 : (cmyk[c] > 255 ? 255 : cmyk[c]))];
    return 0;
}
