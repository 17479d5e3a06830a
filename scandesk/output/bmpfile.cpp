// BMP page files: header checks, rows turned to top-first order and back.
#include "bmpfile.h"

#include "logging.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <cstring>

namespace {

// Little-endian reads at a byte offset; callers keep the offset inside the header block that
// ReadHeaders checked was read whole.
quint32 U32(const QByteArray &b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); }
qint32 S32(const QByteArray &b, int at) { return qFromLittleEndian<qint32>(b.constData() + at); }
quint16 U16(const QByteArray &b, int at) { return qFromLittleEndian<quint16>(b.constData() + at); }

// Logs why a header was rejected and returns false, so callers can return its result directly.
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
    if (U32(h, BMP_INFO_SIZE) != 40)
        return Refuse("information header size");
    const qint32 nWidth = S32(h, BMP_WIDTH);
    const qint32 nHeight = S32(h, BMP_HEIGHT);
    const int nBits = U16(h, BMP_BIT_COUNT);
    if (nWidth <= 0 || nHeight <= 0)
        return Refuse("size");
    if (nBits != 1 && nBits != 8 && nBits != 24)
        return Refuse("depth");
    if (U32(h, BMP_COMPRESSION) != 0)
        return Refuse("compression");
    if (U32(h, BMP_PIXEL_OFFSET) != static_cast<quint32>(BMP_HEADER_SIZE + BmpColourTableBytes(nBits)))
        return Refuse("pixel offset");
    // Bytes one row really needs: width 10 at 1 bit gives (10 + 7) / 8 = 2, and width 10 at 24
    // bits gives 30.
    const qint64 nRowBytes = (static_cast<qint64>(nWidth) * nBits + 7) / 8;
    qint64 nImageSize = U32(h, BMP_IMAGE_SIZE);
    qint64 nStride;
    // A stored image size of 0 means the row padded to 4 bytes, e.g. 30 becomes 32, and a size of
    // stride x height.
    if (nImageSize == 0) {
        nStride = (nRowBytes + 3) / 4 * 4;
        nImageSize = nStride * nHeight;
    } else {
        // Otherwise the stride comes from the stated size, which must split into equal rows, each
        // holding a whole row.
        nStride = nImageSize / nHeight;
        if (nStride * nHeight != nImageSize)
            return Refuse("image size");
    }
    if (nStride < nRowBytes || nStride > INT32_MAX)
        return Refuse("stride");
    // Geometry is filled before the length check, so a false return can still leave it set in
    // image.
    image.nWidth = nWidth;
    image.nHeight = nHeight;
    image.nBits = nBits;
    image.nStride = static_cast<int>(nStride);
    // The file must hold the headers, the colour table and every row; a short file is refused
    // before any pixel is read.
    if (nFileLength < BMP_HEADER_SIZE + BmpColourTableBytes(nBits) + nImageSize) {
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
    // CheckHeaders reads fields inside this block, so a shorter read stops here.
    image.header = src.read(BMP_HEADER_SIZE);
    if (image.header.size() < BMP_HEADER_SIZE) {
        OutputString(QStringLiteral("block.isEmpty"));
        return false;
    }
    if (!CheckHeaders(image, src.size()))
        return false;
    const int nTable = BmpColourTableBytes(image.nBits);
    image.colorTable = src.read(nTable);
    if (image.colorTable.size() != nTable) {
        OutputString(QStringLiteral("nRet != biSizeImage"));
        return false;
    }
    return true;
}

} // namespace

// Rows are padded to 32 bits: width 10 at 1 bit gives (10 + 31) / 32 x 4 = 4 bytes, and width 3 at
// 24 bits gives 103 / 32 x 4 = 12. The 64-bit product keeps wide images from overflowing int.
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
    if (nBitCount == 8)
        bmp.palette = BmpGreyTable(8);
    return bmp;
}

// The +1 makes up for truncation in the round trip: 300 dpi gives 11811 pels per metre, which maps
// back to 299.99 + 1 and truncates to 300.
int BmpDensityDpi(int nPelsPerMeter)
{
    return static_cast<int>(nPelsPerMeter * 25.4 / 1000 + 1);
}

int DpiToPelsPerMeter(int nDpi)
{
    return static_cast<int>(nDpi * 1000 / 25.4);
}

bool ReadBmp(const QString &strPath, PageBmp &image)
{
    QFile src(strPath);
    if (!ReadHeaders(src, image))
        return false;
    // Pixels are read as stored, bottom row first; PageBmp::TopRow indexes them from the top.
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

// Writes the current length as a little-endian 32-bit value at offset 2, the BMP file-size field.
// Non-BMPs and files over 4 GiB are left as they are and still return true.
bool SetBmpFileSize(const QString &strPath)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    if (file.read(2) != QByteArrayLiteral("BM") || file.size() > 0xFFFFFFFFLL)
        return true;
    uchar size[4];
    qToLittleEndian(static_cast<quint32>(file.size()), size);
    return file.seek(2) && file.write(reinterpret_cast<const char *>(size), 4) == 4 && file.flush();
}

bool ReadBMP(const QString &strPath, BmpPage &image)
{
    PageBmp file;
    if (!ReadBmp(strPath, file))
        return false;
    BmpPage out;
    out.nWidth = file.nWidth;
    out.nHeight = file.nHeight;
    out.nBitCount = file.nBits;
    out.nXPelsPerMeter = S32(file.header, BMP_X_PELS);
    out.nYPelsPerMeter = S32(file.header, BMP_Y_PELS);
    out.palette = file.colorTable;
    out.nStride = file.nStride;
    out.pixels.resize(file.pixels.size());
    // Row y of the result is TopRow(y) of the file, which turns the order top first; the stride
    // and padding stay as stored.
    for (int y = 0; y < out.nHeight; ++y)
        memcpy(out.Row(y), file.TopRow(y), static_cast<size_t>(out.nStride));
    // image is assigned only after a full read, so a failure leaves it untouched.
    image = out;
    return true;
}

bool WriteBMP(const QString &strPath, const BmpPage &image)
{
    const qint64 nDataSize = static_cast<qint64>(image.nStride) * image.nHeight;
    // The data size is stride x height; the file size adds the headers and the colour table for
    // that depth.
    const QByteArray head = BmpHeaders(image.nWidth, image.nHeight, image.nBitCount, static_cast<quint32>(nDataSize),
                                       static_cast<quint32>(image.nXPelsPerMeter), static_cast<quint32>(image.nYPelsPerMeter),
                                       static_cast<quint32>(BMP_HEADER_SIZE + BmpColourTableBytes(image.nBitCount) + nDataSize), image.palette);

    // QSaveFile replaces the target only on commit, so an early return leaves any existing file as
    // it was.
    QSaveFile file(strPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(head) != head.size())
        return false;
    // Rows go out bottom row first, reversing BmpPage's top-first order.
    for (int y = image.nHeight - 1; y >= 0; --y) {
        if (file.write(reinterpret_cast<const char *>(image.Row(y)), image.nStride) != image.nStride)
            return false;
    }
    return file.commit();
}
