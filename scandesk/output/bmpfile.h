// Reading and writing the page files: uncompressed 1-, 8- and 24-bit BMPs.
#pragma once

#include <QByteArray>
#include <QString>

// A page bitmap with rows held top row first, each padded to 4 bytes as in
// the file. 24-bit pixels are in the file's B, G, R order.
struct BmpPage {
    int nWidth = 0;
    int nHeight = 0;
    int nBitCount = 0;           // 1, 8 or 24
    int nXPelsPerMeter = 0;
    int nYPelsPerMeter = 0;
    QByteArray palette;          // 4-byte entries (B, G, R, 0)
    QByteArray pixels;           // nStride * nHeight bytes
    int nStride = 0;

    const unsigned char *Row(int y) const
    {
        return reinterpret_cast<const unsigned char *>(pixels.constData()) + static_cast<qsizetype>(y) * nStride;
    }
    unsigned char *Row(int y) { return reinterpret_cast<unsigned char *>(pixels.data()) + static_cast<qsizetype>(y) * nStride; }
};

// A zero-filled image at the given resolution; 8-bit images get a grey
// palette.
BmpPage NewBmp(int nWidth, int nHeight, int nBitCount, int nDpi);

// Bytes of one padded row.
int BmpStride(int nWidth, int nBitCount);

// Reads a BMP; false for a file that is missing, truncated, compressed, of
// another depth, or whose header sizes disagree with its length.
bool ReadBMP(const QString &strPath, BmpPage &image);

// Writes the image bottom row first with a 40-byte info header; false when
// the file cannot be written whole.
bool WriteBMP(const QString &strPath, const BmpPage &image);

// Resolution from pixels per metre as the JPEG and TIFF headers state it.
int BmpDensityDpi(int nPelsPerMeter);
int DpiToPelsPerMeter(int nDpi);
