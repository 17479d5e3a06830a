// Reading, checking and replacing the page BMP files.
#include "pagebmp.h"

#include "logging.h"

#include <QtEndian>

#include <cstdio>

namespace {
// Offsets of the header fields used here.
enum {
    kOffFileSize = 2,
    kOffPixelOffset = 10,
    kOffHeaderSize = 14,
    kOffWidth = 18,
    kOffHeight = 22,
    kOffBits = 28,
    kOffCompression = 30,
    kOffImageSize = 34,
};

quint32 U32(const QByteArray &h, int off) { return qFromLittleEndian<quint32>(h.constData() + off); }
quint16 U16(const QByteArray &h, int off) { return qFromLittleEndian<quint16>(h.constData() + off); }
void PutU32(QByteArray &h, int off, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        h[off + i] = static_cast<char>(v >> (8 * i));
}

int ColorTableSize(int nBits) { return nBits == 1 ? 8 : nBits == 8 ? 1024 : 0; }

bool Refuse(const char *pszWhy)
{
    OutputString(QStringLiteral("bmp header invalid: %1").arg(QLatin1String(pszWhy)));
    return false;
}

// Checks the headers against each other and the file length; fills the
// geometry of the image.
bool CheckHeaders(PageBmp &image, qint64 nFileLength)
{
    const QByteArray &h = image.header;
    if (h.at(0) != 'B' || h.at(1) != 'M')
        return Refuse("type");
    if (U32(h, kOffHeaderSize) != 40)
        return Refuse("information header size");
    const qint32 nWidth = static_cast<qint32>(U32(h, kOffWidth));
    const qint32 nHeight = static_cast<qint32>(U32(h, kOffHeight));
    const int nBits = U16(h, kOffBits);
    if (nWidth <= 0 || nHeight <= 0)
        return Refuse("size");
    if (nBits != 1 && nBits != 8 && nBits != 24)
        return Refuse("depth");
    if (U32(h, kOffCompression) != 0)
        return Refuse("compression");
    if (U32(h, kOffPixelOffset) != static_cast<quint32>(BMP_HEADER_SIZE + ColorTableSize(nBits)))
        return Refuse("pixel offset");
    const qint64 nRowBytes = (static_cast<qint64>(nWidth) * nBits + 7) / 8;
    qint64 nImageSize = U32(h, kOffImageSize);
    qint64 nStride;
    if (nImageSize == 0) {
        nStride = (nRowBytes + 3) / 4 * 4;
        nImageSize = nStride * nHeight;
    } else {
        nStride = nImageSize / nHeight;
        if (nStride * nHeight != nImageSize)
            return Refuse("image size");
    }
    if (nStride < nRowBytes || nStride > INT32_MAX)
        return Refuse("stride");
    image.nWidth = nWidth;
    image.nHeight = nHeight;
    image.nBits = nBits;
    image.nStride = static_cast<int>(nStride);
    if (nFileLength < BMP_HEADER_SIZE + ColorTableSize(nBits) + nImageSize) {
        OutputString(QStringLiteral("nRet != biSizeImage"));
        return false;
    }
    return true;
}

bool ReadHeaders(QFile &src, PageBmp &image)
{
    if (!src.open(QIODevice::ReadOnly)) {
        OutputString(QStringLiteral("srcFile.open false"));
        return false;
    }
    image.header = src.read(BMP_HEADER_SIZE);
    if (image.header.size() < BMP_HEADER_SIZE) {
        OutputString(QStringLiteral("block.isEmpty"));
        return false;
    }
    if (!CheckHeaders(image, src.size()))
        return false;
    const int nTable = ColorTableSize(image.nBits);
    image.colorTable = src.read(nTable);
    if (image.colorTable.size() != nTable) {
        OutputString(QStringLiteral("nRet != biSizeImage"));
        return false;
    }
    return true;
}
} // namespace

bool ReadBmp(const QString &strPath, PageBmp &image)
{
    QFile src(strPath);
    if (!ReadHeaders(src, image))
        return false;
    const qint64 nSize = static_cast<qint64>(image.nStride) * image.nHeight;
    image.pixels = src.read(nSize);
    if (image.pixels.size() != nSize) {
        OutputString(QStringLiteral("nRet != biSizeImage"));
        return false;
    }
    return true;
}

bool ReadBmpSize(const QString &strPath, int *pWidth, int *pHeight)
{
    QFile src(strPath);
    PageBmp image;
    if (!ReadHeaders(src, image))
        return false;
    *pWidth = image.nWidth;
    *pHeight = image.nHeight;
    return true;
}

void SetBmpSize(PageBmp &image, int nWidth, int nHeight)
{
    image.nWidth = nWidth;
    image.nHeight = nHeight;
    image.nStride = BmpStride(nWidth, image.nBits);
    const quint32 nSize = static_cast<quint32>(image.nStride) * static_cast<quint32>(nHeight);
    PutU32(image.header, kOffWidth, static_cast<quint32>(nWidth));
    PutU32(image.header, kOffHeight, static_cast<quint32>(nHeight));
    PutU32(image.header, kOffImageSize, nSize);
    PutU32(image.header, kOffFileSize, nSize);
    image.pixels.fill('\0', static_cast<qsizetype>(nSize));
}

bool BeginBmp(const QString &strPath, const QString &strSuffix, const PageBmp &image, QFile &dst)
{
    dst.setFileName(strPath + strSuffix);
    if (!dst.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        OutputString(QStringLiteral("dstFile.open false"));
        return false;
    }
    if (dst.write(image.header) != image.header.size() ||
        dst.write(image.colorTable) != image.colorTable.size()) {
        AbandonBmp(dst);
        return false;
    }
    return true;
}

bool CommitBmp(QFile &dst, const QString &strPath)
{
    if (!dst.flush() || dst.error() != QFileDevice::NoError) {
        AbandonBmp(dst);
        return false;
    }
    dst.close();
    // rename(2) replaces the page in one step; QFile::rename refuses to.
    if (std::rename(QFile::encodeName(dst.fileName()).constData(), QFile::encodeName(strPath).constData()) != 0) {
        OutputString(QStringLiteral("rename false"));
        dst.remove();
        return false;
    }
    return true;
}

void AbandonBmp(QFile &dst)
{
    dst.close();
    dst.remove();
}

bool ReplaceBmp(const QString &strPath, const QString &strSuffix, const PageBmp &image)
{
    QFile dst;
    if (!BeginBmp(strPath, strSuffix, image, dst))
        return false;
    if (dst.write(image.pixels) != image.pixels.size()) {
        AbandonBmp(dst);
        return false;
    }
    return CommitBmp(dst, strPath);
}
