// Layout and file writing of in-memory BMP pictures.
#include "bmpimage.h"

#include "common.h"

#include <QFile>

#include <cstdio>
#include <cstring>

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
    Clear();
    if (w <= 0 || h <= 0)
        return false;
    m_nWidth = w;
    m_nHeight = h;
    m_nBits = nBits;
    m_nStride = Stride(w, nBits);
    m_pixels.assign(static_cast<size_t>(m_nStride * h), 255);
    return true;
}

void BmpImage::Clear()
{
    memset0(m_pixels.data(), 0, m_pixels.size());
    std::vector<unsigned char>().swap(m_pixels);
    m_nWidth = m_nHeight = 0;
    m_nStride = 0;
}

static void PutLe(unsigned char *p, quint32 v, int nBytes)
{
    for (int i = 0; i < nBytes; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

bool BmpImage::Save(const QString &strPath, int nDpi) const
{
    if (m_pixels.empty())
        return false;
    const int nColours = m_nBits == 8 ? 256 : m_nBits == 1 ? 2 : 0;
    const quint32 nOffset = 54 + 4 * nColours;
    const quint32 nImageSize = static_cast<quint32>(m_nStride * m_nHeight);
    const quint32 nPerMetre = static_cast<quint32>(static_cast<float>(nDpi) * 1000 / 25.4f);

    std::vector<unsigned char> head(nOffset, 0);
    unsigned char *h = head.data();
    h[0] = 'B';
    h[1] = 'M';
    PutLe(h + 2, nImageSize, 4);   // the pixel array size, as the editing code expects
    PutLe(h + 10, nOffset, 4);
    PutLe(h + 14, 40, 4);
    PutLe(h + 18, static_cast<quint32>(m_nWidth), 4);
    PutLe(h + 22, static_cast<quint32>(m_nHeight), 4);
    PutLe(h + 26, 1, 2);
    PutLe(h + 28, static_cast<quint32>(m_nBits), 2);
    PutLe(h + 34, nImageSize, 4);
    PutLe(h + 38, nPerMetre, 4);
    PutLe(h + 42, nPerMetre, 4);
    PutLe(h + 46, static_cast<quint32>(nColours), 4);
    for (int i = 0; i < nColours; ++i) {
        const unsigned char v = static_cast<unsigned char>(m_nBits == 8 ? i : i * 255);
        std::memset(h + 54 + 4 * i, v, 3);
    }

    // A temporary beside the page takes the page's name only when complete.
    const QString strPart = strPath + QStringLiteral(".part");
    QFile file(strPart);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const qint64 nPixels = static_cast<qint64>(m_pixels.size());
    const bool bWritten = file.write(reinterpret_cast<const char *>(h), nOffset) == nOffset
                          && file.write(reinterpret_cast<const char *>(m_pixels.data()), nPixels) == nPixels
                          && file.flush();
    file.close();
    if (bWritten && file.error() == QFileDevice::NoError
        && std::rename(QFile::encodeName(strPart).constData(), QFile::encodeName(strPath).constData()) == 0)
        return true;
    QFile::remove(strPart);
    return false;
}
