// Layout and file writing of in-memory BMP pictures.
#include "bmpimage.h"

#include "appglobals.h"
#include "bmpheader.h"

#include <QFile>

#include <cstdio>

// Every row is rounded up to a multiple of 4 bytes; for example 5 pixels at 24 bits is 15 bytes,
// padded to 16, and 10 pixels at 1 bit is 2 bytes, padded to 4.
qint64 BmpImage::Stride(qint64 w, int nBits)
{
    if (nBits == 24)
        return (3 * w + 3) / 4 * 4;
    if (nBits == 8)
        return (w + 3) / 4 * 4;
    return ((w + 7) / 8 + 3) / 4 * 4;
}

bool BmpImage::Create(int w, int h, int nBits)
{
    // Clearing first means a refused size leaves the picture empty rather than holding the
    // previous pixels.
    Clear();
    if (w <= 0 || h <= 0)
        return false;
    m_nWidth = w;
    m_nHeight = h;
    m_nBits = nBits;
    m_nStride = Stride(w, nBits);
    // Every byte is 255, so the picture is white: at 8 and 24 bits directly, and at 1 bit because
    // each set bit selects the white entry 1 of BmpGreyTable.
    m_pixels.assign(static_cast<size_t>(m_nStride * h), 255);
    return true;
}

void BmpImage::Clear()
{
    memset0(m_pixels.data(), 0, m_pixels.size());
    // Swapping with an empty vector releases the storage, which clear() would keep.
    std::vector<unsigned char>().swap(m_pixels);
    m_nWidth = m_nHeight = 0;
    m_nStride = 0;
}

QByteArray BmpImage::FileHeaders(int w, int h, int nBits, int nDpi)
{
    const quint32 nImageSize = static_cast<quint32>(Stride(w, nBits) * h);
    // Converts dots per inch to dots per metre and truncates; for example 300 dpi gives 11811.02,
    // stored as 11811.
    const quint32 nPerMetre = static_cast<quint32>(static_cast<float>(nDpi) * 1000 / 25.4f);
    // The file-size field holds the pixel array size, as the editing code expects.
    return BmpHeaders(w, h, nBits, nImageSize, nPerMetre, nPerMetre, nImageSize, BmpGreyTable(nBits));
}

bool BmpImage::Save(const QString &strPath, int nDpi) const
{
    // An empty picture writes nothing, and no temporary file is made.
    if (m_pixels.empty())
        return false;
    const QByteArray head = FileHeaders(m_nWidth, m_nHeight, m_nBits, nDpi);

    // A temporary beside the page takes the page's name only when complete.
    const QString strPart = strPath + QStringLiteral(".part");
    QFile file(strPart);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const qint64 nPixels = static_cast<qint64>(m_pixels.size());
    // The pixels are written only after the whole header was written; a short write of either part
    // marks the file as failed.
    const bool bWritten = file.write(head) == head.size()
                          && file.write(reinterpret_cast<const char *>(m_pixels.data()), nPixels) == nPixels;
    return CommitPageFile(file, strPath, bWritten);
}

bool CommitPageFile(QFile &file, const QString &strPath, bool bWritten)
{
    // A failed flush also counts as a failed write.
    bWritten = bWritten && file.flush();
    file.close();
    // The rename happens only after a clean close. On any failure the temporary is removed and
    // false is returned.
    if (bWritten && file.error() == QFileDevice::NoError
        && std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(strPath).constData()) == 0)
        return true;
    QFile::remove(file.fileName());
    return false;
}
