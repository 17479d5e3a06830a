// Resizing and replacing the page BMP files.
#include "pagebmp.h"

#include "logging.h"

#include <cstdio>

namespace {
// Writes v little-endian into the four header bytes at off. The header must already be at least
// off + 4 bytes long.
void PutU32(QByteArray &h, int off, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        h[off + i] = static_cast<char>(v >> (8 * i));
}
} // namespace

void SetBmpSize(PageBmp &image, int nWidth, int nHeight)
{
    image.nWidth = nWidth;
    image.nHeight = nHeight;
    // The stride depends on image.nBits, so the depth must be set before calling this.
    image.nStride = BmpStride(nWidth, image.nBits);
    const quint32 nSize = static_cast<quint32>(image.nStride) * static_cast<quint32>(nHeight);
    PutU32(image.header, BMP_WIDTH, static_cast<quint32>(nWidth));
    PutU32(image.header, BMP_HEIGHT, static_cast<quint32>(nHeight));
    PutU32(image.header, BMP_IMAGE_SIZE, nSize);
    PutU32(image.header, BMP_FILE_SIZE, nSize);
    // fill with a size resizes the buffer to nSize bytes and zeroes all of them, stride padding
    // included.
    image.pixels.fill('\0', static_cast<qsizetype>(nSize));
}

bool BeginBmp(const QString &strPath, const QString &strSuffix, const PageBmp &image, QFile &dst)
{
    dst.setFileName(strPath + strSuffix);
    // Truncate overwrites any existing file at the suffixed name.
    if (!dst.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        OutputString(QStringLiteral("dstFile.open false"));
        return false;
    }
    // A short write of either block removes the partial file, so nothing half written is left
    // beside the page.
    if (dst.write(image.header) != image.header.size() ||
        dst.write(image.colorTable) != image.colorTable.size()) {
        AbandonBmp(dst);
        return false;
    }
    return true;
}

bool CommitBmp(QFile &dst, const QString &strPath)
{
    // Buffered bytes are flushed and checked first, since a write error may only show at this
    // point.
    if (!dst.flush() || dst.error() != QFileDevice::NoError) {
        AbandonBmp(dst);
        return false;
    }
    // The file is closed before the rename so that its whole contents appear under the page's
    // name.
    dst.close();
    // rename(2) replaces the page in one step; QFile::rename refuses to.
    if (std::rename(QFile::encodeName(dst.fileName()).constData(), QFile::encodeName(strPath).constData()) != 0) {
        OutputString(QStringLiteral("rename false"));
        // Only the new file is removed, and strPath keeps the old page.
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
    // dst lives only for this call, and every failure path in the helpers closes and removes it.
    QFile dst;
    if (!BeginBmp(strPath, strSuffix, image, dst))
        return false;
    if (dst.write(image.pixels) != image.pixels.size()) {
        AbandonBmp(dst);
        return false;
    }
    return CommitBmp(dst, strPath);
}
