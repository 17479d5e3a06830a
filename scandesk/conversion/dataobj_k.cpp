// Raw rows of the K family to BMP: placement in the requested size and a
// white border around the delivered picture.
#include "dataobj.h"

#include "bmpimage.h"
#include "appglobals.h"
#include "logging.h"
#include "pixelroutines.h"
#include "uitext.h"

#include <QFile>

#include <algorithm>
#include <cstring>

bool DataObj::RawDataToBmp_K(const tagDataHandleInfo &info, bool back, QIODevice *pRows)
{
    const TScanInfo &si = info.scanInfo;
    const QString &strFile = back ? si.strFileR : si.strFile;
    const int nReportHeight = back ? si.nReportHeightR : si.nReportHeight;
    tagDataHandleInfo page = info;
    // Auto-detect: the picture takes the size the device delivered.
    if (si.strArea == GetString(139)) {
        page.scanInfo.nImageWidth = si.nReportWidth;
        page.scanInfo.nImageHeight = nReportHeight;
    }
    if (!SizesFit(page, nReportHeight))
        return false;
    const int W = page.scanInfo.nImageWidth;
    const int H = page.scanInfo.nImageHeight;
    const int nBits = BitsOfColour(si.strColor);
    const int nDpi = GetResolution(si.strResolution);
    // The border is 48 pixels at 1200 dpi and scales with resolution; for example 12 pixels at 300
    // dpi.
    const int m = 48 * nDpi / 1200;

    QFile src(strFile);
    pRows = OpenRows(src, pRows);
    if (!pRows)
        return false;
    BmpImage bmp;
    bmp.Create(W, H, nBits);
    const int nStride = static_cast<int>(bmp.StrideBytes());

    // The picture is centred vertically. For example H = 1000 with 990 delivered rows gives nTop =
    // 5. When more than one extra row is delivered, the picture starts at the top.
    const int nTop = H - nReportHeight >= -1 ? std::max(0, (H - nReportHeight) / 2) : 0;
    const int r = std::min(H, nReportHeight);
    int nShift = 0;   // bytes
    // The horizontal shift in bytes is half the spare pixels: spare / 16 bytes at 1 bit, or spare
    // / 2 pixels times 3 at 24 bits.
    if (W - si.nReportWidth >= -1)
        nShift = std::max(0, nBits == 1 ? (W - si.nReportWidth) / 16 : (W - si.nReportWidth) / 2 * (nBits / 8));
    const int nRowBytes = nBits == 1 ? (si.nReportWidth + 7) / 8 : si.nReportWidth * (nBits / 8);
    const int nBorder = nBits == 1 ? (m + 7) / 8 : m * (nBits / 8);
    // The copy is clipped so that the shifted row stays inside the stride.
    const int nCopy = std::min(nRowBytes, nStride - nShift);

    std::vector<unsigned char> row(static_cast<size_t>(nRowBytes));
    for (int i = 0; i < r; ++i) {
        // A short read ends placement, and the remaining rows stay white.
        if (pRows->read(reinterpret_cast<char *>(row.data()), nRowBytes) != nRowBytes)
            break;
        // The first and last m rows are read but not copied, so they stay white from Create.
        if (i < m || i >= r - m)
            continue;
        const int nEdge = std::min(nBorder, nRowBytes);
        // Sets nBorder bytes at both ends of the row to white; nEdge limits this to the row
        // length.
        std::memset(row.data(), 255, nEdge);
        std::memset(row.data() + nRowBytes - nEdge, 255, nEdge);
        // The colour bytes are swapped before the row is placed.
        if (nBits == 24)
            BgrToRgb(row.data(), nRowBytes);
        if (nCopy > 0)
            std::memcpy(bmp.Row(nTop + i) + nShift, row.data(), nCopy);
    }
    memset0(row.data(), 0, row.size());
    // K pages are never tested for blankness.
    return Finish(page, bmp, BmpPathOf(strFile), false);
}
