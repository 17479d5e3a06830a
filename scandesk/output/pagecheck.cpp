// Blank-page test and grey copies of BMP pages.
#include "pagecheck.h"

#include "bmpfile.h"
#include "bmpimage.h"
#include "logging.h"

bool IsBlankPage(const QString &strBmpPath)
{
    OutputString(QStringLiteral("IsBlankPage begin."));
    BmpPage page;
    // An unreadable file, or an image that cannot be created below, returns false: the page counts
    // as not blank.
    if (!ReadBMP(strBmpPath, page))
        return false;
    // The converter's blank-page test, on the page as read (set bits white).
    BmpImage image;
    if (!image.Create(page.nWidth, page.nHeight, page.nBitCount))
        return false;
    // For 1-bit pages whose first palette byte is 0xFF, clear bits are white, so every byte is
    // inverted to make set bits white as IsBlank expects.
    const bool bInvert = page.nBitCount == 1 && !page.palette.isEmpty() && static_cast<unsigned char>(page.palette[0]) == 0xFF;
    for (int y = 0; y < page.nHeight; ++y) {
        const unsigned char *src = page.Row(y);
        unsigned char *dst = image.Row(y);
        // Whole rows are copied by stride, padding bytes included.
        for (int i = 0; i < page.nStride; ++i)
            dst[i] = bInvert ? static_cast<unsigned char>(~src[i]) : src[i];
    }
    const bool bBlank = image.IsBlank();
    OutputString(QStringLiteral("IsBlankPage end."));
    return bBlank;
}

bool ColorBmpToGray(const QString &strBmpPath, const QString &strGrayPath, int nDpi)
{
    BmpPage bmp;
    if (!ReadBMP(strBmpPath, bmp))
        return false;
    BmpPage gray = NewBmp(bmp.nWidth, bmp.nHeight, 8, nDpi);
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
                // 1-bit pixels are read most significant bit first: x = 9 takes bit 6 of byte 1.
                const int i = bmp.nBitCount == 8 ? src[x] : (src[x >> 3] >> (7 - (x & 7))) & 1;
                if (i < nPalEntries) {
                    b = pal[4 * i];
                    g = pal[4 * i + 1];
                    r = pal[4 * i + 2];
                } else {
                    // An index beyond the palette is used as its own grey: the value itself for
                    // 8-bit, 0 or 255 for 1-bit.
                    b = g = r = bmp.nBitCount == 8 ? i : i * 255;
                }
            }
            // The weights sum to 32, so >> 5 divides by it: white 255 stays 255, pure red (255, 0,
            // 0) gives 2805 >> 5 = 87.
            dst[x] = static_cast<unsigned char>((r * 11 + g * 16 + b * 5) >> 5);
        }
    }
    return WriteBMP(strGrayPath, gray);
}
