/*
 * Runs one scan on an RGB L-family device over 10-byte little-endian frames: signature, message,
 * 32-bit length and a 16-bit word that is a flags value when sent and a status when received. Run
 * calls StartJob, which sends the attribute query, the status query (retried while busy) and a
 * JSON start request, each answered by a frame plus its text. GetImageData_L_RGB then reads raw
 * transfers, rebuilds frames across transfer boundaries and passes their payloads to PxmPages
 * until an image frame with status kStatusJobEnd arrives. A cancel request is checked between the
 * start steps and before each transfer.
 */
#include "family_l_rgb.h"

#include <QtEndian>

#include <algorithm>

#include "logging.h"
#include "lrgbjob.h"
#include "scanobj.h"
#include "uitext.h"

namespace {
enum : quint16 { kMsgStart = 1, kMsgImage = 2, kMsgAttribute = 3, kMsgStatus = 4, kMsgCancel = 15 };
constexpr quint16 kFlags = 0x0080;
constexpr quint16 kStatusJobEnd = 1;     // an image frame with it ends the job
// Five status tries with 2000 ms between them wait at most 8 s while the device stays busy.
constexpr int kStatusAttempts = 5;
constexpr int kBusyWaitMs = 2000;
// Bytes asked for per transfer; a frame and its payload may span several transfers.
constexpr int kTransferBytes = 65536;
// Pause after an empty transfer before reading again.
constexpr int kEmptyWaitMs = 1000;

struct Frame {
    quint16 nSignature = 0;
    quint16 nMsg = 0;
    quint32 nLength = 0;
    quint16 nStatus = 0;
};

// p must hold kHeaderSize bytes; the status word sits at offset 8.
Frame DecodeFrame(const char *p)
{
    Frame f;
    f.nSignature = qFromLittleEndian<quint16>(p);
    f.nMsg = qFromLittleEndian<quint16>(p + 2);
    f.nLength = qFromLittleEndian<quint32>(p + 4);
    f.nStatus = qFromLittleEndian<quint16>(p + 8);
    return f;
}

// Builds only the header; a caller appends any body, and nLength must equal that body's size.
QByteArray EncodeFrame(quint16 nMsg, quint32 nLength)
{
    QByteArray out(ScanFamilyLRgb::kHeaderSize, '\0');
    qToLittleEndian<quint16>(ScanFamilyLRgb::kSignature, out.data());
    qToLittleEndian<quint16>(nMsg, out.data() + 2);
    qToLittleEndian<quint32>(nLength, out.data() + 4);
    qToLittleEndian<quint16>(kFlags, out.data() + 8);
    return out;
}

// A partial write counts as ScanStatus_Error_Interrupt, so callers need not check the byte count.
int WriteAll(ScanObj &scan, const QByteArray &bytes)
{
    const int nRet = scan.Write(reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size());
    return nRet == bytes.size() ? ScanStatus_OK : ScanStatus_Error_Interrupt;
}
} // namespace

// Substring tests in a fixed order, so the first match wins. With a feeder, an open cover comes
// first, then no paper, then a jam. After that, busy, an open flatbed cover and not ready all give
// ScanStatus_Error_Busy, which QueryStatus retries. A text matching none is OK.
int ScanFamilyLRgb::StatusOfText(const QByteArray &text, bool bFeeder)
{
    const QByteArray lower = text.toLower();
    if (bFeeder) {
        if (lower.contains("\"adfcoveropen\":true"))
            return ScanStatus_Error_AdfCoverOpen;
        if (lower.contains("\"adfpaperloaded\":false"))
            return ScanStatus_Error_FeedNoDoc;
        if (lower.contains("\"jampresent\":true"))
            return ScanStatus_Error_AdfJam;
    }
    if (lower.contains("\"busy\":true"))
        return ScanStatus_Error_Busy;
    if (lower.contains("\"flatbedcoveropen\":true")) {
        OutputString(QStringLiteral("flatbedcoveropen"));
        return ScanStatus_Error_Busy;
    }
    if (lower.contains("\"ready\":false")) {
        OutputString(QStringLiteral("ready = false"));
        return ScanStatus_Error_Busy;
    }
    return ScanStatus_OK;
}

void ScanFamilyLRgb::Run(ScanObj &scan)
{
    scan.bCancel = false;
    scan.bDuplexFiles = false;
    scan.nDataType = 1;
    const int nSource = FindUiText(scan.strSource, {11, 141, 13});
    m_bFeeder = nSource != 11 && nSource != 141;
    m_bTwoSided = nSource == 13;
    scan.ReportStatus(ScanStatus_Start);
    scan.clearRemainData();
    int r = StartJob(scan);
    // The status query after a cancel is only logged; r keeps the cancel.
    if (r == ScanStatus_OK) {
        r = GetImageData_L_RGB(scan);
        if (r == ScanStatus_Error_Cancel && SendMsg_L_RGB(scan, kMsgStatus) == ScanStatus_OK)
            GetRespond_L_RGB(scan, kMsgStatus);   // the device's state after the cancel, for the log
    }
    scan.ReportStatus(r);
    scan.CloseScanHandle();
}

// The stopped check sends the cancel and clears bCancel. The job ends with ScanStatus_Error_Cancel
// when the send worked, or with the send's failure. It runs before each start step but not after
// the start request; after that, GetImageData_L_RGB handles a stop.
int ScanFamilyLRgb::StartJob(ScanObj &scan)
{
    // A stop before the scan starts ends the job once the device knows.
    auto stopped = [&scan, this](int &r) {
        if (!scan.bCancel)
            return false;
        r = SendMsg_L_RGB(scan, kMsgCancel);
        scan.bCancel = false;
        if (r == ScanStatus_OK)
            r = ScanStatus_Error_Cancel;
        return true;
    };
    int r = ScanStatus_OK;
    if (stopped(r))
        return r;
    r = SendMsg_L_RGB(scan, kMsgAttribute);
    if (r == ScanStatus_OK)
        r = GetRespond_L_RGB(scan, kMsgAttribute);
    if (r != ScanStatus_OK || stopped(r))
        return r;
    r = QueryStatus(scan);
    if (r != ScanStatus_OK || stopped(r))
        return r;
    r = SendStartScan_L_RGB(scan);
    return r == ScanStatus_OK ? GetRespond_L_RGB(scan, kMsgStart) : r;
}

// Only a busy answer retries. Success, any other status or a transport failure returns at once,
// and no wait follows the last try.
int ScanFamilyLRgb::QueryStatus(ScanObj &scan)
{
    for (int nLeft = kStatusAttempts; nLeft >= 1; --nLeft) {
        OutputString(QStringLiteral("lock remain times = %1").arg(nLeft));
        int r = SendMsg_L_RGB(scan, kMsgStatus);
        if (r == ScanStatus_OK)
            r = GetRespond_L_RGB(scan, kMsgStatus);
        if (r != ScanStatus_Error_Busy)
            return r;
        if (nLeft > 1)
            scan.Sleep(kBusyWaitMs);
    }
    return ScanStatus_Error_Busy;
}

int ScanFamilyLRgb::SendMsg_L_RGB(ScanObj &scan, quint16 nMsg)
{
    const int r = WriteAll(scan, EncodeFrame(nMsg, 0));
    OutputString(QStringLiteral("SendMsg_L_RGB: nMsg = %1, nRet = %2").arg(scan.GetMsgName(nMsg)).arg(r));
    return r;
}

int ScanFamilyLRgb::SendStartScan_L_RGB(ScanObj &scan)
{
    const QByteArray json = LStartJson(scan, nullptr);
    LRgbPageGeometry(scan, m_bFeeder);
    OutputString(QStringLiteral("///////////////////////"));
    OutputString(QString::fromUtf8(json));
    OutputString(QStringLiteral("///////////////////////"));
    // The frame's length field is the JSON size, and the header and JSON go out in one write.
    const int r = WriteAll(scan, EncodeFrame(kMsgStart, static_cast<quint32>(json.size())) + json);
    OutputString(QStringLiteral("SendStartScan_L_RGB: nDataLength = %1, nRet = %2").arg(json.size()).arg(r));
    return r;
}

// An answer to another message is only logged, not refused. The announced length is checked
// against kMaxText before the text is read, so a bad header cannot ask for a huge read.
int ScanFamilyLRgb::GetRespond_L_RGB(ScanObj &scan, int nMsg)
{
    QByteArray header;
    int r = scan.Read(header, kHeaderSize);
    if (r != ScanStatus_OK) {
        OutputString(QStringLiteral("Read Error: ScanStatus_Error_Interrupt"));
        return r;
    }
    const Frame f = DecodeFrame(header.constData());
    if (f.nMsg != nMsg)
        OutputString(QStringLiteral("GetRespond: nMsg = %1, recvMsg = %2, recvMsg != nMsg \r\n").arg(nMsg).arg(f.nMsg));
    if (f.nLength > kMaxText) {
        OutputString(QStringLiteral("answer text of %1 bytes refused").arg(f.nLength));
        return ScanStatus_Error_Interrupt;
    }
    QByteArray text;
    r = scan.Read(text, static_cast<int>(f.nLength));
    if (r != ScanStatus_OK) {
        OutputString(QStringLiteral("Read nDataLen Error: ScanStatus_Error_Interrupt"));
        return r;
    }
    OutputString(QString::fromUtf8(text));
    return nMsg == kMsgStatus ? StatusOfText(text, m_bFeeder) : ScanStatus_OK;
}

// Keeps parsing state across transfers: header gathers a frame header split between them, and
// nPayloadLeft counts payload bytes still due. Once Pump reports the end, later payloads are
// consumed but not appended, so the loop still reaches the end frame.
int ScanFamilyLRgb::GetImageData_L_RGB(ScanObj &scan)
{
    PxmPages pages(scan, m_bTwoSided);
    int r = pages.Begin();
    if (r != ScanStatus_OK)
        return r;
    scan.scanInfo.bRotate180 = false;
    bool bCancelSent = false;
    bool bStreamDone = false;    // "JOBDONE" came; the end frame follows
    int nStreamResult = ScanStatus_OK;
    QByteArray header;           // a frame header split between transfers
    qint64 nPayloadLeft = 0;
    QByteArray transfer;
    for (;;) {
        // The flag is cleared only when the cancel went out, so a failed send is tried again on
        // the next pass.
        if (scan.bCancel && SendMsg_L_RGB(scan, kMsgCancel) == ScanStatus_OK) {
            scan.bCancel = false;
            bCancelSent = true;
        }
        int nActual = 0;
        r = scan.Read_Once(transfer, kTransferBytes, nActual);
        if (r != ScanStatus_OK) {
            OutputString(QStringLiteral("Read Error: ScanStatus_Error_Interrupt"));
            return r;
        }
        if (nActual <= 0) {
            scan.Sleep(kEmptyWaitMs);
            continue;
        }
        const char *p = transfer.constData();
        // Guards against a reported count larger than the buffer.
        int n = std::min(nActual, static_cast<int>(transfer.size()));
        while (n > 0) {
            if (nPayloadLeft > 0) {
                const int nTake = static_cast<int>(std::min<qint64>(nPayloadLeft, n));
                if (!bStreamDone)
                    pages.Append(QByteArray(p, nTake));
                p += nTake;
                n -= nTake;
                nPayloadLeft -= nTake;
                continue;
            }
            // A 16-byte transfer at a frame boundary gives 10 header bytes and, for a length of
            // 100, 6 payload bytes, leaving 94 for the next transfer. A header cut short breaks
            // out to wait for its rest.
            const int nTake = std::min(kHeaderSize - static_cast<int>(header.size()), n);
            header.append(p, nTake);
            p += nTake;
            n -= nTake;
            if (header.size() < kHeaderSize)
                break;
            const Frame f = DecodeFrame(header.constData());
            header.clear();
            OutputString(QStringLiteral("Signature = %1, recvMsg = %2, nDataLen = %3, status = %4")
                             .arg(f.nSignature, 0, 16)
                             .arg(f.nMsg)
                             .arg(f.nLength)
                             .arg(f.nStatus));
            // A wrong signature or a block larger than PxmStream::kMaxBlock means the stream is
            // out of step, and the job fails.
            if (f.nSignature != kSignature || f.nLength > PxmStream::kMaxBlock) {
                OutputString(QStringLiteral("no frame of this device"));
                return ScanStatus_Error_Interrupt;
            }
            // The end frame's payload is not read. The result is the stored one when the pages
            // already ended; otherwise EndOfStream decides.
            if (f.nMsg == kMsgImage && f.nStatus == kStatusJobEnd) {
                OutputString(QStringLiteral("nRemainBlockDataBytes = %1, nBlockBytes = %2").arg(nPayloadLeft).arg(n));
                return bStreamDone ? nStreamResult : EndOfStream(scan, pages, bCancelSent);
            }
            nPayloadLeft = f.nLength;
        }
        if (bStreamDone)
            continue;
        bool bEnd = false;
        // Pump runs once per transfer. An end with success is remembered and reading goes on to
        // the end frame; any failure returns at once.
        r = pages.Pump(bEnd);
        if (bEnd && r == ScanStatus_OK) {
            bStreamDone = true;
            nStreamResult = r;
        } else if (r != ScanStatus_OK) {
            return r;
        }
    }
}

// A last Pump may still complete the pages. Otherwise a sent cancel gives ScanStatus_Error_Cancel,
// the open page is closed, and a job with nJobPages still 0 fails with ScanStatus_Error_Interrupt.
int ScanFamilyLRgb::EndOfStream(ScanObj &scan, PxmPages &pages, bool bCancelSent)
{
    bool bEnd = false;
    int r = pages.Pump(bEnd);
    if (bEnd || r != ScanStatus_OK)
        return r;
    // The frames ended without "JOBDONE": the page in progress counts
    // when data arrived and nobody stopped the job.
    if (bCancelSent)
        return ScanStatus_Error_Cancel;
    r = pages.ClosePage();
    if (r == ScanStatus_OK && scan.nJobPages == 0)
        r = ScanStatus_Error_Interrupt;   // a job without a page
    return r;
}
