/*
 * Parses a byte stream of page headers and raw rows into QImages incrementally. Feed may get the
 * bytes split in any way, and between calls a partial header is kept in m_header and a partial row
 * is tracked by m_nRow and m_nInRow. ReadHeader validates a header and allocates the page;
 * CopyRows fills its scan lines and moves the page to m_done once the last row is in; TakePages
 * hands the finished pages out. Once m_strError is set, every later Feed returns false without
 * reading.
 */
#include "escl_pagestream.h"

#include <cstring>

namespace {
// Longer header lines, wider or taller pages are not kest-scan's.
constexpr int kMaxHeader = 128;
constexpr int kMaxSide = 60000;
// Largest page kept in memory: an A3 page in colour at 1200 dpi.
constexpr qint64 kMaxPageBytes = qint64(1) << 30;
} // namespace

bool EsclPageStream::Feed(const char *pData, qint64 nSize)
{
    while (m_strError.isEmpty() && nSize > 0) {
        if (m_page.isNull()) {
            const char *pEnd = static_cast<const char *>(std::memchr(pData, '\n', static_cast<size_t>(nSize)));
            const qint64 nTake = pEnd ? pEnd - pData + 1 : nSize;
            // At most 129 bytes are kept per piece, so a line with no newline cannot grow the
            // buffer past the limit checked below.
            m_header.append(pData, static_cast<int>(qMin<qint64>(nTake, kMaxHeader + 1)));
            pData += nTake;
            nSize -= nTake;
            if (m_header.size() > kMaxHeader) {
                m_strError = QStringLiteral("page header too long");
                break;
            }
            // Without a newline, the partial header waits for the next Feed.
            if (pEnd && !ReadHeader())
                break;
            continue;
        }
        CopyRows(pData, nSize);
    }
    return m_strError.isEmpty();
}

bool EsclPageStream::ReadHeader()
{
    const QList<QByteArray> words = m_header.trimmed().split(' ');
    m_header.clear();
    int v[6] = {};
    bool bOk = words.size() == 7 && words[0] == "kest-page";
    for (int i = 0; bOk && i < 6; ++i)
        v[i] = words[i + 1].toInt(&bOk);
    const int nWidth = v[0], nHeight = v[1], nDepth = v[2], nChannels = v[3], nBpl = v[4], nDpi = v[5];
    QImage::Format format = QImage::Format_Invalid;
    if (nDepth == 8 && nChannels == 3)
        format = QImage::Format_RGB888;
    else if (nDepth == 8 && nChannels == 1)
        format = QImage::Format_Grayscale8;
    else if (nDepth == 1 && nChannels == 1)
        format = QImage::Format_Mono;
    // The side limits are tested before the line-length product, so that product stays well inside
    // int.
    if (!bOk || format == QImage::Format_Invalid || nWidth <= 0 || nHeight <= 0 || nWidth > kMaxSide ||
        nHeight > kMaxSide || nBpl != (nWidth * nDepth * nChannels + 7) / 8 ||
        qint64(nBpl) * nHeight > kMaxPageBytes || nDpi <= 0 || nDpi > 10000) {
        m_strError = QStringLiteral("bad page header");
        return false;
    }
    m_page = QImage(nWidth, nHeight, format);
    if (m_page.isNull()) {
        m_strError = QStringLiteral("no memory for a %1 x %2 page").arg(nWidth).arg(nHeight);
        return false;
    }
    if (format == QImage::Format_Mono)
        m_page.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});   // 1 is black
    // Example: 300 dpi is 11811 dots per metre.
    const int nDotsPerMeter = qRound(nDpi / 0.0254);
    m_page.setDotsPerMeterX(nDotsPerMeter);
    m_page.setDotsPerMeterY(nDotsPerMeter);
    m_nBytesPerLine = nBpl;
    m_nRow = 0;
    m_nInRow = 0;
    return true;
}

void EsclPageStream::CopyRows(const char *&pData, qint64 &nSize)
{
    while (nSize > 0 && m_nRow < m_page.height()) {
        const int nTake = static_cast<int>(qMin<qint64>(nSize, m_nBytesPerLine - m_nInRow));
        // Rows are copied one at a time because QImage pads each scan line, so the stream's line
        // length can be shorter than the image's.
        std::memcpy(m_page.scanLine(m_nRow) + m_nInRow, pData, static_cast<size_t>(nTake));
        pData += nTake;
        nSize -= nTake;
        m_nInRow += nTake;
        if (m_nInRow == m_nBytesPerLine) {
            ++m_nRow;
            m_nInRow = 0;
        }
    }
    // A finished page is queued and m_page is cleared, so the next bytes are read as a header.
    if (m_nRow == m_page.height()) {
        m_done.append(m_page);
        m_page = QImage();
    }
}

QList<QImage> EsclPageStream::TakePages()
{
    QList<QImage> pages;
    // Swapping leaves m_done empty for the pages still to come.
    pages.swap(m_done);
    return pages;
}
