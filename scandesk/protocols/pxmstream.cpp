/*
 * Splits the PXM byte stream into events: Append buffers what arrived, and each Next call consumes
 * one event's worth of it. While no block is in progress, Next looks for a marker. At the start
 * and after NEWFILE, the opening bytes of the first block are parsed as a page header. Otherwise
 * the block's remaining bytes go out as Data, possibly over several calls. NeedMore leaves the
 * buffer untouched, so the call can be repeated after the next Append.
 */
#include "pxmstream.h"

#include <QRegularExpression>

#include <algorithm>
#include <utility>

#include "logging.h"

namespace {
// Markers count only near the start of the unread text.
constexpr int kMarkerWindow = 10;
// Longest page header and block marker a device may send.
constexpr int kMaxHeader = 1024;
constexpr int kMaxMarker = 40;

} // namespace

PxmStream::Event PxmStream::Next(QByteArray &data)
{
    // m_nBlockRemain counts the announced block bytes still to come. At zero the next bytes must
    // be a marker, and Marker returns Data only after it has consumed a BLOCK= marker and set a
    // new count.
    if (m_nBlockRemain <= 0) {
        const Event event = Marker();
        if (event != Data)
            return event;
    }
    // The page header lies inside the block's bytes, so it is parsed only after the BLOCK= marker
    // and is counted against m_nBlockRemain.
    if (m_bPageStart)
        return PageHeader();
    if (m_buffer.isEmpty())
        return NeedMore;
    // Hands out what is buffered, up to the block's end; e.g. a block of 1000 bytes with 600
    // buffered gives 600 now and the other 400 on later calls.
    const int n = static_cast<int>(std::min<qint64>(m_nBlockRemain, m_buffer.size()));
    data = m_buffer.left(n);
    m_buffer.remove(0, n);
    m_nBlockRemain -= n;
    return Data;
}

PxmStream::Event PxmStream::Marker()
{
    // The earliest marker in the window counts.
    static const std::pair<const char *, Event> kMarkers[] = {
        {"BLOCK=", Data}, {"NEWFILE", NewFile}, {"JOBDONE", JobDone}, {"JOBCANCEL", JobCancel}};
    int nFirst = -1;
    const std::pair<const char *, Event> *pFound = nullptr;
    for (const auto &marker : kMarkers) {
        const int nAt = m_buffer.indexOf(marker.first);
        // A marker counts only if it starts within the first kMarkerWindow bytes; among those, the
        // one that starts earliest wins.
        if (nAt >= 0 && nAt < kMarkerWindow && (nFirst < 0 || nAt < nFirst)) {
            nFirst = nAt;
            pFound = &marker;
        }
    }
    if (!pFound) {
        // With no marker found, more than kMaxMarker buffered bytes can no longer become one, so
        // the stream is in error.
        if (m_buffer.size() > kMaxMarker) {
            OutputString(QStringLiteral("BlockTextType_NULL"));
            return Error;
        }
        return NeedMore;
    }
    if (pFound->second != Data) {
        m_buffer.remove(0, nFirst + static_cast<int>(qstrlen(pFound->first)));
        if (pFound->second == NewFile)
            m_bPageStart = true;
        OutputString(QLatin1String(pFound->first));
        return pFound->second;
    }
    const int nEnd = m_buffer.indexOf("BYTES\n", nFirst);
    if (nEnd < 0)
        return m_buffer.size() - nFirst > kMaxMarker ? Error : NeedMore;
    bool bOk = false;
    // The number sits between "BLOCK=" (6 bytes) and "BYTES\n"; for "BLOCK=4096 BYTES\n" the
    // trimmed text "4096" gives 4096.
    const qint64 n = m_buffer.mid(nFirst + 6, nEnd - nFirst - 6).trimmed().toLongLong(&bOk);
    OutputString(QStringLiteral("BLOCKBYTES = %1").arg(n));
    if (!bOk || n <= 0 || n > kMaxBlock)
        return Error;
    // nEnd + 6 drops everything through the "BYTES\n" terminator, which is also 6 bytes long.
    m_buffer.remove(0, nEnd + 6);
    m_nBlockRemain = n;
    return Data;   // the block's bytes follow
}

PxmStream::Event PxmStream::PageHeader()
{
    const int nEnd = m_buffer.indexOf("\n255\n");
    // The header must end with "\n255\n" inside the current block. Until that terminator arrives,
    // the code waits for up to kMaxHeader bytes or the block's remainder, whichever is smaller.
    if (nEnd < 0 || nEnd + 5 > m_nBlockRemain) {
        const bool bTooLong = m_buffer.size() >= std::min<qint64>(kMaxHeader, m_nBlockRemain);
        if (bTooLong)
            OutputString(QStringLiteral("Error nStartPos == -1 || nEndPos == -1"));
        return bTooLong ? Error : NeedMore;
    }
    const QString strHeader = QString::fromLatin1(m_buffer.left(nEnd));
    static const QRegularExpression dpiX(QStringLiteral("X\\s+(\\d+)"));
    static const QRegularExpression dpiY(QStringLiteral("Y\\s+(\\d+)"));
    // The last two numbers before the terminator are width and height; e.g. a header ending in
    // "2480 3508" gives nWidth 2480 and nHeight 3508. A missing X or Y resolution reads as 0.
    static const QRegularExpression size(QStringLiteral("(\\d+)\\s+(\\d+)\\s*$"));
    const auto mSize = size.match(strHeader);
    if (!mSize.hasMatch())
        return Error;
    nDpiX = dpiX.match(strHeader).captured(1).toInt();
    nDpiY = dpiY.match(strHeader).captured(1).toInt();
    bool bW = false, bH = false;
    nWidth = mSize.captured(1).toInt(&bW);
    nHeight = mSize.captured(2).toInt(&bH);
    if (!bW || !bH)
        return Error;
    OutputString(QStringLiteral("DPI X = %1").arg(nDpiX));
    OutputString(QStringLiteral("DPI Y = %1").arg(nDpiY));
    OutputString(QStringLiteral("ReportWidth = %1").arg(nWidth));
    OutputString(QStringLiteral("ReportHeight = %1").arg(nHeight));
    m_buffer.remove(0, nEnd + 5);
    // The header's bytes, terminator included, belong to the block, so the block's remainder
    // shrinks by the same count.
    m_nBlockRemain -= nEnd + 5;
    m_bPageStart = false;
    return Header;
}
