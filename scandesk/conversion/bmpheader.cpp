// Headers of new BMP files.
#include "bmpheader.h"

#include <cstring>

namespace {
// Stores the low nBytes bytes of v at offset at, least significant byte first; for example v =
// 0x00010203 with 4 bytes gives 03 02 01 00.
void PutLe(QByteArray &h, int at, quint32 v, int nBytes)
{
    for (int i = 0; i < nBytes; ++i)
        h[at + i] = static_cast<char>(v >> (8 * i));
}
} // namespace

int BmpColourTableBytes(int nBits)
{
    // Each entry takes 4 bytes: 2 entries (8 bytes) at 1 bit, 256 entries (1024 bytes) at 8 bits,
    // and no table at any other depth.
    return nBits == 1 ? 8 : nBits == 8 ? 1024 : 0;
}

QByteArray BmpHeaders(int nWidth, int nHeight, int nBits, quint32 nImageSize, quint32 nXPelsPerMeter,
                      quint32 nYPelsPerMeter, quint32 nFileSizeField, const QByteArray &colorTable)
{
    const int nTable = BmpColourTableBytes(nBits);
    // The array starts zeroed, so the compression field and every field not set below stay 0.
    QByteArray h(BMP_HEADER_SIZE + nTable, '\0');
    h[0] = 'B';
    h[1] = 'M';
    PutLe(h, BMP_FILE_SIZE, nFileSizeField, 4);
    // Pixel data begins right after the headers and table: offset 54, 62 or 1078.
    PutLe(h, BMP_PIXEL_OFFSET, static_cast<quint32>(h.size()), 4);
    PutLe(h, BMP_INFO_SIZE, 40, 4);
    PutLe(h, BMP_WIDTH, static_cast<quint32>(nWidth), 4);
    PutLe(h, BMP_HEIGHT, static_cast<quint32>(nHeight), 4);
    PutLe(h, BMP_PLANES, 1, 2);
    PutLe(h, BMP_BIT_COUNT, static_cast<quint32>(nBits), 2);
    PutLe(h, BMP_IMAGE_SIZE, nImageSize, 4);
    PutLe(h, BMP_X_PELS, nXPelsPerMeter, 4);
    PutLe(h, BMP_Y_PELS, nYPelsPerMeter, 4);
    // 4 bytes per entry, so this is the entry count: 2, 256 or 0.
    PutLe(h, BMP_COLOURS_USED, static_cast<quint32>(nTable / 4), 4);
    // Copies no more than the table holds; a shorter colorTable leaves the remaining entries zero.
    std::memcpy(h.data() + BMP_HEADER_SIZE, colorTable.constData(),
                static_cast<size_t>(qMin(nTable, static_cast<int>(colorTable.size()))));
    return h;
}

QByteArray BmpGreyTable(int nBits)
{
    QByteArray table(BmpColourTableBytes(nBits), '\0');
    for (int i = 0; i < table.size() / 4; ++i) {
        // At 8 bits entry i is grey level i; at 1 bit entry 0 is black and entry 1 is white (1 *
        // 255). The fourth byte of each entry stays 0.
        const char v = static_cast<char>(nBits == 8 ? i : i * 255);
        table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = v;
    }
    return table;
}
