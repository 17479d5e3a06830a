// BMP page files: header checks, rows turned to top-first order and back.
#include "bmpfile.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

namespace {

const int kFileHeader = 14;

quint32 U32(const QByteArray &b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); }
qint32 S32(const QByteArray &b, int at) { return qFromLittleEndian<qint32>(b.constData() + at); }
quint16 U16(const QByteArray &b, int at) { return qFromLittleEndian<quint16>(b.constData() + at); }

void Put32(unsigned char *b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}
void Put16(unsigned char *b, int at, quint16 v)
{
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}

} // namespace

int BmpStride(int nWidth, int nBitCount)
{
    return static_cast<int>(((static_cast<qint64>(nWidth) * nBitCount + 31) / 32) * 4);
}

BmpPage NewBmp(int nWidth, int nHeight, int nBitCount, int nDpi)
{
    BmpPage bmp;
    bmp.nWidth = nWidth;
    bmp.nHeight = nHeight;
    bmp.nBitCount = nBitCount;
    bmp.nXPelsPerMeter = bmp.nYPelsPerMeter = DpiToPelsPerMeter(nDpi);
    bmp.nStride = BmpStride(nWidth, nBitCount);
    bmp.pixels = QByteArray(bmp.nStride * nHeight, '\0');
    if (nBitCount == 8) {
        for (int v = 0; v < 256; ++v)
            bmp.palette.append(static_cast<char>(v)).append(static_cast<char>(v)).append(static_cast<char>(v)).append('\0');
    }
    return bmp;
}

int BmpDensityDpi(int nPelsPerMeter)
{
    return static_cast<int>(nPelsPerMeter * 25.4 / 1000 + 1);
}

int DpiToPelsPerMeter(int nDpi)
{
    return static_cast<int>(nDpi * 1000 / 25.4);
}

bool ReadBMP(const QString &strPath, BmpPage &image)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 nFileSize = file.size();
    QByteArray head = file.read(kFileHeader + 40);
    if (head.size() < kFileHeader + 40 || head[0] != 'B' || head[1] != 'M')
        return false;
    const quint32 nDataOffset = U32(head, 10);
    const quint32 nInfoSize = U32(head, 14);
    const qint32 nWidth = S32(head, 18);
    const qint32 nRawHeight = S32(head, 22);
    const int nBitCount = U16(head, 28);
    const quint32 nCompression = U32(head, 30);
    // Far beyond any page a scanner makes (A3 at 1200 dpi is 14,000 by 20,000).
    const qint32 kMaxSide = 1 << 17;
    if (nInfoSize < 40 || nWidth <= 0 || nWidth > kMaxSide || nRawHeight == 0 || nRawHeight > kMaxSide
        || nRawHeight < -kMaxSide || nCompression != 0
        || (nBitCount != 1 && nBitCount != 8 && nBitCount != 24))
        return false;
    const bool bTopDown = nRawHeight < 0;
    const qint64 nHeight = bTopDown ? -static_cast<qint64>(nRawHeight) : nRawHeight;
    const qint64 nStride = BmpStride(nWidth, nBitCount);
    // The sizes must agree with the file before anything is allocated.
    if (nDataOffset < kFileHeader + nInfoSize || nDataOffset + nStride * nHeight > nFileSize)
        return false;

    BmpPage out;
    out.nWidth = nWidth;
    out.nHeight = static_cast<int>(nHeight);
    out.nBitCount = nBitCount;
    out.nXPelsPerMeter = S32(head, 38);
    out.nYPelsPerMeter = S32(head, 42);
    out.nStride = static_cast<int>(nStride);
    if (nBitCount <= 8) {
        const qint64 nPaletteBytes = qMin<qint64>(nDataOffset - kFileHeader - nInfoSize, 4 << nBitCount);
        if (!file.seek(kFileHeader + nInfoSize))
            return false;
        out.palette = file.read(nPaletteBytes);
        if (out.palette.size() != nPaletteBytes)
            return false;
    }
    if (!file.seek(nDataOffset))
        return false;
    QByteArray data = file.read(nStride * nHeight);
    if (data.size() != nStride * nHeight)
        return false;
    if (bTopDown) {
        out.pixels = data;
    } else {
        out.pixels.resize(data.size());
        for (qint64 y = 0; y < nHeight; ++y)
            memcpy(out.pixels.data() + y * nStride, data.constData() + (nHeight - 1 - y) * nStride, nStride);
    }
    image = out;
    return true;
}

bool WriteBMP(const QString &strPath, const BmpPage &image)
{
    const int nPaletteBytes = image.nBitCount <= 8 ? (4 << image.nBitCount) : 0;
    const quint32 nDataOffset = kFileHeader + 40 + nPaletteBytes;
    const qint64 nDataSize = static_cast<qint64>(image.nStride) * image.nHeight;
    unsigned char head[kFileHeader + 40 + 1024] = {};
    head[0] = 'B';
    head[1] = 'M';
    Put32(head, 2, static_cast<quint32>(nDataOffset + nDataSize));
    Put32(head, 10, nDataOffset);
    Put32(head, 14, 40);
    Put32(head, 18, static_cast<quint32>(image.nWidth));
    Put32(head, 22, static_cast<quint32>(image.nHeight));
    Put16(head, 26, 1);
    Put16(head, 28, static_cast<quint16>(image.nBitCount));
    Put32(head, 34, static_cast<quint32>(nDataSize));
    Put32(head, 38, static_cast<quint32>(image.nXPelsPerMeter));
    Put32(head, 42, static_cast<quint32>(image.nYPelsPerMeter));
    Put32(head, 46, image.nBitCount <= 8 ? (1u << image.nBitCount) : 0);
    if (nPaletteBytes)
        memcpy(head + kFileHeader + 40, image.palette.constData(), static_cast<size_t>(qMin(nPaletteBytes, image.palette.size())));

    QSaveFile file(strPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(reinterpret_cast<const char *>(head), nDataOffset) != nDataOffset)
        return false;
    for (int y = image.nHeight - 1; y >= 0; --y) {
        if (file.write(reinterpret_cast<const char *>(image.Row(y)), image.nStride) != image.nStride)
            return false;
    }
    return file.commit();
}
