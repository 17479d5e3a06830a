// Packing between 1-bit rows and one byte per pixel, shared by the editing
// operations and the scan data conversion.
#pragma once

class ImageProcessUtil {
public:
    // Unpacks 1-bit rows (most significant bit first, source rows
    // nSrcStride apart) into rows of nWidth bytes of 0 or 1, one after the
    // other.
    static void BwToGray(unsigned char *pDst, const unsigned char *pSrc, int nWidth, int nHeight, int nSrcStride);

    // Packs rows of nWidth bytes of 0 or 1 into bits, most significant bit
    // first; destination rows are nDstStride apart and a final partial byte
    // has its low bits zero. Bytes past (nWidth + 7) / 8 are not touched.
    static void GrayToBw(unsigned char *pDst, int nDstStride, const unsigned char *pSrc, int nWidth, int nHeight);
};
