// Blank-page test and grey copies of BMP pages.
#include "pagecheck.h"

#include "bmpfile.h"
#include "logging.h"

namespace {

int DarkPixels(const BmpImage &bmp, int y)
{
    const unsigned char *row = bmp.Row(y);
    int nDark = 0;
    for (int x = 0; x < bmp.nWidth; ++x) {
        if (bmp.nBitCount == 1)
            nDark += ((row[x >> 3] >> (7 - (x & 7))) & 1) == 0;
        else if (bmp.nBitCount == 8)
            nDark += row[x] < 230;
        else
            nDark += row[3 * x] < 230 || row[3 * x + 1] < 230 || row[3 * x + 2] < 230;
    }
    return nDark;
}

} // namespace

bool IsBlankPage(const QString &strBmpPath)
{
    OutputString(QStringLiteral("IsBlankPage begin."));
    BmpImage bmp;
    if (!ReadBMP(strBmpPath, bmp))
        return false;
    qint64 nDarkAll = 0;
    int nLightRows = 0;
    int nDenseRows = 0;
    for (int y = 0; y < bmp.nHeight; ++y) {
        const int nDark = DarkPixels(bmp, y);
        const double fRow = static_cast<double>(nDark) / bmp.nWidth;
        nLightRows += fRow >= 0.0015;
        nDenseRows += fRow >= 0.01;
        nDarkAll += nDark;
    }
    const double fDataBytes = static_cast<double>(bmp.pixels.size());
    double fDark;
    if (bmp.nBitCount == 1)
        fDark = nDarkAll / (fDataBytes * 8);
    else if (bmp.nBitCount == 8)
        fDark = nDarkAll / fDataBytes;
    else
        fDark = nDarkAll * 3 / fDataBytes;
    const double fLight = static_cast<double>(nLightRows) / bmp.nHeight;
    const double fDense = static_cast<double>(nDenseRows) / bmp.nHeight;
    const bool bMarked = fDense >= 0.02 || fDark >= 0.01 || fLight > 0.05 || (fLight > 0.01 && fDense < 0.015);
    OutputString(QStringLiteral("IsBlankPage end."));
    return !bMarked;
}

bool ColorBmpToGray(const QString &strBmpPath, const QString &strGrayPath, int nDpi)
{
    BmpImage bmp;
    if (!ReadBMP(strBmpPath, bmp))
        return false;
    BmpImage gray = NewBmp(bmp.nWidth, bmp.nHeight, 8, nDpi);
    const unsigned char *pal = reinterpret_cast<const unsigned char *>(bmp.palette.constData());
    const int nPalEntries = bmp.palette.size() / 4;
    for (int y = 0; y < bmp.nHeight; ++y) {
        const unsigned char *src = bmp.Row(y);
        unsigned char *dst = gray.Row(y);
        for (int x = 0; x < bmp.nWidth; ++x) {
            int b, g, r;
            if (bmp.nBitCount == 24) {
                b = src[3 * x];
                g = src[3 * x + 1];
                r = src[3 * x + 2];
            } else {
                const int i = bmp.nBitCount == 8 ? src[x] : (src[x >> 3] >> (7 - (x & 7))) & 1;
                if (i < nPalEntries) {
                    b = pal[4 * i];
                    g = pal[4 * i + 1];
                    r = pal[4 * i + 2];
                } else {
                    b = g = r = bmp.nBitCount == 8 ? i : i * 255;
                }
            }
            dst[x] = static_cast<unsigned char>((r * 11 + g * 16 + b * 5) >> 5);
        }
    }
    return WriteBMP(strGrayPath, gray);
}
