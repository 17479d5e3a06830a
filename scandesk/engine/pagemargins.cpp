// Whitening of the margins of raw rows, for the engine and the converter.
#include "pagemargins.h"

#include <algorithm>

void WhitenMargins(const TScanInfo &si, qint64 nBytesPerPixel, qint64 nRowPixels, unsigned char *pData, int nRows,
                   int nFirstRow)
{
    const qint64 nStride = nRowPixels * nBytesPerPixel;
    const qint64 nLeft = std::clamp<qint64>(si.nSharpLeftLen * nBytesPerPixel, 0, nStride);
    // The byte offset where the right margin starts is counted from si.nImageWidth; for example,
    // width 2480, a right margin of 100 and 3 bytes per pixel give 7140.
    const qint64 nRight = std::clamp<qint64>(static_cast<qint64>(si.nImageWidth - si.nSharpRightLen) * nBytesPerPixel, 0, nStride);
    for (int r = 0; r < nRows; ++r) {
        unsigned char *pRow = pData + r * nStride;
        const int i = nFirstRow + r;
        // Rows before nSharpTopLen or past nImageHeight - nSharpBottomLen go wholly white; the
        // left and right fills apply only to the other rows.
        if (i < si.nSharpTopLen || i > si.nImageHeight - si.nSharpBottomLen) {
            std::fill(pRow, pRow + nStride, 255);
            continue;
        }
        if (si.nSharpLeftLen > 0)
            std::fill(pRow, pRow + nLeft, 255);
        if (si.nSharpRightLen > 0)
            std::fill(pRow + nRight, pRow + nStride, 255);
    }
}
