// Reading and writing the page files: uncompressed 1-, 8- and 24-bit BMPs,
// read as they are stored (for editing in place) or with rows top first.
#pragma once

#include <QByteArray>
#include <QString>

#include "bmpheader.h"

// One whole BMP in memory as stored. Rows are bottom row first, nStride apart.
struct PageBmp {
    QByteArray header;       // the 14-byte file header and 40-byte information header
    QByteArray colorTable;   // 8 bytes (1-bit), 1024 bytes (8-bit) or empty (24-bit)
    QByteArray pixels;       // nStride x nHeight bytes
    int nWidth = 0;
    int nHeight = 0;
    int nBits = 0;           // 1, 8 or 24
    int nStride = 0;

    // Row y counted from the top.
    unsigned char *TopRow(int y) { return reinterpret_cast<unsigned char *>(pixels.data()) + static_cast<qsizetype>(nHeight - 1 - y) * nStride; }
    const unsigned char *TopRow(int y) const { return reinterpret_cast<const unsigned char *>(pixels.constData()) + static_cast<qsizetype>(nHeight - 1 - y) * nStride; }
};

// Reads and checks the headers (positive size, depth 1, 8 or 24, the colour
// table and pixel offset of that depth, a stride holding a whole row, image
// size = stride x height, a file long enough) before any pixel is read. An
// image size of 0 is taken as stride x height. Logs the reason and returns
// false on any fault.
bool ReadBmp(const QString &strPath, PageBmp &image);

// Width and height of a page file, with the same checks as ReadBmp.
bool ReadBmpSize(const QString &strPath, int *pWidth, int *pHeight);

// A BMP handed to the user carries its true file size in the file header
// (the page files of the data folder hold the pixel data's size there, as
// the converter writes them). A file that is no BMP is left as it is;
// false when the file cannot be opened or written.
bool SetBmpFileSize(const QString &strPath);

// A page bitmap with rows held top row first, each nStride bytes as in the
// file. 24-bit pixels are in the file's B, G, R order.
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

// Reads a BMP through ReadBmp, with its checks, and turns the rows top first.
bool ReadBMP(const QString &strPath, BmpPage &image);

// Writes the image bottom row first with a 40-byte info header; false when
// the file cannot be written whole.
bool WriteBMP(const QString &strPath, const BmpPage &image);

// Resolution from pixels per metre as the JPEG and TIFF headers state it.
int BmpDensityDpi(int nPelsPerMeter);
int DpiToPelsPerMeter(int nDpi);
