// Rotating a page by 90 or 180 degrees.
#include "pageedit.h"

#include "logging.h"
#include "pageraster.h"

namespace {
bool Cancelled(const std::atomic<bool> *pCancel)
{
    return pCancel && pCancel->load();
}

// Output rows are filled in bands of this many rows, so that the source
// pixels of a band come from a few neighbouring columns at a time.
enum { kBand = 64 };

// Fills output rows y0..y1-1; the source pixel of output (x, y) is at
// pBase + x * nStepX + y * nStepY.
template <int BPP>
void FillBand(const PageRaster &to, int y0, int y1, const unsigned char *pBase, std::ptrdiff_t nStepX, std::ptrdiff_t nStepY)
{
    const int nOutW = to.Width();
    for (int x = 0; x < nOutW; ++x) {
        const unsigned char *pIn = pBase + x * nStepX + y0 * nStepY;
        for (int y = y0; y < y1; ++y, pIn += nStepY) {
            unsigned char *pOut = to.Row(y) + static_cast<std::ptrdiff_t>(x) * BPP;
            for (int k = 0; k < BPP; ++k)
                pOut[k] = pIn[k];
        }
    }
}
} // namespace

bool RotateBmp(const QString &strPath, int nRotateType, const std::atomic<bool> *pCancel)
{
    if (nRotateType < Rotate_CounterClockwise90 || nRotateType > Rotate_180)
        return false;
    OutputString(QStringLiteral("Rotate()<----"));
    PageBmp source;
    if (!ReadBmp(strPath, source))
        return false;
    const int W = source.nWidth;
    const int H = source.nHeight;
    const bool bQuarter = nRotateType != Rotate_180;
    PageBmp target = NewBmpLike(source, bQuarter ? H : W, bQuarter ? W : H, 0xFF);
    if (source.nBits == 1 && Cancelled(pCancel))
        return false;
    PageRaster from(source);
    PageRaster to(target);
    const std::ptrdiff_t nBpp = from.BytesPerPixel();
    const std::ptrdiff_t nPitch = from.Pitch();

    // Top-down: counter-clockwise O(x, y) = S(W-1-y, x); clockwise
    // O(x, y) = S(y, H-1-x); half turn O(x, y) = S(W-1-x, H-1-y).
    const unsigned char *pBase;
    std::ptrdiff_t nStepX, nStepY;
    if (nRotateType == Rotate_CounterClockwise90) {
        pBase = from.Row(0) + (W - 1) * nBpp;
        nStepX = nPitch;
        nStepY = -nBpp;
    } else if (nRotateType == Rotate_Clockwise90) {
        pBase = from.Row(H - 1);
        nStepX = -nPitch;
        nStepY = nBpp;
    } else {
        pBase = from.Row(H - 1) + (W - 1) * nBpp;
        nStepX = -nBpp;
        nStepY = -nPitch;
    }

    for (int y0 = 0; y0 < to.Height(); y0 += kBand) {
        if (source.nBits != 1 && Cancelled(pCancel))
            return false;
        const int y1 = qMin(to.Height(), y0 + kBand);
        if (nBpp == 3)
            FillBand<3>(to, y0, y1, pBase, nStepX, nStepY);
        else
            FillBand<1>(to, y0, y1, pBase, nStepX, nStepY);
    }
    to.Store();
    const bool bOk = ReplaceBmp(strPath, QStringLiteral("_rote.bmp"), target);
    OutputString(QStringLiteral("Rotate()----->"));
    return bOk;
}
