// A page rendered and screened directly: the engine's page render into the
// device canvas (fitted and centred for the rotation) and GdiColorLib's kilda
// screening, without gdifilter. What the device must receive for that page.
#ifndef GDIFILTER_REFERENCE_PAGE_H
#define GDIFILTER_REFERENCE_PAGE_H

#include "bilevel_image.h"

#include <string>

namespace gdifilter_test {

struct Screening {
    int bits = 1;       // 1 or 2 bits a pixel
    int dpiMode = 0;    // the job's DPI1200 option
    int density = 2;    // the job's Density option
};

// Size of a page as shown, in whole points.
bool pageSize(const std::string &pdf, int index, int &width, int &height);

// The page `index` (from 0) on a canvas of width x height device pixels,
// turned by `rotation`; the image as the coder sees it (width x bits positions).
gdi::BilevelImage referencePage(const std::string &pdf, int index, int width, int height, int rotation,
                                const Screening &s);

} // namespace gdifilter_test

#endif
