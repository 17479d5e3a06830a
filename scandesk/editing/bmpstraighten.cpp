// Straightening a page by a small angle: nearest-neighbour rotation about
// the centre on a canvas of the same size.
#include "pageedit.h"

#include "pageraster.h"

#include <cmath>

bool StraightenBmp(const QString &strPath, double dDegree)
{
    PageBmp source;
    if (!ReadBmp(strPath, source))
        return false;
    PageBmp target = NewBmpLike(source, source.nWidth, source.nHeight, 0xFF);
    PageRaster from(source);
    PageRaster to(target);
    const int nWidth = from.Width();
    const int nHeight = from.Height();
    const int nBpp = from.BytesPerPixel();

    // Each output pixel centre, turned back by the angle about the page
    // centre, names its source pixel. With y pointing down a positive angle
    // turns clockwise on screen.
    const double dRad = dDegree * M_PI / 180.0;
    const double c = std::cos(dRad);
    const double s = std::sin(dRad);
    const double cx = nWidth / 2.0;
    const double cy = nHeight / 2.0;
    for (int y = 0; y < nHeight; ++y) {
        unsigned char *pOut = to.Row(y);
        const double uy = y + 0.5 - cy;
        const double bx = s * uy + cx;
        const double by = c * uy + cy;
        for (int x = 0; x < nWidth; ++x, pOut += nBpp) {
            const double ux = x + 0.5 - cx;
            const double sx = std::floor(bx + c * ux);
            const double sy = std::floor(by - s * ux);
            if (sx < 0 || sy < 0 || sx >= nWidth || sy >= nHeight)
                continue;   // the canvas starts white
            const unsigned char *pIn = from.Row(static_cast<int>(sy)) + static_cast<std::ptrdiff_t>(sx) * nBpp;
            for (int k = 0; k < nBpp; ++k)
                pOut[k] = pIn[k];
        }
    }
    to.Store();
    return ReplaceBmp(strPath, QStringLiteral("_Straighten.bmp"), target);
}
