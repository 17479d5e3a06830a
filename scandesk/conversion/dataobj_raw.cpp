// Raw rows to BMP: the M, C, jotta and A3 families (RawDataToBmp) and the L
// families (RawDataToBmp_L).
#include "dataobj.h"

#include "bmpimage.h"
#include "appglobals.h"
#include "logging.h"
#include "pixelroutines.h"
#include "uitext.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// How the rows of one page are placed.
struct RowRules {
    bool bRotate180 = false;
    bool bSwap = false;       // exchange the first and third byte of pixels
    bool bHalftone = false;
    bool bDouble = false;     // every pixel twice across, every row twice down
    int nThreshold = 0;
    int nDpi = 300;
};

// Raw row i (grey bytes for 1-bit pictures) into the picture.
void PlaceRow(BmpImage &bmp, int i, unsigned char *pRow, int nRowBytes, const RowRules &rules)
{
    const int nBits = bmp.Bits();
    const int nStride = static_cast<int>(bmp.StrideBytes());
    const int h = bmp.Height();
    const int nUnit = nBits == 24 ? 3 : 1;
    if (rules.bRotate180)
        DataLtoR(pRow, nRowBytes, nUnit);
    if (nBits == 24 && rules.bSwap)   // only colour pixels have a byte order
        BgrToRgb(pRow, nRowBytes);

    const int nCopies = rules.bDouble ? 2 : 1;
    for (int c = 0; c < nCopies; ++c) {
        int y = i * nCopies + c;
        if (y >= h)
            return;
        // Reversed rows written from the bottom turn the picture by 180 degrees.
        if (rules.bRotate180)
            y = h - 1 - y;
        unsigned char *pDst = bmp.Row(y);
        if (nBits == 1) {
            if (rules.bHalftone)
                GrayToBW_Halftone(pDst, nStride, pRow, nRowBytes, i, rules.nDpi);
            else
                GrayToBW(pDst, nStride, pRow, nRowBytes, rules.nThreshold);
        } else if (rules.bDouble) {
            const int nPixels = std::min(nRowBytes / nUnit, (nStride / nUnit + 1) / 2);
            for (int x = 0; x < nPixels; ++x) {
                const unsigned char *pPixel = pRow + x * nUnit;
                const int nAt = 2 * x * nUnit;
                std::memcpy(pDst + nAt, pPixel, nUnit);
                if (nAt + 2 * nUnit <= nStride)
                    std::memcpy(pDst + nAt + nUnit, pPixel, nUnit);
            }
        } else {
            std::memcpy(pDst, pRow, std::min(nRowBytes, nStride));
        }
    }
}

} // namespace

// Reads up to nRows rows into the picture; pRows, when given, replaces the
// data file (decoded JPEG pages).
static bool ConvertRows(const QString &strFile, QIODevice *pRows, BmpImage &bmp, int nRowBytes, int nRows,
                        const RowRules &rules, const std::function<void(unsigned char *, int)> &treat)
{
    if (nRowBytes <= 0) {
        OutputString(QStringLiteral("ConvertRows: page without a row width"));
        return false;
    }
    QFile src(strFile);
    pRows = OpenRows(src, pRows);
    if (!pRows)
        return false;
    // Rows are read a block at a time (about 1 MiB): far fewer reads of a
    // page of tens of megabytes than a row at a time.
    const int nBlockRows = std::max(1, std::min(nRows, (1 << 20) / nRowBytes));
    std::vector<unsigned char> block(static_cast<size_t>(nBlockRows) * static_cast<size_t>(nRowBytes));
    for (int i = 0; i < nRows;) {
        const int nWant = std::min(nBlockRows, nRows - i);
        const qint64 nRead = pRows->read(reinterpret_cast<char *>(block.data()), qint64(nWant) * nRowBytes);
        const int nWhole = nRead > 0 ? static_cast<int>(nRead / nRowBytes) : 0;
        for (int k = 0; k < nWhole; ++k, ++i) {
            unsigned char *pRow = block.data() + static_cast<size_t>(k) * static_cast<size_t>(nRowBytes);
            if (treat)
                treat(pRow, i);
            PlaceRow(bmp, i, pRow, nRowBytes, rules);
        }
        if (nWhole < nWant)
            break;   // rows never received stay white
    }
    memset0(block.data(), 0, block.size());
    return true;
}

bool DataObj::RawDataToBmp(const tagDataHandleInfo &info, bool back, QIODevice *pRows)
{
    const TScanInfo &si = info.scanInfo;
    const QString &strFile = back ? si.strFileR : si.strFile;
    const int nReceived = back ? si.nReportHeightR : si.nReportHeight;
    if (!SizesFit(info, nReceived))
        return false;
    const int nBits = BitsOfColour(si.strColor);
    BmpImage bmp;
    bmp.Create(si.nImageWidth, si.nImageHeight, nBits);

    RowRules rules;
    rules.bRotate180 = si.bRotate180;
    rules.bSwap = info.nFamily == 8;
    rules.bHalftone = info.bHalftone;
    rules.nThreshold = info.nThreshold;
    rules.nDpi = GetResolution(si.strResolution);
    const int nRowBytes = si.nReportWidth * (nBits == 24 ? 3 : 1);
    if (!ConvertRows(strFile, pRows, bmp, nRowBytes, std::min(si.nImageHeight, nReceived), rules, nullptr))
        return false;
    return Finish(info, bmp, BmpPathOf(strFile), true);
}

// The device delivers legal colour feeder pages at 600 dpi at half size.
static bool DeliveredAtHalfSize(const TScanInfo &si)
{
    if (si.strColor != GetString(14) || si.strSource != GetString(12) || si.strResolution != GetString(20)
        || si.strArea != GetString(27))
        return false;
    const int dw = si.nImageWidth / 2 - si.nReportWidth;
    const int dh = si.nImageHeight / 2 - si.nReportHeight;
    return dw >= 0 && dw <= 25 && dh >= 0 && dh <= 25;
}

bool DataObj::RawDataToBmp_L(const tagDataHandleInfo &info)
{
    OutputString(QStringLiteral("DataObj::RawDataToBmp_L()<-----"));
    const TScanInfo &si = info.scanInfo;
    bool bDone = false;
    if (SizesFit(info, si.nReportHeight)) {
        const int nBits = BitsOfColour(si.strColor);
        BmpImage bmp;
        bmp.Create(si.nImageWidth, si.nImageHeight, nBits);
        RowRules rules;
        rules.bRotate180 = si.bRotate180;
        rules.bSwap = true;
        rules.nThreshold = info.nThreshold;
        rules.nDpi = GetResolution(si.strResolution);
        rules.bDouble = DeliveredAtHalfSize(si);
        const int nRowBytes = si.nReportWidth * (nBits == 24 ? 3 : 1);
        const int nRowPixels = si.nReportWidth;
        const auto sharpen = [&](unsigned char *pRow, int i) { ImgSharp(info, pRow, 1, i, nRowPixels); };
        bDone = ConvertRows(si.strFile, nullptr, bmp, nRowBytes, std::min(si.nImageHeight, si.nReportHeight), rules,
                            sharpen)
                && Finish(info, bmp, BmpPathOf(si.strFile), true);
    }
    OutputString(QStringLiteral("DataObj::RawDataToBmp_L()------>"));
    return bDone;
}
