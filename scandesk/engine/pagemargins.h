// The margins a scan is asked to leave blank, painted white in raw rows.
#pragma once

#include <QtGlobal>

#include "scantypes.h"

// Whitens the parts of nRows rows (page rows nFirstRow on, nRowPixels pixels
// of nBytesPerPixel bytes each) that fall in the top, bottom, left or right
// margin of si.
void WhitenMargins(const TScanInfo &si, qint64 nBytesPerPixel, qint64 nRowPixels, unsigned char *pData, int nRows,
                   int nFirstRow);
