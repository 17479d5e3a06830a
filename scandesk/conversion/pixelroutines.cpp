// Thresholding, halftoning, byte-order and placement of scan rows.
#include "pixelroutines.h"

#include "appglobals.h"
#include "logging.h"

#include <algorithm>
#include <cstring>

// Packs whole bytes only; bIsWhite(k) decides input byte k.
template <typename Decide>
static void PackBits(unsigned char *pDst, int nDstLen, int nSrcLen, Decide bIsWhite)
{
    // Whole output bytes come from nSrcLen / 8, further capped by the destination length: 30 grey
    // bytes give 3 packed bytes and the last 6 inputs are dropped.
    const int nBytes = std::min(nDstLen, nSrcLen / 8);
    for (int i = 0; i < nBytes; ++i) {
        unsigned char out = 0;
        for (int b = 0; b < 8; ++b)
            out = static_cast<unsigned char>(out << 1 | (bIsWhite(8 * i + b) ? 1 : 0));
        pDst[i] = out;
    }
}

void GrayToBW(unsigned char *pDst, int nDstLen, const unsigned char *pSrc, int nSrcLen, int nThreshold)
{
    // Any threshold below 256 is used as given: with 128, grey 128 gives white and 127 black, and
    // a negative threshold makes every pixel white.
    const int t = nThreshold < 256 ? nThreshold : 72;
    PackBits(pDst, nDstLen, nSrcLen, [&](int k) { return pSrc[k] >= t; });
}

void GrayToBW_Halftone(unsigned char *pDst, int nDstLen, const unsigned char *pSrc, int nSrcLen, int nRow, int nDpi)
{
    const int r = nRow % 128;
    // Matrix values lie in 1..255, so below 300 dpi greys up to 38 (tone 0) always come out black
    // and greys from 230 (tone 255) always white.
    if (nDpi >= 300)
        PackBits(pDst, nDstLen, nSrcLen, [&](int k) { return pSrc[k] >= HalftoneThreshold(r, k); });
    else
        PackBits(pDst, nDstLen, nSrcLen,
                 [&](int k) { return LowResolutionTone(pSrc[k]) >= HalftoneThreshold(r, k); });
}

void BgrToRgb(unsigned char *pData, int nLen)
{
    // A trailing partial pixel is left as it is.
    for (int i = 0; i + 2 < nLen; i += 3)
        std::swap(pData[i], pData[i + 2]);
}

void DataLtoR(unsigned char *pData, int nLen, int nUnit)
{
    if (nUnit <= 0)
        return;
    // Bytes past the last whole unit stay put: nLen 7 with nUnit 3 swaps bytes 0-2 with 3-5 and
    // leaves byte 6.
    const int nUnits = nLen / nUnit;
    for (int i = 0, j = nUnits - 1; i < j; ++i, --j)
        std::swap_ranges(pData + i * nUnit, pData + (i + 1) * nUnit, pData + j * nUnit);
}

void CenterImage(int w, int h, int n, int W, int H, std::vector<unsigned char> &buffer)
{
    OutputString(QStringLiteral("CenterImage()<----------"));
    int nTop = (H - h) / 2;
    int nLeft = (W - w) / 2;
    // Offsets under 2, including the negative ones of a picture larger than the target, become 0.
    if (nTop < 2)
        nTop = 0;
    if (nLeft < 2)
        nLeft = 0;
    OutputString(QStringLiteral("nTopSpan = %1, nLeftSpan = %2").arg(nTop).arg(nLeft));
    std::vector<unsigned char> out(static_cast<size_t>(W) * H * n, 255);
    // A picture larger than the target is cut at its right and bottom.
    const int nRows = std::min(h, H - nTop);
    const size_t nRowBytes = static_cast<size_t>(std::min(w, W - nLeft)) * n;
    for (int y = 0; y < nRows; ++y)
        std::memcpy(out.data() + (static_cast<size_t>(y + nTop) * W + nLeft) * n,
                    buffer.data() + static_cast<size_t>(y) * w * n, nRowBytes);
    memset0(buffer.data(), 0, buffer.size());
    buffer.swap(out);
    OutputString(QStringLiteral("CenterImage()---------->"));
}
