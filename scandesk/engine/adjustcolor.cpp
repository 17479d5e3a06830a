/*
 * Builds a 256-entry tone curve for 8-bit or 24-bit pixels, bends it by a gamma and maps pixel
 * rows through it in place. adjustgamma picks the base curve by depth and raises it to the gamma
 * in Array_Gamma. It then loads the curve into the tables by resetting them to identity and
 * passing them through it. AdjustCOLOR then runs each row through one table with LookUpBytes. The
 * depth and gamma of the loaded curve are kept, so a later call with the same pair skips the
 * rebuild.
 */
#include "adjustcolor.h"

#include "bytelookup.h"

#include <cmath>

namespace {
// Turns a curve value into a table entry: anything above 255 becomes 255, and with bLowerLimit a
// negative result becomes 0, so 255.9 gives 255.
int Clamp(double v, bool bLowerLimit)
{
    int n = static_cast<int>(v);   // truncated toward zero
    if (bLowerLimit && n < 0)
        n = 0;
    return n > 255 ? 255 : n;
}

void BaseCurve24(unsigned char *pCurve)
{
    // Three fitted pieces over the inputs 0 to 49, 50 to 159 and 160 to 255; the last divides by i
    // squared, which is never zero in that range.
    for (int i = 0; i < 256; ++i) {
        const double d = i;
        const double i2 = static_cast<double>(i * i);
        const double i3 = static_cast<double>(i * i * i);
        double v;
        if (i < 50)
            v = d * 326.56441 / (d + 223.04027);
        else if (i < 160)
            v = 1.3433091 + 1.3679907 * d - 0.0028273626 * i2 + 9.1069919e-6 * i3;
        else
            v = 382.17813 - 0.2533356 * d - 3965432.2 / i2;
        pCurve[i] = static_cast<unsigned char>(Clamp(v, true));
    }
}

void BaseCurve8(unsigned char *pCurve)
{
    for (int i = 0; i < 256; ++i) {
        const double d = i;
        const double i2 = static_cast<double>(i * i);
        const double i3 = static_cast<double>(i * i * i);
        if (i < 80)
            pCurve[i] = static_cast<unsigned char>(
                Clamp(0.56917985 + 1.8279807 * d - 0.015226293 * i2 + 0.00013340606 * i3, true));
        else
            pCurve[i] = static_cast<unsigned char>(
                Clamp(2.4442346 + 1.4804465 * d - 0.0024925889 * i2 + 5.6432708e-6 * i3, false));
    }
}
} // namespace

AdjustColor::AdjustColor()
{
    Reset();
}

void AdjustColor::Reset()
{
    for (auto &table : m_table) {
        for (int i = 0; i < 256; ++i)
            table[i] = static_cast<unsigned char>(i);
    }
}

void AdjustColor::Array_Gamma(unsigned char *pCurve, double g)
{
    // The scale makes 255 map to 255, so v = 255 * (x/255)^(1/g); for g = 1.8, x = 64 gives about
    // 118.3, rounded to 118.
    const double scale = std::pow(255.0, -1.0 / g) * 255.0;
    for (int i = 0; i < 256; ++i) {
        const double v = scale * std::pow(static_cast<double>(pCurve[i]), 1.0 / g);
        pCurve[i] = v > 255.0 ? 255 : static_cast<unsigned char>(std::floor(v + 0.5));
    }
}

void AdjustColor::swap_pix(const unsigned char *pCurve)
{
    for (auto &table : m_table) {
        for (int j = 0; j < 256; ++j)
            table[j] = pCurve[table[j]];
    }
}

void AdjustColor::AdjustCOLOR(const ST_Img &img, unsigned char *pData) const
{
    // The channel tables start equal and swap_pix maps each through the
    // same curve: the third table stands for all three, and colour rows
    // pass as plain bytes.
    const size_t nRowBytes = static_cast<size_t>(img.nWidth) * static_cast<size_t>(img.nBitsPerPixel / 8);
    for (int r = 0; r < img.nRows; ++r)
        LookUpBytes(m_table[2], pData + static_cast<long>(r) * img.nBytesPerRow, nRowBytes);
}

int AdjustColor::adjustgamma(const ST_Img &img, void *pData, double g)
{
    if (g == 1.0)
        return 0;
    if (!pData || g <= 0)
        return 1;
    if ((img.nBitsPerPixel != 8 && img.nBitsPerPixel != 24) ||
        static_cast<long>(img.nBytesPerRow) < static_cast<long>(img.nWidth) * img.nBitsPerPixel / 8)
        return 1;
    // The tables of the last curve serve again: a page's blocks share one.
    if (m_nCurveBits != img.nBitsPerPixel || m_fCurveGamma != g) {
        unsigned char curve[256];
        if (img.nBitsPerPixel == 24)
            BaseCurve24(curve);
        else
            BaseCurve8(curve);
        Array_Gamma(curve, g);
        // Reset must come first: swap_pix composes the curve onto whatever the tables hold, so
        // without it the new curve would stack on the last one.
        Reset();
        swap_pix(curve);
        m_nCurveBits = img.nBitsPerPixel;
        m_fCurveGamma = g;
    }
    AdjustCOLOR(img, static_cast<unsigned char *>(pData));
    return 0;
}
