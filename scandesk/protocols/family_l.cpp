/*
 * Drives one scan on an L-family device as a state machine over 8-byte little-endian messages. Run
 * resets the job, builds the settings record with JobSettings, then calls Step until Release or
 * ErrorExit sets m_bDone. Each Step sends the message of m_nState (nothing in the image phase),
 * reads an answer whose size AnswerSize fixes, and moves m_nState through lock, status query,
 * settings, start and image data. In the image phase ImageEvent dispatches on the event word:
 * StartPage opens a data file, GetImageData_L fills it and EndPage hands it on. A requested cancel
 * is sent at the top of each loop, before the step.
 */
#include "family_l.h"

#include <QtEndian>

#include <algorithm>

#include "appglobals.h"
#include "logging.h"
#include "scanobj.h"
#include "uitext.h"

namespace {
// Flags word written at offset 6 of every header this file sends.
constexpr quint16 kFlags = 0x0080;
constexpr int kHeaderSize = 8;
// Resolutions above this are sent as kMaxDpi; JobSettings lowers both the dpi and the resolution
// text.
constexpr int kMaxDpi = 400;

// Device statuses of the answers.
constexpr quint16 kStatusNoPaper = 0x0180;
constexpr quint16 kStatusCoverOpen = 0x0480;
constexpr quint16 kStatusBusy = 0x0088;
constexpr quint16 kStatusReleased = 0x0080;
constexpr quint16 kStatusReleaseBusy = 0x0082;

// Widths (sent and of the image) and length of an area, in 1/1200 inch.
struct TGeometry_L {
    // nSent goes into the settings record, nImage sizes the image and nLength is the page length;
    // dividing by 1200 and multiplying by the dpi gives pixels.
    int nSent, nImage, nLength;
};

// Maps the area text to its geometry. FindUiText picks among the nine area ids. Ids 25, 27 and 28
// depend on bA3 and are answered in the switch. The others are looked up in kAreas by comparing
// the text, and a text that matches nothing gets the fallback geometry at the end.
TGeometry_L AreaGeometry(const ScanObj &scan)
{
    static const struct {
        int nText;
        TGeometry_L geometry;
    } kAreas[] = {
        {22, {9921, 9921, 14032}},  {23, {6992, 6992, 9921}},   {29, {4960, 4960, 6992}},
        {129, {14032, 14032, 19842}}, {24, {8600, 8600, 12140}}, {26, {10200, 10208, 13200}},
    };
    // For ids 27 and 28 only the sent width changes with bA3; the image width stays 10204.
    const int nSentLetterWidth = scan.bA3 ? 10204 : 10200;
    switch (FindUiText(scan.strArea, {22, 23, 29, 129, 24, 25, 26, 27, 28})) {
    case 25:
        return scan.bA3 ? TGeometry_L{14032, 14032, 19842} : TGeometry_L{10200, 10204, 14032};
    case 27:
        return {nSentLetterWidth, 10204, 16820};
    case 28:
        return {nSentLetterWidth, 10204, 15592};
    default:
        break;
    }
    // Reached for every other id, including when FindUiText matched none; the text itself is
    // compared with each table entry.
    for (const auto &area : kAreas) {
        if (scan.strArea == GetString(area.nText))
            return area.geometry;
    }
    return {10200, 10204, 14032};
}

// Writes v little-endian at byte nAt, so out must already hold nAt plus 2 bytes (4 for Put32), as
// the zero-filled buffers in this file do.
void Put16(QByteArray &out, int nAt, quint16 v)
{
    qToLittleEndian(v, out.data() + nAt);
}

void Put32(QByteArray &out, int nAt, quint32 v)
{
    qToLittleEndian(v, out.data() + nAt);
}
} // namespace

// Starts from kSize zero bytes, so every offset not written here (12 to 19, 26 to 31 and 34) goes
// out as zero. Fields are placed by fixed offsets, not by the struct's layout.
QByteArray ScanJobSettings_L::Encode() const
{
    QByteArray out(kSize, '\0');
    out[0] = static_cast<char>(colorMode);
    Put16(out, 1, Reserver1);
    out[3] = static_cast<char>(contentType);
    Put32(out, 4, width);
    Put32(out, 8, height);
    Put16(out, 20, xResolution);
    Put16(out, 22, yResolution);
    out[24] = static_cast<char>(source);
    out[25] = static_cast<char>(duplex);
    // Constant bytes the device expects.
    out[32] = '\x80';
    out[33] = '\x01';
    out[35] = '\x01';
    return out;
}

// Derives the record from the UI texts of scan and fills scanInfo with the pixel sizes that later
// steps check data against. Sizes use the capped dpi, while scanInfo.nDpi keeps the requested one.
ScanJobSettings_L ScanFamilyL::JobSettings(ScanObj &scan)
{
    ScanJobSettings_L s;
    const bool bTrueColour = scan.strColor == GetString(14);
    s.colorMode = bTrueColour ? 3 : 2;
    s.contentType = 3;
    TScanInfo &info = scan.scanInfo;
    int nDpi = GetResolution(scan.strResolution);
    info.nDpi = nDpi;
    // Capping also rewrites strResolution to text 128, so GetImageData_L, which takes its dpi from
    // that text, works from text 128 rather than the requested one.
    if (nDpi > kMaxDpi) {
        nDpi = kMaxDpi;
        scan.strResolution = GetString(128);
    }
    const TGeometry_L g = AreaGeometry(scan);
    // Converts 1/1200 inch to pixels at the capped dpi in 64 bits, truncating: at 300 dpi a sent
    // width of 10200 gives 300 * 10200 / 1200 = 2550 pixels.
    const auto pixels = [nDpi](int n) { return static_cast<int>(qint64(nDpi) * n / 1200); };
    // Landscape swaps the sent axes: the record's width is the page length and its height the sent
    // width, and the report width equals the image width instead of the sent width.
    if (scan.bLandscape) {
        s.width = static_cast<quint32>(pixels(g.nLength));
        s.height = static_cast<quint32>(pixels(g.nSent));
        info.nImageWidth = info.nReportWidth = pixels(g.nLength);
        info.nImageHeight = pixels(g.nImage);
    } else {
        s.width = static_cast<quint32>(pixels(g.nSent));
        s.height = static_cast<quint32>(pixels(g.nLength));
        info.nImageWidth = pixels(g.nImage);
        info.nImageHeight = pixels(g.nLength);
        info.nReportWidth = pixels(g.nSent);
    }
    info.nReportHeight = 0;
    s.xResolution = s.yResolution = static_cast<quint16>(nDpi);
    // Source ids map to the record as 11 to 1, 12 and 13 to 3, and any other (141 or no match) to
    // 0; only 13 sets duplex 2.
    const int nSource = FindUiText(scan.strSource, {141, 11, 12, 13});
    s.source = nSource == 11 ? 1 : (nSource == 12 || nSource == 13) ? 3 : 0;
    s.duplex = nSource == 13 ? 2 : 0;

    scan.CopyJobTexts();
    info.nBytesPerPixel = bTrueColour ? 3 : 1;
    // The nSharp lengths are millimetres turned into pixels (dpi / 25.4 per millimetre),
    // truncated: 1.5 mm at 300 dpi is 17 pixels. The top takes 2 mm for source 11 and 2.5 mm
    // otherwise.
    info.nSharpLeftLen = info.nSharpRightLen = info.nSharpBottomLen = static_cast<int>(1.5 * nDpi / 25.4);
    info.nSharpTopLen = static_cast<int>((nSource == 11 ? 2 : 2.5) * nDpi / 25.4);
    return s;
}

// Answers are read with a fixed size per message: the 8-byte header plus any body. The image
// answer's 10 bytes are the header and its event word.
int ScanFamilyL::AnswerSize(quint16 nMsg)
{
    switch (nMsg) {
    case Msg_GetAttribute_L: return 162;
    case Msg_StartScanJob_L: return 9;
    case Msg_ScanImageData_L: return 10;
    case Msg_GetPaperSize_L: return 51;
    default: return kHeaderSize;
    }
}

void ScanFamilyL::Run(ScanObj &scan)
{
    scan.bCancel = false;
    scan.bDuplexFiles = false;
    scan.strLog.clear();
    scan.nDataType = 1;
    const int nSource = FindUiText(scan.strSource, {11, 141, 13});
    // True for any source other than ids 11 and 141, including an unmatched text; it chooses which
    // status Step treats as fatal after the status query.
    m_bFeeder = nSource != 11 && nSource != 141;
    m_bTwoSided = nSource == 13;
    m_bCancelSent = false;
    m_bDone = false;
    scan.ReportStatus(ScanStatus_Start);
    scan.clearRemainData();
    m_settings = JobSettings(scan);

    m_nState = Msg_LockScanResource_L;
    while (!m_bDone) {
        int r = ScanStatus_OK;
        if (scan.bCancel) {
            // A failed cancel send ends the job through ErrorExit with its code; a successful one
            // clears bCancel so it goes out once. In the image phase the state stays, and the
            // device's cancelled or head-returned event later leads to release.
            r = SendMsg_L(scan, Msg_CancelScanJob_L, 0);
            if (r == ScanStatus_OK) {
                scan.bCancel = false;
                m_bCancelSent = true;
                // Before the scan starts there is nothing to wait for.
                if (m_nState != Msg_ScanImageData_L)
                    m_nState = Msg_ReleaseScanResource_L;
            }
        }
        if (r == ScanStatus_OK)
            r = Step(scan);
        if (r != ScanStatus_OK) {
            ErrorExit(scan, r);
            return;
        }
    }
}

// One request and answer per call. The image phase sends nothing and only reads the next image
// answer; the release state runs Release directly.
int ScanFamilyL::Step(ScanObj &scan)
{
    ScanHeader_L header;
    quint16 nEvent = Event_None_L;
    // The release state is not a device message: its request and the answer checked are those of
    // the lock message.
    const quint16 nMsg = m_nState == Msg_ReleaseScanResource_L ? quint16(Msg_LockScanResource_L) : m_nState;
    int r = ScanStatus_OK;
    switch (m_nState) {
    case Msg_LockScanResource_L:
    case Msg_QueryStatus_L:
        r = SendMsg_L(scan, nMsg, 0);
        break;
    case Msg_SetScanJobSettings_L:
    case Msg_StartScanJob_L:
        r = SendJobSetting_L(scan, nMsg, m_settings);
        break;
    case Msg_ReleaseScanResource_L:
        Release(scan);
        return ScanStatus_OK;
    default:
        break;
    }
    if (r == ScanStatus_OK)
        r = GetRespond_L(scan, nMsg, header, nEvent);
    if (r != ScanStatus_OK)
        return r;
    switch (m_nState) {
    case Msg_LockScanResource_L:
        m_nState = Msg_QueryStatus_L;
        return ScanStatus_OK;
    case Msg_QueryStatus_L:
        // Status words are compared whole. A feeder without paper, or an open cover without a
        // feeder, ends the job; any other status goes on to the settings.
        if (m_bFeeder && header.Status == kStatusNoPaper)
            return ScanStatus_Error_FeedNoDoc;
        if (!m_bFeeder && header.Status == kStatusCoverOpen)
            return ScanStatus_Error_AdfCoverOpen;
        m_nState = Msg_SetScanJobSettings_L;
        return ScanStatus_OK;
    case Msg_SetScanJobSettings_L:
        // Only the busy status stops at the settings step; the lock and start answers' statuses
        // are not checked.
        if (header.Status == kStatusBusy)
            return ScanStatus_Error_Busy;
        m_nState = Msg_StartScanJob_L;
        return ScanStatus_OK;
    case Msg_StartScanJob_L:
        m_nState = Msg_ScanImageData_L;
        return ScanStatus_OK;
    default:
        return ImageEvent(scan, header, nEvent);
    }
}

// Acts on the event word of an image answer. An answer with Length 0 carries Event_None and only
// logs. Jam returns an error, which Run turns into ErrorExit. Cancelled and head-returned move to
// the release state, so the next Step calls Release.
int ScanFamilyL::ImageEvent(ScanObj &scan, const ScanHeader_L &header, quint16 nEvent)
{
    int r = ScanStatus_OK;
    switch (nEvent) {
    case Event_Data_L:
        // Length counts the 2-byte event word before the rows, so a data message of Length 7652
        // carries 7650 bytes; less than 2 cannot hold the event.
        if (header.Length < 2) {
            OutputString(QStringLiteral("image data without its event: length %1").arg(header.Length));
            return ScanStatus_Error_Interrupt;
        }
        r = GetImageData_L(scan, header.Length - 2);
        scan.strLog = QLatin1String(r == ScanStatus_OK ? "GetImageData OK" : "GetImageData ERROR");
        break;
    case Event_StartPage_L:
    case Event_StartTwoSidedPage_L:
        r = StartPage(scan, nEvent == Event_StartTwoSidedPage_L);
        scan.strLog = QStringLiteral("scan start");
        break;
    case Event_EndPage_L:
        r = EndPage(scan);
        scan.strLog = QStringLiteral("scan finish");
        break;
    case Event_Calibrating_L:
        scan.strLog = QStringLiteral("scanner adjust");
        break;
    case Event_Jam_L:
        scan.strLog = QStringLiteral("ADF jam");
        r = ScanStatus_Error_AdfJam;
        break;
    case Event_HeadReturned_L:
        scan.strLog = QStringLiteral("CIS return");
        m_nState = Msg_ReleaseScanResource_L;
        break;
    case Event_Cancelled_L:
        scan.strLog = QStringLiteral("scan cancle");
        m_nState = Msg_ReleaseScanResource_L;
        break;
    default:
        break;
    }
    OutputString(scan.strLog);
    return r;
}

// Refuses a second start while a page file is open. It resets the per-page counters so progress
// and the byte checks begin at zero for each page.
int ScanFamilyL::StartPage(ScanObj &scan, bool bBackSide)
{
    if (scan.m_CurSaveFile.isOpen()) {
        OutputString(QStringLiteral("a page starts before the last one ended"));
        return ScanStatus_Error_Interrupt;
    }
    const int r = scan.CreateDataFile();
    if (r != ScanStatus_OK)
        return r;
    TScanInfo &info = scan.scanInfo;
    // The back of a sheet arrives upside down, unless the A3 model turns
    // portrait pages itself.
    info.bRotate180 = bBackSide && m_bTwoSided && (scan.bLandscape || !scan.bA3);
    info.nReportHeight = info.nImageHeight;   // the progress counts towards the whole page
    scan.m_nDataSize = 0;
    m_nSurplus = 0;
    scan.nLastPercent = -1;
    scan.ReportStatus(ScanStatus_Progress, 0);
    return ScanStatus_OK;
}

// Counts whole rows in the saved bytes. With nReportWidth 2550 and 3 bytes per pixel a row is 7650
// bytes, so 7650000 bytes give 1000 rows and any remainder is left out. A page without a full row
// is discarded rather than handed on. nReportHeight is set before the file is closed and handed
// on.
int ScanFamilyL::EndPage(ScanObj &scan)
{
    if (!scan.m_CurSaveFile.isOpen()) {
        OutputString(QStringLiteral("a page ends that never started"));
        return ScanStatus_Error_Interrupt;
    }
    TScanInfo &info = scan.scanInfo;
    const qint64 nRowBytes = qint64(info.nReportWidth) * info.nBytesPerPixel;
    info.nReportHeight = nRowBytes > 0 ? static_cast<int>(scan.m_nDataSize / nRowBytes) : 0;
    if (info.nReportHeight == 0) {
        scan.DiscardDataFiles();   // nothing to show
        return ScanStatus_OK;
    }
    scan.CloseDataFile();
    scan.DataHandle();
    return ScanStatus_OK;
}

// Reads exactly n bytes so the next answer starts where expected, but saves only what fits in
// nPageBytes; the rest adds to m_nSurplus.
int ScanFamilyL::GetImageData_L(ScanObj &scan, int n)
{
    const TScanInfo &info = scan.scanInfo;
    if (!scan.m_CurSaveFile.isOpen()) {
        OutputString(QStringLiteral("image data outside a page"));
        return ScanStatus_Error_Interrupt;
    }
    // A device may scan a few rows past the page (up to half an inch), which
    // are dropped; far more is not a page of this job.
    const qint64 nRowBytes = qint64(info.nReportWidth) * info.nBytesPerPixel;
    const qint64 nPageBytes = nRowBytes * info.nImageHeight;
    // Slack is half an inch of rows at the resolution text's dpi, at least 8 rows: at 300 dpi that
    // is 150 rows, or 1147500 bytes with 7650-byte rows.
    const qint64 nSlack = nRowBytes * std::max(8, GetResolution(scan.strResolution) / 2);
    // Surplus counts too, so rows dropped earlier still weigh against the slack.
    if (scan.m_nDataSize + m_nSurplus + qint64(n) > nPageBytes + nSlack) {
        OutputString(QStringLiteral("image data beyond the page: %1 + %2 of %3").arg(scan.m_nDataSize).arg(n).arg(nPageBytes));
        return ScanStatus_Error_Interrupt;
    }
    QByteArray block;
    int r = scan.Read(block, n);
    if (r != ScanStatus_OK)
        return r;
    OutputString(QStringLiteral("nDataLen = %1, block.size = %2 \r\n").arg(n).arg(block.size()));
    // Keeps what remains of the page, between 0 and n: with 500 bytes left and n of 800, 500 are
    // saved and 300 are added to m_nSurplus.
    const int nKept = static_cast<int>(std::clamp<qint64>(nPageBytes - scan.m_nDataSize, 0, n));
    if (nKept < n) {
        m_nSurplus += n - nKept;
        OutputString(QStringLiteral("%1 bytes past the page dropped").arg(n - nKept));
    }
    return nKept > 0 ? scan.SaveDatatoFile(reinterpret_cast<const unsigned char *>(block.constData()), nKept)
                     : ScanStatus_OK;
}

// Writes only the 8-byte header; nDataLength fills its length field but no body follows. A short
// write returns ScanStatus_Error_Interrupt.
int ScanFamilyL::SendMsg_L(ScanObj &scan, quint16 nMsg, int nDataLength)
{
    QByteArray header(kHeaderSize, '\0');
    Put16(header, 0, kSignature);
    Put16(header, 2, nMsg);
    Put16(header, 4, static_cast<quint16>(nDataLength));
    Put16(header, 6, kFlags);
    const int nRet = scan.Write(reinterpret_cast<const unsigned char *>(header.constData()), kHeaderSize);
    OutputString(QStringLiteral("SendMsg: nMsg = %1, nDataLength = %2, nRet = %3").arg(scan.GetMsgName(nMsg)).arg(0).arg(nRet));
    return nRet == kHeaderSize ? ScanStatus_OK : ScanStatus_Error_Interrupt;
}

// The header and the 36-byte record go out in one write of 44 bytes, with the header's length
// field set to kSize. Anything short of the whole counts as an interrupt.
int ScanFamilyL::SendJobSetting_L(ScanObj &scan, int nMsg, const ScanJobSettings_L &settings)
{
    QByteArray out(kHeaderSize, '\0');
    Put16(out, 0, kSignature);
    Put16(out, 2, static_cast<quint16>(nMsg));
    Put16(out, 4, ScanJobSettings_L::kSize);
    Put16(out, 6, kFlags);
    out += settings.Encode();
    const int nRet = scan.Write(reinterpret_cast<const unsigned char *>(out.constData()), out.size());
    OutputString(QStringLiteral("SendJobSetting"));
    OutputString(QStringLiteral("colorMode = %1, Reserver1 = %2, contentType = %3, width = %4, height = %5, nReportWidth = %6")
                     .arg(settings.colorMode)
                     .arg(settings.Reserver1)
                     .arg(settings.contentType)
                     .arg(settings.width)
                     .arg(settings.height)
                     .arg(scan.scanInfo.nReportWidth));
    return nRet == out.size() ? ScanStatus_OK : ScanStatus_Error_Interrupt;
}

// Reads the fixed answer size of nMsg and decodes the first 8 bytes as the header; an answer to
// another message fails.
int ScanFamilyL::GetRespond_L(ScanObj &scan, quint16 nMsg, ScanHeader_L &header, quint16 &nEvent)
{
    QByteArray answer;
    const int r = scan.Read(answer, AnswerSize(nMsg));
    if (r != ScanStatus_OK) {
        OutputString(QStringLiteral("Read Error: ScanStatus_Error_Interrupt"));
        return r;
    }
    const char *p = answer.constData();
    header.Signature = qFromLittleEndian<quint16>(p);
    header.Message = qFromLittleEndian<quint16>(p + 2);
    header.Length = qFromLittleEndian<quint16>(p + 4);
    header.Status = qFromLittleEndian<quint16>(p + 6);
    if (header.Message != nMsg) {
        OutputString(QStringLiteral("GetRespond: Msg(need) = %1, scanH.Message(recv) = %2, scanH.Message != nMsg \r\n")
                         .arg(scan.GetMsgName(nMsg), scan.GetMsgName(header.Message)));
        return ScanStatus_Error_Interrupt;
    }
    nEvent = Event_None_L;
    // The event word follows the header only in an image answer with a non-zero Length; otherwise
    // nEvent stays Event_None.
    if (nMsg == Msg_ScanImageData_L && header.Length != 0)
        nEvent = qFromLittleEndian<quint16>(p + kHeaderSize);
    return ScanStatus_OK;
}

// Discards files first so a page that never ended is not kept, then sends the lock message again
// and only logs its status. The job reports cancel when a cancel was sent and success otherwise;
// then the handle is closed and Run's loop ends.
void ScanFamilyL::Release(ScanObj &scan)
{
    // The device's answer does not change the result.
    scan.DiscardDataFiles();   // a page the device never ended
    ScanHeader_L header;
    quint16 nEvent = Event_None_L;
    if (SendMsg_L(scan, Msg_LockScanResource_L, 0) == ScanStatus_OK &&
        GetRespond_L(scan, Msg_LockScanResource_L, header, nEvent) == ScanStatus_OK) {
        if (header.Status == kStatusReleased)
            OutputString(QStringLiteral("Msg_ReleaseScanResource_L: OK"));
        else if (header.Status == kStatusReleaseBusy)
            OutputString(QStringLiteral("Msg_ReleaseScanResource_L: busy"));
    }
    scan.ReportStatus(m_bCancelSent ? ScanStatus_Error_Cancel : ScanStatus_OK);
    scan.CloseScanHandle();
    m_bDone = true;
}

// Ends the job on the first failing code: files are discarded before the code is reported, and
// m_bDone stops Run's loop.
void ScanFamilyL::ErrorExit(ScanObj &scan, int r)
{
    scan.DiscardDataFiles();
    scan.ReportStatus(r);
    scan.CloseScanHandle();
    m_bDone = true;
}
