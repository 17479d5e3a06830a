// Page tests and copies made before text recognition: the blank-page test and
// the grey copy of a colour page.
#pragma once

#include <QString>

// True for a page with (almost) no dark pixels; an unreadable file is not blank.
bool IsBlankPage(const QString &strBmpPath);

// Writes an 8-bit grey BMP of the page, (R*11 + G*16 + B*5) >> 5 per pixel,
// at the given resolution.
bool ColorBmpToGray(const QString &strBmpPath, const QString &strGrayPath, int nDpi);
