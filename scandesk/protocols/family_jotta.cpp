/*
 * Runs a Jotta job over a 12-byte little-endian message header: lock, read and send the 128-byte
 * settings record, start, then a data phase driven by device events until the job ends. Run calls
 * Lock, SetUp and DataPhase in order, stops at the first failure, and leaves through SuccessExit
 * or ErrorExit. Answers are read through GetRespond and WaitRespond, which also answers a device
 * request for job information. m_respond keeps the last decoded header, and m_nReason keeps the
 * first word of the last data header, which ErrorExit uses when the device aborts. Image blocks
 * are appended to the ScanObj's current data file, one file per page.
 */
#include "family_jotta.h"

#include <QFile>
#include <QtEndian>

#include <cstring>

#include "appglobals.h"
#include "logging.h"
#include "mprotocol.h"
#include "scanobj.h"
#include "uitext.h"

namespace {
// Sizes in bytes: every message starts with the header. Event messages add a 20-byte data header,
// the settings record follows its own header, and the feeder answer is 16 bytes in all.
constexpr int kHeaderSize = 12;
constexpr int kDataHeaderSize = 20;
constexpr int kSettingsSize = 128;
constexpr int kAdfAnswerSize = 16;
// An answer header carries this kind in bytes 4-5; GetRespond treats any other kind as a failed
// answer.
constexpr quint16 kRespondKind = 128;

enum JottaMsg {
    Msg_Lock = 0,
    Msg_Release = 1,
    Msg_Start = 2,
    Msg_Cancel = 3,
    Msg_End = 4,
    Msg_RequestData = 5,
    Msg_GetSettings = 6,
    Msg_SetSettings = 7,
    Msg_QueryFeeder = 11,
    Msg_JobInformation = 46,
};

enum JottaEvent {
    Event_ImageData = 0,
    Event_Abort = 13,
    Event_TurnPages = 14,
    Event_BackPass = 15,
    Event_StartPage = 16,
    Event_EndPage = 17,
    Event_EndJob = 18,
    Event_Busy = 19,
};

// Offsets of the job settings record.
enum {
    Off_ScanWindow = 4,
    Off_ScannableArea = 12,
    Off_BitsPerPixel = 28,
    Off_Resolution = 29,
    Off_ScanType = 30,
    Off_Source = 41,
    Off_ManualDuplex = 42,
    Off_Reserved = 58,
};

// Layout, all little-endian: the signature in bytes 0-3, a zero 16-bit word at 4, the message code
// at 6 and nLast at 8. SendJobSetting puts the record size in nLast, while every other caller
// passes zero.
void PutHeader(unsigned char *pWire, int nMsg, quint32 nLast)
{
    qToLittleEndian<quint32>(kScanSignature, pWire);
    qToLittleEndian<quint16>(0, pWire + 4);
    qToLittleEndian<quint16>(static_cast<quint16>(nMsg), pWire + 6);
    qToLittleEndian<quint32>(nLast, pWire + 8);
}

// Reads the same four fields in wire order; p must hold at least 12 bytes.
ScanFamilyJotta::Respond DecodeRespond(const unsigned char *p)
{
    return {qFromLittleEndian<quint32>(p), qFromLittleEndian<quint16>(p + 4), qFromLittleEndian<quint16>(p + 6),
            qFromLittleEndian<quint32>(p + 8)};
}

// Unlisted resolutions fall back to code 3, the code for 300 dpi, while scanInfo.nDpi keeps the
// resolution that was asked for.
int ResolutionCode(int nDpi)
{
    switch (nDpi) {
    case 75: return 0;
    case 150: return 1;
    case 200: return 2;
    case 300: return 3;
    case 600: return 4;
    case 1200: return 5;
    default: return 3;
    }
}

// Maps a source text id to the record's source byte; a text that matched no id gets the same code
// as id 11.
int SourceCode(int nSourceText)
{
    switch (nSourceText) {
    case 141: return 0;
    case 11: return 1;
    case 12: return 2;
    case 38: return 3;
    case 13: return 4;
    default: return 1;
    }
}

// r points at the 128-byte record after the header; each value is read little-endian at the offset
// given here.
void LogSettings(const unsigned char *r)
{
    auto u16 = [r](int off) { return qFromLittleEndian<quint16>(r + off); };
    auto s16 = [r](int off) { return qFromLittleEndian<qint16>(r + off); };
    auto b = [r](int off) { return int(r[off]); };
    OutputString(QStringLiteral("DataType = %1, BitsPerPixel = %2, Resolution = %3, ScanType = %4")
                     .arg(qFromLittleEndian<quint32>(r)).arg(b(28)).arg(b(29)).arg(b(30)));
    OutputString(QStringLiteral("x_numerator = %1, x_denominator = %2, y_numerator = %3, y_denominator = %4")
                     .arg(u16(20)).arg(u16(22)).arg(u16(24)).arg(u16(26)));
    OutputString(QStringLiteral("Multifeed = %1, Gamma = %2, Brightness = %3").arg(b(31)).arg(u16(32)).arg(u16(34)));
    OutputString(QStringLiteral("Contrast = %1, Sharp = %2, MediaType = %3, Source = %4, ManualDuplex = %5")
                     .arg(u16(36)).arg(u16(38)).arg(b(40)).arg(b(41)).arg(b(42)));
    OutputString(QStringLiteral("ImageRotate = %1, DocumentType = %2, EdgeFill = %3, FilterNoise = %4, Texture = %5")
                     .arg(b(43)).arg(b(44)).arg(b(45)).arg(b(46)).arg(b(47)));
    OutputString(QStringLiteral("IsSkipBlankPage = %1, FillHole = %2, CardScanMode = %3, Thresshold = %4, "
                                "JPEGcompressQuality = %5")
                     .arg(b(48)).arg(b(49)).arg(b(50)).arg(b(51)).arg(b(52)));
    OutputString(QStringLiteral("ImageMerge = %1, ImageSplit = %2, AutoCrop = %3, AutoCorrect = %4, AutoTextDirection = %5")
                     .arg(b(53)).arg(b(54)).arg(b(55)).arg(b(56)).arg(b(57)));
    OutputString(QStringLiteral("ScanWindow.top = %1, ScanWindow.left = %2, ScanWindow.bottom = %3, ScanWindow.right = %4")
                     .arg(s16(4)).arg(s16(6)).arg(s16(8)).arg(s16(10)));
    OutputString(QStringLiteral("ScannableArea.top = %1, ScannableArea.left = %2, ScannableArea.bottom = %3, "
                                "ScannableArea.right = %4")
                     .arg(s16(12)).arg(s16(14)).arg(s16(16)).arg(s16(18)));
}
} // namespace

// Maps the status code of an answer to the program's status. Codes 4 and 20 share a result, as do
// 6 and 7, and unknown codes are logged and interrupt the job.
int ScanFamilyJotta::StatusCode(unsigned nStatus)
{
    switch (nStatus) {
    case 0: return ScanStatus_OK;
    case 1: return ScanStatus_Error_Interrupt;
    case 2: return ScanStatus_Error_Busy;
    case 3: return ScanStatus_DeviceCommand;
    case 4: case 20: return ScanStatus_Error_Param;
    case 5: return ScanStatus_Error_FeedNoDoc;
    case 6: case 7: return ScanStatus_Error_AdfJam;
    case 8: return ScanStatus_Error_MultiFeed;
    case 9: return ScanStatus_DeviceStatus9;
    case 10: return ScanStatus_Error_AdfCoverOpen;
    case 13: return ScanStatus_Error_DeviceAbort;
    case 21: return ScanStatus_Error_FlatbedCoverOpen;
    case 33: return ScanStatus_JobInfo;
    default:
        OutputString(QStringLiteral("ohther error:%1").arg(nStatus));
        return ScanStatus_Error_Interrupt;
    }
}

// nReason indexes the nine-entry table: reason 3 gives ScanStatus_Error_AdfJam, and reason 9 or
// above gives the interrupt. The comparison is unsigned, so no value reads outside the table.
int ScanFamilyJotta::CancelCode(quint32 nReason)
{
    static const int kCodes[] = {ScanStatus_Error_Cancel,     ScanStatus_Error_FeedNoDoc, ScanStatus_Error_AdfPick,
                                 ScanStatus_Error_AdfJam,     ScanStatus_Error_AdfCoverOpen,
                                 ScanStatus_Error_FlatbedSize, ScanStatus_Error_Interrupt, ScanStatus_Error_MFPCancle,
                                 ScanStatus_Error_Busy};
    return nReason < sizeof(kCodes) / sizeof(kCodes[0]) ? kCodes[nReason] : ScanStatus_Error_Interrupt;
}

// Sends the header alone with nLast set to zero; nDataLength appears only in the log.
int ScanFamilyJotta::SendMsg(ScanObj &scan, int nMsg, int nDataLength)
{
    unsigned char wire[kHeaderSize];
    PutHeader(wire, nMsg, 0);
    const int nRet = scan.Write(wire, kHeaderSize);
    OutputString(QStringLiteral("SendMsg_jotta: nMsg = %1, nDataLength = %2, nRet = %3")
                     .arg(scan.GetMsgName(nMsg)).arg(nDataLength).arg(nRet));
    return nRet == kHeaderSize ? ScanStatus_OK : ScanStatus_Error_Interrupt;
}

// The decoded header is kept in m_respond for later use. An answer of another kind yields code 1,
// which StatusCode maps to an interrupt.
int ScanFamilyJotta::GetRespond(ScanObj &scan, unsigned &nCode)
{
    QByteArray buf;
    const int r = scan.Read(buf, kHeaderSize);
    if (r != ScanStatus_OK) {
        OutputString(QStringLiteral("Read Error: ScanStatus_Error_Interrupt"));
        return r;
    }
    const auto *p = reinterpret_cast<const unsigned char *>(buf.constData());
    m_respond = DecodeRespond(p);
    nCode = m_respond.nKind == kRespondKind ? m_respond.nCode : 1;
    return StatusCode(nCode);
}

// Only one round of job information is answered here. If the device asks again, SendJobInformation
// returns ScanStatus_JobInfo, which callers see as a failure.
int ScanFamilyJotta::WaitRespond(ScanObj &scan)
{
    unsigned nCode = 0;
    const int r = GetRespond(scan, nCode);
    // The device may ask for the job information in any answer; it is
    // given and the answer counts as a success. The status of the job's end
    // is reported once, by the exit.
    return r == ScanStatus_JobInfo ? SendJobInformation(scan) : r;
}

int ScanFamilyJotta::SendJobInformation(ScanObj &scan)
{
    unsigned char wire[kHeaderSize];
    PutHeader(wire, Msg_JobInformation, 0);
    // The header and the block go out in one write, with the header's nLast still zero.
    const QByteArray message = QByteArray(reinterpret_cast<const char *>(wire), kHeaderSize) + JobInformationBlock();
    const int nRet = scan.Write(reinterpret_cast<const unsigned char *>(message.constData()), message.size());
    OutputString(QStringLiteral("SendMsg: nMsg = %1, nDataLength = %2, nRet = %3")
                     .arg(scan.GetMsgName(Msg_JobInformation)).arg(0).arg(nRet));
    if (nRet != message.size())
        return ScanStatus_Error_Interrupt;
    QByteArray answer;
    const int r = scan.Read(answer, kHeaderSize);
    if (r != ScanStatus_OK)
        return r;
    // The answer does not change the job, unless the device asks once more,
    // which would go on for ever.
    const Respond respond = DecodeRespond(reinterpret_cast<const unsigned char *>(answer.constData()));
    return respond.nKind == kRespondKind && StatusCode(respond.nCode) == ScanStatus_JobInfo ? ScanStatus_JobInfo
                                                                                            : ScanStatus_OK;
}

// Returns 0 when the answer is good, 1 when its status is 5 or the word at bytes 12-15 is zero, 2
// for any other status, and 3 for an answer of the wrong kind. A failed read returns the read's
// own status. SetUp stops on 1 and on values above 3.
int ScanFamilyJotta::GetAdfStatus(ScanObj &scan)
{
    QByteArray buf;
    const int r = scan.Read(buf, kAdfAnswerSize);
    if (r != ScanStatus_OK) {
        OutputString(QStringLiteral("Read Error: ScanStatus_Error_Interrupt"));
        return r;
    }
    const auto *p = reinterpret_cast<const unsigned char *>(buf.constData());
    if (qFromLittleEndian<quint16>(p + 4) != kRespondKind)
        return 3;
    const quint16 nStatus = qFromLittleEndian<quint16>(p + 6);
    if (nStatus != 0)
        return nStatus == 5 ? 1 : 2;
    return qFromLittleEndian<quint32>(p + 12) == 0 ? 1 : 0;
}

// The device's current record is read only to be logged; the record sent afterwards is built from
// zero, not from this one.
int ScanFamilyJotta::GetJobSetting(ScanObj &scan)
{
    QByteArray buf;
    const int r = scan.Read(buf, kHeaderSize + kSettingsSize);
    if (r != ScanStatus_OK)
        return r;
    OutputString(QStringLiteral("GetJobSetting_jotta"));
    LogSettings(reinterpret_cast<const unsigned char *>(buf.constData()) + kHeaderSize);
    OutputString(QStringLiteral("/////////////////////"));
    return ScanStatus_OK;
}

int ScanFamilyJotta::SendJobSetting(ScanObj &scan)
{
    // The buffer is zeroed so that every field not set below goes out as 0.
    unsigned char wire[kHeaderSize + kSettingsSize] = {};
    unsigned char *rec = wire + kHeaderSize;
    const int nSourceText = FindUiText(scan.strSource, {141, 11, 12, 38, 13});
    rec[Off_Source] = static_cast<unsigned char>(SourceCode(nSourceText));
    // Two-sided pages arrive one side at a time, each in a file of its own.
    scan.bManualDuplex = nSourceText == 38;
    const bool bTrueColour = scan.strColor == GetString(14);
    rec[Off_ScanType] = bTrueColour ? 2 : 1;
    rec[Off_BitsPerPixel] = bTrueColour ? 24 : 8;
    const int nDpi = GetResolution(scan.strResolution);
    rec[Off_Resolution] = static_cast<unsigned char>(ResolutionCode(nDpi));
    scan.scanInfo.nDpi = nDpi;

    int nLength = 0, nWidth = 0;
    JobAreaSize(scan.strArea, nLength, nWidth);
    // The width in pixels is rounded up to a multiple of 32, and the length is not rounded: at 300
    // dpi a width of 10204 gives 2551, then 2560.
    const int w = static_cast<int>((qint64(nDpi) * nWidth / 1200 + 31) / 32 * 32);
    const int l = static_cast<int>(qint64(nDpi) * nLength / 1200);
    // The scan window and the scannable area get the same size: bottom at offset + 4 and right at
    // offset + 6, with top and left left at zero.
    for (const int nOffset : {int(Off_ScanWindow), int(Off_ScannableArea)}) {
        qToLittleEndian<qint16>(static_cast<qint16>(l), rec + nOffset + 4);
        qToLittleEndian<qint16>(static_cast<qint16>(w), rec + nOffset + 6);
    }
    qToLittleEndian<quint32>(70, rec + Off_Reserved);

    TScanInfo &info = scan.scanInfo;
    // The report sizes start equal to the image sizes.
    info.nImageWidth = info.nReportWidth = w;
    info.nImageHeight = info.nReportHeight = l;
    info.nBytesPerPixel = bTrueColour ? 3 : 1;
    scan.CopyJobTexts();
    // Whitening margins in pixels at 25.4 mm to the inch: at 300 dpi, 1.5 mm is 17 pixels, 2 mm is
    // 23 and 2.5 mm is 29. Source 11 whitens only the left and top edges; every other source
    // whitens all four edges, with a wider top.
    const int nMm15 = static_cast<int>(1.5 * nDpi / 25.4);
    if (nSourceText == 11) {
        info.nSharpLeftLen = nMm15;
        info.nSharpTopLen = static_cast<int>(2 * nDpi / 25.4);
        info.nSharpRightLen = info.nSharpBottomLen = 0;
    } else {
        info.nSharpLeftLen = info.nSharpRightLen = info.nSharpBottomLen = nMm15;
        info.nSharpTopLen = static_cast<int>(2.5 * nDpi / 25.4);
    }
    OutputString(QStringLiteral("nSharpLeftLen = %1, nSharpTopLen = %2, nSharpRightLen = %3, nSharpBottomLen = %4")
                     .arg(info.nSharpLeftLen).arg(info.nSharpTopLen).arg(info.nSharpRightLen).arg(info.nSharpBottomLen));
    OutputString(QStringLiteral("SendJobSetting_jotta"));
    LogSettings(rec);
    OutputString(QStringLiteral("/////////////////////"));
    OutputString(QStringLiteral("nWidth = %1, nLength = %2").arg(w).arg(l));
    OutputString(QStringLiteral("/////////////////////"));

    // The header is written once the record is filled, with nLast set to the record's size of 128
    // bytes.
    PutHeader(wire, Msg_SetSettings, kSettingsSize);
    return scan.Write(wire, sizeof(wire)) == int(sizeof(wire)) ? ScanStatus_OK : ScanStatus_Error_Interrupt;
}

void ScanFamilyJotta::SendCancel(ScanObj &scan)
{
    // The flag is set before sending, so a stop counts even if the write fails; DataPhase uses it
    // to accept a job that ends without pages.
    m_bStopSent = true;
    SendMsg(scan, Msg_Cancel, 0);
}

void ScanFamilyJotta::Run(ScanObj &scan)
{
    scan.nDataType = 2;
    scan.ReportStatus(ScanStatus_ResetUi);
    scan.bManualDuplex = false;
    scan.nManualDuplexPages = 0;
    scan.strLog.clear();
    scan.bCancel = false;
    scan.bDuplexFiles = false;
    scan.bDuplexDlgShown = false;
    scan.bAbortSent = false;
    scan.bConnected = true;

    // Each phase runs only after the previous one succeeded, and the first failing status goes to
    // ErrorExit.
    int r = Lock(scan);
    if (r == ScanStatus_OK)
        r = SetUp(scan);
    if (r == ScanStatus_OK)
        r = DataPhase(scan);
    if (r == ScanStatus_OK)
        SuccessExit(scan);
    else
        ErrorExit(scan, r);
}

int ScanFamilyJotta::Lock(ScanObj &scan)
{
    const int r = SendMsg(scan, Msg_Lock, 0);
    return r == ScanStatus_OK ? WaitRespond(scan) : r;
}

// The settings exchange comes before the feeder query, and sources 141 and 11 skip the query.
// Msg_RequestData gets no answer here; the device's replies are read as events in DataPhase.
int ScanFamilyJotta::SetUp(ScanObj &scan)
{
    int r = SendMsg(scan, Msg_GetSettings, 0);
    if (r == ScanStatus_OK)
        r = GetJobSetting(scan);
    if (r == ScanStatus_OK)
        r = SendJobSetting(scan);
    if (r == ScanStatus_OK)
        r = WaitRespond(scan);
    if (r != ScanStatus_OK)
        return r;
    const int nSource = FindUiText(scan.strSource, {141, 11});
    if (nSource != 141 && nSource != 11) {
        r = SendMsg(scan, Msg_QueryFeeder, 0);
        if (r != ScanStatus_OK)
            return r;
        const int nAdf = GetAdfStatus(scan);
        if (nAdf == 1)
            return ScanStatus_Error_CheckAdf;
        if (nAdf > 3)
            return nAdf;   // the read failed
    }
    r = SendMsg(scan, Msg_Start, 0);
    if (r == ScanStatus_OK)
        r = WaitRespond(scan);
    if (r == ScanStatus_OK)
        r = SendMsg(scan, Msg_RequestData, 0);
    return r;
}

// Reads the header and the 20-byte data header as one 32-byte message. The event is the header's
// code, and the first word of the data header is kept in m_nReason.
int ScanFamilyJotta::GetDataHeader(ScanObj &scan, unsigned &nEvent)
{
    QByteArray buf;
    const int r = scan.Read(buf, kHeaderSize + kDataHeaderSize);
    if (r != ScanStatus_OK) {
        OutputString(QStringLiteral("Read Error: ScanStatus_Error_Interrupt"));
        return r;
    }
    const auto *p = reinterpret_cast<const unsigned char *>(buf.constData());
    m_respond = DecodeRespond(p);
    m_nReason = qFromLittleEndian<quint32>(p + kHeaderSize);
    nEvent = m_respond.nCode;
    return ScanStatus_OK;
}

// nBytes is the image size of the block, not counting the data header. The block is read whole
// into memory only after PageDataFits has accepted it against the bytes already in the file.
int ScanFamilyJotta::GetImageData(ScanObj &scan, qint64 nBytes)
{
    if (nBytes == 0)
        return ScanStatus_OK;   // a block without image bytes adds nothing
    if (!scan.m_CurSaveFile.isOpen()) {
        OutputString(QStringLiteral("GetImageData_jotta: no page started"));
        return ScanStatus_Error_Interrupt;
    }
    // Data past the page's size is refused as announced, not read.
    if (!scan.PageDataFits(scan.m_CurSaveFile.size(), nBytes))
        return ScanStatus_Error_Interrupt;
    QByteArray data;
    int r = scan.Read(data, static_cast<int>(nBytes));
    if (r != ScanStatus_OK)
        return r;
    r = scan.WriteToDataFile(scan.m_CurSaveFile, data.constData(), data.size());
    if (r != ScanStatus_OK)
        return r;
    scan.m_nDataSize += data.size();
    // Progress is only an estimate: it rises by 2 per block from 0 and reaches 90 after 45 blocks,
    // where it stays until the next page starts.
    if (scan.nLastPercent < 90) {
        scan.nLastPercent += 2;
        scan.ReportStatus(ScanStatus_Progress, scan.nLastPercent);
    }
    return ScanStatus_OK;
}

// A page the user stopped is deleted, along with its second-side file when there is one, and
// bAbortSent is cleared so that the next page is kept.
int ScanFamilyJotta::EndOfPage(ScanObj &scan)
{
    if (!scan.m_CurSaveFile.isOpen())
        return ScanStatus_Error_Interrupt;   // no page was started
    scan.CloseDataFile();
    if (scan.bAbortSent) {
        // The page the user stopped is not kept, neither side of it.
        RemoveFile(scan.scanInfo.strFile);
        if (scan.bDuplexFiles)
            RemoveFile(scan.scanInfo.strFileR);
        scan.bAbortSent = false;
        return ScanStatus_OK;
    }
    if (scan.m_nDataSize == 0) {
        // Nothing to convert: the page is left out, the job goes on.
        OutputString(QStringLiteral("EndPage: no image data, page dropped"));
        RemoveFile(scan.scanInfo.strFile);
        return ScanStatus_OK;
    }
    scan.DataHandle();
    return ScanStatus_OK;
}

// Loops over device events until the end of the job, an abort or busy event, or any failing step.
// A stop from the user sends the cancel once per request and marks the current page to be dropped;
// the job itself goes on until the device ends it.
int ScanFamilyJotta::DataPhase(ScanObj &scan)
{
    for (;;) {
        if (scan.bCancel) {
            SendCancel(scan);
            scan.bAbortSent = true;
            scan.bCancel = false;
            scan.ReportStatus(ScanStatus_Error_Cancel);
        }
        if (scan.bDuplexDlgShown) {
            // The user turns the stack: as long as that takes, until the
            // device goes on or the user stops.
            const int nWait = scan.WaitForDevice();
            if (nWait == ScanStatus_Error_Cancel) {
                scan.HideDuplexWaitDlg();   // the device's answer to the stop comes within the read time-out
                continue;
            }
            if (nWait != ScanStatus_OK)
                return nWait;
        }
        unsigned nEvent = 0;
        int r = GetDataHeader(scan, nEvent);
        if (r != ScanStatus_OK)
            return r;
        switch (nEvent) {
        case Event_ImageData:
            // Only image data says how many bytes follow; control events
            // carry no data and their value means nothing to the host.
            if (m_respond.nValue < kDataHeaderSize) {
                OutputString(QStringLiteral("GetDataHeader_jotta: bad length %1").arg(m_respond.nValue));
                return ScanStatus_Error_Interrupt;
            }
            r = GetImageData(scan, qint64(m_respond.nValue) - kDataHeaderSize);
            break;
        case Event_StartPage:
            // The page's counters restart only here, so the progress estimate and the empty-page
            // check apply per page; a failed file creation ends the job through r.
            r = scan.CreateDataFile();
            scan.m_nDataSize = 0;
            scan.nLastPercent = 0;
            if (r == ScanStatus_OK && g_nHasScanImageIndex == 0)
                scan.strLogFirstFile = scan.scanInfo.strFile;
            break;
        case Event_EndPage:
            r = EndOfPage(scan);
            break;
        case Event_TurnPages:
            scan.ShowDuplexWaitDlg();
            break;
        case Event_BackPass:
            scan.HideDuplexWaitDlg();
            // Records the number of front pages, which FinishManualDuplex uses to continue
            // numbering after the job.
            scan.nManualDuplexPages = g_nFileIndex - 1;
            break;
        case Event_EndJob:
            scan.strLogResult = GetString(180);
            r = SendMsg(scan, Msg_End, 0);
            if (r == ScanStatus_OK)
                r = WaitRespond(scan);
            // A job that ends without a page failed, unless the user stopped
            // it: then the device has ended it as asked.
            if (r == ScanStatus_OK && scan.nJobPages == 0 && !m_bStopSent)
                r = ScanStatus_Error_Interrupt;
            return r;
        case Event_Abort:
            return ScanStatus_Error_DeviceAbort;
        case Event_Busy:
            return ScanStatus_Error_Busy;
        default:
            break;
        }
        if (r != ScanStatus_OK)
            return r;
    }
}

// The file index is restored only when a manual duplex job recorded a page count.
void ScanFamilyJotta::FinishManualDuplex(ScanObj &scan)
{
    scan.HideDuplexWaitDlg();
    // Numbering goes on after the highest front page.
    if (scan.bManualDuplex && scan.nManualDuplexPages > 0)
        g_nFileIndex = scan.nManualDuplexPages + 1;
}

// Failures of the release are ignored, and the job is reported as OK.
void ScanFamilyJotta::SuccessExit(ScanObj &scan)
{
    FinishManualDuplex(scan);
    if (SendMsg(scan, Msg_Release, 0) == ScanStatus_OK)
        WaitRespond(scan);
    scan.ReportStatus(ScanStatus_OK);
    scan.CloseScanHandle();
}

// The files of an unfinished page are discarded first. A device abort sets g_bHasAbortScan and is
// reported with the reason taken from the last data header. After an interrupt, no End or Release
// is sent; otherwise each is sent and its answer awaited in turn. A socket error returns before
// the status is reported and the handle is closed.
void ScanFamilyJotta::ErrorExit(ScanObj &scan, int r)
{
    scan.DiscardDataFiles();
    FinishManualDuplex(scan);
    if (r == ScanStatus_Error_Socket)
        return;   // the socket error was reported already
    if (r == ScanStatus_Error_DeviceAbort) {
        g_bHasAbortScan = true;
        r = CancelCode(m_nReason);
    }
    scan.ReportStatus(r);
    if (r != ScanStatus_Error_Interrupt) {
        if (SendMsg(scan, Msg_End, 0) == ScanStatus_OK)
            WaitRespond(scan);
        if (SendMsg(scan, Msg_Release, 0) == ScanStatus_OK)
            WaitRespond(scan);
    }
    scan.CloseScanHandle();
}
