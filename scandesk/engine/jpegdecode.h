// JPEG data in memory to rows of pixels, through libjpeg.
#pragma once

#include <QtGlobal>

#include <vector>

// Rgb: three samples per pixel in the order of the file's components (a
// device may code its rows' blue-green-red order as they are).
enum class JpegPixels { Grey, Rgb };

// Decodes the whole picture into w x h pixels of 1 (grey) or 3 bytes each.
// False for data the library rejects or warns about (a picture cut short or
// damaged), or a side longer than nMaxSide.
bool DecodeJpeg(const unsigned char *pData, size_t nLen, JpegPixels pixels, qint64 nMaxSide,
                std::vector<unsigned char> &rows, int &w, int &h);
