// The headers of the page BMP files: the offsets of their fields, and the
// file header, 40-byte information header and colour table of a new file.
#pragma once

#include <QByteArray>
#include <QtGlobal>

enum { BMP_HEADER_SIZE = 54 };

// Offsets of the header fields.
enum BmpField {
    BMP_FILE_SIZE = 2,
    BMP_PIXEL_OFFSET = 10,
    BMP_INFO_SIZE = 14,
    BMP_WIDTH = 18,
    BMP_HEIGHT = 22,
    BMP_PLANES = 26,
    BMP_BIT_COUNT = 28,
    BMP_COMPRESSION = 30,
    BMP_IMAGE_SIZE = 34,
    BMP_X_PELS = 38,
    BMP_Y_PELS = 42,
    BMP_COLOURS_USED = 46,
};

// Bytes of the colour table of a page of nBits: 8 (1-bit), 1024 (8-bit), or
// 0 (24-bit).
int BmpColourTableBytes(int nBits);

// Headers of an uncompressed picture of nBits (1, 8 or 24) whose rows take
// nImageSize bytes, followed by its colour table (2 or 256 entries of
// colorTable, zero where it is shorter; none at 24 bits). The file-size
// field holds nFileSizeField as given: the converter's pages keep the pixel
// data size there.
QByteArray BmpHeaders(int nWidth, int nHeight, int nBits, quint32 nImageSize, quint32 nXPelsPerMeter,
                      quint32 nYPelsPerMeter, quint32 nFileSizeField, const QByteArray &colorTable);

// The colour table of the pages: a grey ramp at 8 bits, black and white at
// 1 bit, none at 24 bits.
QByteArray BmpGreyTable(int nBits);
