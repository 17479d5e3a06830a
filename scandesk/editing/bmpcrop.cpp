// Cropping a page to a rectangle.
#include "pageedit.h"

#include "pageraster.h"

#include <cstring>

bool CropBmp(const QString &strPath, int nLeft, int nTop, int nWidth, int nHeight, int *pNewWidth, int *pNewHeight)
{
    PageBmp source;
    if (!ReadBmp(strPath, source))
        return false;
    // The origin must lie inside the page and the size must be positive.
    if (nLeft < 0 || nTop < 0 || nLeft >= source.nWidth || nTop >= source.nHeight || nWidth <= 0 || nHeight <= 0)
        return false;
    // Clamp at the right and bottom edges.
    if (nWidth > source.nWidth - nLeft)
        nWidth = source.nWidth - nLeft;
    // Clamping example: a page 100 pixels high cropped from top 80 with height 50 keeps height 20.
    if (nHeight > source.nHeight - nTop)
        nHeight = source.nHeight - nTop;

    PageBmp target = NewBmpLike(source, nWidth, nHeight, 0);
    PageRaster from(source);
    PageRaster to(target);
    const int nBpp = from.BytesPerPixel();
    for (int y = 0; y < nHeight; ++y)
        std::memcpy(to.Row(y), from.Row(nTop + y) + static_cast<std::ptrdiff_t>(nLeft) * nBpp, static_cast<size_t>(nWidth) * nBpp);
    to.Store();
    // When the replace fails, the output sizes are left untouched.
    if (!ReplaceBmp(strPath, QStringLiteral("_crop.bmp"), target))
        return false;
    *pNewWidth = nWidth;
    *pNewHeight = nHeight;
    return true;
}
