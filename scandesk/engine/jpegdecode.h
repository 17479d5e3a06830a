// JPEG data in memory to rows of pixels, through libjpeg.
#pragma once

#include <QtGlobal>

#include <vector>

// AsCoded: three samples per pixel in the order of the file's components.
enum class JpegPixels { Grey, AsCoded };

// Decodes the whole picture into w x h pixels of 1 (grey) or 3 bytes each.
// False for data the library rejects or warns about (a picture cut short or
// damaged), or a side longer than nMaxSide.
bool DecodeJpeg(const unsigned char *pData, size_t nLen, JpegPixels pixels, qint64 nMaxSide,
                std::vector<unsigned char> &rows, int &w, int &h);
