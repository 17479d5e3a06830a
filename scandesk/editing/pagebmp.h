// The page BMP files as the scan conversion writes them: reading with every
// header field checked, and replacing a page by a new file.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include "bmpfile.h"

// One whole BMP in memory. Rows are stored bottom row first, nStride apart.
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

enum { BMP_HEADER_SIZE = 54 };

// BmpStride, the bytes of one stored row, comes from the page file writer.

// Reads and checks the headers (positive size, depth 1, 8 or 24, the colour
// table and pixel offset of that depth, a stride holding a whole row, image
// size = stride x height, a file long enough) before any pixel is read. An
// image size of 0 is taken as stride x height. Logs the reason and returns
// false on any fault.
bool ReadBmp(const QString &strPath, PageBmp &image);

// Width and height of a page file, with the same checks as ReadBmp.
bool ReadBmpSize(const QString &strPath, int *pWidth, int *pHeight);

// Gives the image a new size: stride, header width, height, image size and
// the file-size field (which holds the pixel-data size in these files);
// the pixel buffer is resized and zeroed.
void SetBmpSize(PageBmp &image, int nWidth, int nHeight);

// Opens strPath + strSuffix for the new page and writes headers and colour
// table; false (logged) when it cannot be created.
bool BeginBmp(const QString &strPath, const QString &strSuffix, const PageBmp &image, QFile &dst);

// Closes dst (whose rows the caller wrote) and moves it over strPath in one
// step, so the page is never missing; on any failure the new file is
// removed and the old page stays.
bool CommitBmp(QFile &dst, const QString &strPath);

// Closes and removes an unfinished new file.
void AbandonBmp(QFile &dst);

// BeginBmp, the image's own pixels, CommitBmp.
bool ReplaceBmp(const QString &strPath, const QString &strSuffix, const PageBmp &image);
