// Packing between 1-bit rows and one byte per pixel.
#include "imageprocessutil.h"

#include <cstddef>

// Each source bit becomes a byte of 0 or 1. The output is packed tightly, nWidth bytes per row
// with no padding.
void ImageProcessUtil::BwToGray(unsigned char *pDst, const unsigned char *pSrc, int nWidth, int nHeight, int nSrcStride)
{
    for (int y = 0; y < nHeight; ++y) {
        // nSrcStride may be negative, which walks the stored rows from the last one upward. The
        // ptrdiff_t cast keeps the offset out of int arithmetic.
        const unsigned char *pRow = pSrc + static_cast<std::ptrdiff_t>(y) * nSrcStride;
        unsigned char *pOut = pDst + static_cast<std::ptrdiff_t>(y) * nWidth;
        // Pixel x sits in byte x / 8 at bit 7 - x % 8, so for x = 10 that is byte 1, bit 5.
        for (int x = 0; x < nWidth; ++x)
            pOut[x] = (pRow[x >> 3] >> (7 - (x & 7))) & 1;
    }
}

void ImageProcessUtil::GrayToBw(unsigned char *pDst, int nDstStride, const unsigned char *pSrc, int nWidth, int nHeight)
{
    for (int y = 0; y < nHeight; ++y) {
        const unsigned char *pRow = pSrc + static_cast<std::ptrdiff_t>(y) * nWidth;
        unsigned char *pOut = pDst + static_cast<std::ptrdiff_t>(y) * nDstStride;
        unsigned int nBits = 0;
        int nCount = 0;
        for (int x = 0; x < nWidth; ++x) {
            // Only the low bit of each source byte counts, so any odd value packs as 1.
            nBits = (nBits << 1) | (pRow[x] & 1u);
            if (++nCount == 8) {
                *pOut++ = static_cast<unsigned char>(nBits);
                nBits = 0;
                nCount = 0;
            }
        }
        // Width 21 leaves 5 bits after two full bytes, and shifting them by 3 moves them to the
        // top of the last byte.
        if (nCount)
            *pOut = static_cast<unsigned char>(nBits << (8 - nCount));
    }
}
