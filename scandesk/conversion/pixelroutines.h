// Row and buffer operations of the scan data conversion.
#pragma once

#include <vector>

// Packs grey bytes into bits, most significant first, 1 (white) where the
// byte reaches the threshold (72 for thresholds of 256 and above). Stops at
// the destination length; a last partial byte is not written.
void GrayToBW(unsigned char *pDst, int nDstLen, const unsigned char *pSrc, int nSrcLen, int nThreshold);

// The same against the halftone matrix row (nRow mod 128); below 300 dpi the
// input passes through the low-resolution tone curve first.
void GrayToBW_Halftone(unsigned char *pDst, int nDstLen, const unsigned char *pSrc, int nSrcLen, int nRow, int nDpi);

// Exchanges bytes 0 and 2 of every 3-byte pixel.
void BgrToRgb(unsigned char *pData, int nLen);

// Reverses the order of the nLen / nUnit units of nUnit bytes.
void DataLtoR(unsigned char *pData, int nLen, int nUnit);

// Places the w x h picture (n bytes per pixel) in the middle of a white
// W x H one, clipped to it; buffer is replaced.
void CenterImage(int w, int h, int n, int W, int H, std::vector<unsigned char> &buffer);

// The 128 x 128 threshold matrix and the tone curve.
unsigned char HalftoneThreshold(int nRow, int nColumn);
unsigned char LowResolutionTone(unsigned char v);
