// Page BMP fixtures.
#include "bmpfixture.h"

#include <QFile>

// Writes little-endian, and the array must already cover both bytes.
void Put16(QByteArray &bmp, int nOffset, quint16 v)
{
    bmp[nOffset] = static_cast<char>(v);
    bmp[nOffset + 1] = static_cast<char>(v >> 8);
}

void Put32(QByteArray &bmp, int nOffset, quint32 v)
{
    Put16(bmp, nOffset, static_cast<quint16>(v));
    Put16(bmp, nOffset + 2, static_cast<quint16>(v >> 16));
}

QByteArray MakePageBmp(int nBits, int nWidth, int nHeight, unsigned int nSeed)
{
    // Row bytes are rounded up to whole bytes, then to a multiple of 4 for the stride. 1-bit width
    // 21 gives 3 and 4, and 8-bit width 21 gives 21 and 24.
    const int nRowBytes = (nWidth * nBits + 7) / 8;
    const int nStride = (nRowBytes + 3) / 4 * 4;
    // The colour table has 2 entries for 1-bit and 256 for 8-bit, 4 bytes each. 24-bit has none.
    const int nTable = nBits == 1 ? 8 : nBits == 8 ? 1024 : 0;
    const quint32 nImageSize = static_cast<quint32>(nStride) * static_cast<quint32>(nHeight);

    QByteArray bmp(54 + nTable, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    // Offset 2 holds the pixel-data size, matching the scan conversion's files, not the whole file
    // size.
    Put32(bmp, 2, nImageSize);
    // Pixels begin right after the 54 header bytes and the table, for example at 1078 for 8-bit.
    Put32(bmp, 10, static_cast<quint32>(54 + nTable));
    Put32(bmp, 14, 40);
    Put32(bmp, 18, static_cast<quint32>(nWidth));
    Put32(bmp, 22, static_cast<quint32>(nHeight));
    Put16(bmp, 26, 1);
    Put16(bmp, 28, static_cast<quint16>(nBits));
    Put32(bmp, 34, nImageSize);
    Put32(bmp, 38, 11811);
    Put32(bmp, 42, 11811);
    // 1-bit entries are black then white (i * 255 for i = 0 and 1), and 8-bit entries form a grey
    // ramp. The fourth byte of each entry stays 0.
    for (int i = 0; i < nTable / 4; ++i) {
        const char v = static_cast<char>(nBits == 1 ? i * 255 : i);
        bmp[54 + i * 4] = v;
        bmp[55 + i * 4] = v;
        bmp[56 + i * 4] = v;
    }

    // The seed fixes the pixel contents, so the same arguments always give the same bytes.
    unsigned int state = nSeed * 2654435761u + 1;
    for (int y = 0; y < nHeight; ++y) {
        // Padding bytes stay 0xFF, because only the first nRowBytes of each row are filled.
        QByteArray row(nStride, '\xFF');
        for (int i = 0; i < nRowBytes; ++i) {
            state = state * 1103515245u + 12345u;
            row[i] = static_cast<char>(state >> 16);
        }
        if (nBits == 1 && nWidth % 8)
            row[nRowBytes - 1] = static_cast<char>(row[nRowBytes - 1] & (0xFF << (8 - nWidth % 8)));
        bmp += row;
    }
    return bmp;
}

bool WritePageBmp(const QString &strPath, int nBits, int nWidth, int nHeight, unsigned int nSeed)
{
    return WriteAll(strPath, MakePageBmp(nBits, nWidth, nHeight, nSeed));
}

QByteArray ReadAll(const QString &strPath)
{
    QFile file(strPath);
    // An unreadable or missing file reads as an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString &strPath, const QByteArray &bytes)
{
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QImage LoadRgb(const QString &strPath)
{
    // The conversion lets images of different depths be compared pixel by pixel.
    return QImage(strPath).convertToFormat(QImage::Format_RGB32);
}
