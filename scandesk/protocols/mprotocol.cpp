/*
 * Runs the M family's scan job over the device link. Every message starts with a 32-byte header of
 * eight big-endian words, and some carry data after it. SetUpStep moves a state value step by
 * step: lock the resource, check for paper on the feeder, load defaults, read the settings, write
 * them back, start the job. BeforeStep runs before each step to send job information the device
 * asked for and to pass on a cancel. GetImageData then reads image blocks into each side's open
 * page file. Across these calls the object keeps the last received header, the settings record,
 * the last block's header and rows, and the job-information flag. ErrorExit and EndJob release the
 * resource and close the handle.
 */
#include "mprotocol.h"

#include <QDateTime>
#include <QFile>
#include <QHostInfo>
#include <QtEndian>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "appglobals.h"
#include "logging.h"
#include "scanobj.h"
#include "uitext.h"

namespace {
// Sizes on the wire: a header is eight 32-bit words, and the settings record is 25 fields of 4
// bytes. Each image block opens with six 32-bit values, and job information is 64 bytes of host
// name, 32 of user name and a 4-byte time.
constexpr int kHeaderSize = 32;
constexpr int kJobSettingsSize = 100;
constexpr int kBlockHeaderSize = 24;
constexpr int kJobInfoSize = 100;
// Largest job settings record a device may announce; the record has 100 bytes.
constexpr quint32 kMaxSettingsLength = 64u << 10;
// Widest row a device may announce: A3 at 1200 dpi is about 14 000 pixels.
constexpr qint32 kMaxRowPixels = 32768;

// Length and width in 1/1200 inch of the job's areas, by UI text.
struct TJobArea {
    int nText;
    int nLength, nWidth;
};
// Each entry is a UI text, a length and a width. JobAreaSize checks every entry, so the last
// matching one wins.
const TJobArea kJobAreas[] = {
    {22, 14032, 9921},  {129, 19842, 14032}, {23, 9921, 6992},   {29, 6992, 4960},  {207, 17196, 12141},
    {24, 12141, 8598},  {208, 8598, 6047},   {25, 14032, 10204}, {26, 13200, 10204}, {27, 16820, 10204},
    {28, 15592, 10204}, {178, 18426, 12756}, {179, 12756, 9212}, {177, 9212, 12756}, {209, 10204, 6614},
    {210, 20408, 13181},
};

void LogSettings(const ScanJobSettings &s)
{
    const qint32 *f = s.f;
    OutputString(QStringLiteral("Gamma = %1, Brightness = %2, Contrast = %3, Resolution = %4")
                     .arg(f[Gamma]).arg(f[Brightness]).arg(f[Contrast]).arg(f[Resolution]));
    // The four scaling fields are logged as unsigned numbers.
    OutputString(QStringLiteral("x_numerator = %1, x_denominator = %2, y_numerator = %3, y_denominator = %4")
                     .arg(quint32(f[x_numerator])).arg(quint32(f[x_denominator]))
                     .arg(quint32(f[y_numerator])).arg(quint32(f[y_denominator])));
    OutputString(QStringLiteral("Sharp = %1, Smooth = %2, BitsPerPixel = %3")
                     .arg(f[Sharp]).arg(f[Smooth]).arg(f[BitsPerPixel]));
    OutputString(QStringLiteral("reserved1 = %1, reserved2 = %2, reserved3 = %3, SourceFlag = %4, DataType = %5")
                     .arg(f[reserved1]).arg(f[reserved2]).arg(f[reserved3]).arg(f[SourceFlag]).arg(f[DataType]));
    OutputString(QStringLiteral("ScanWindow.top = %1, ScanWindow.left = %2, ScanWindow.bottom = %3, ScanWindow.right = %4")
                     .arg(f[ScanWindow_top]).arg(f[ScanWindow_left]).arg(f[ScanWindow_bottom]).arg(f[ScanWindow_right]));
    OutputString(QStringLiteral("ScannableArea.top = %1, ScannableArea.left = %2, ScannableArea.bottom = %3, "
                                "ScannableArea.right = %4, ScanType = %5")
                     .arg(f[ScannableArea_top]).arg(f[ScannableArea_left]).arg(f[ScannableArea_bottom])
                     .arg(f[ScannableArea_right]).arg(f[ScanType]));
}

// Host name or user name cut to the field, NUL-padded; "UN" when unknown.
// The login name of the user running the job, from the password database
// (the environment may name someone else); empty when it has no entry.
QString LoginName()
{
    // Looks up the entry of the real user id; the name is decoded with the system locale's
    // encoding.
    const passwd *pEntry = ::getpwuid(::getuid());
    return pEntry && pEntry->pw_name ? QString::fromLocal8Bit(pEntry->pw_name) : QString();
}

void PutName(unsigned char *pField, int nSize, const QString &strName)
{
    const QByteArray name = strName.isEmpty() ? QByteArrayLiteral("UN") : strName.toUtf8();
    // Copies at most nSize bytes and adds no terminator. The rest of the field keeps what the
    // caller put there, and JobInformationBlock zeroes it first.
    std::memcpy(pField, name.constData(), static_cast<size_t>(std::min(nSize, name.size())));
}
} // namespace

// Turns a device status into a job status. Status 33 is the device asking for job information, and
// any code not listed counts as an interruption.
int MProtocol::GetStatus_M(unsigned nStatus)
{
    OutputString(QStringLiteral("GetRespond: scanH.Status = %1").arg(ScanObj::GetStatusName(static_cast<int>(nStatus))));
    switch (nStatus) {
    case 0: return ScanStatus_OK;
    case 2: return ScanStatus_Error_Busy;
    case 5: return ScanStatus_Error_FeedNoDoc;
    case 7: return ScanStatus_Error_AdfJam;
    case 8: return ScanStatus_Error_AdfCoverOpen;
    case 9: return ScanStatus_Error_NoOriginal;
    case 33: return ScanStatus_JobInfo;
    default: return ScanStatus_Error_Interrupt;
    }
}

// After the device's abort, the listed faults keep their meaning; any other status, 0 included,
// counts as a cancel.
int MProtocol::GetStatus_M_AbortScan(unsigned nStatus)
{
    OutputString(QStringLiteral("After Msg_Abortscanjob: scanH.Status = %1")
                     .arg(ScanObj::GetStatusName(static_cast<int>(nStatus))));
    switch (nStatus) {
    case 2: return ScanStatus_Error_Busy;
    case 7: return ScanStatus_Error_AdfJam;
    case 5: return ScanStatus_Error_FeedNoDoc;
    case 8: return ScanStatus_Error_AdfCoverOpen;
    case 9: return ScanStatus_Error_NoOriginal;
    default: return ScanStatus_Error_Cancel;
    }
}

int MProtocol::SendMsg(ScanObj &scan, unsigned nMsg, int nDataLength)
{
    // Only the signature, the message code (word 1) and the data length (word 5) are set; the
    // other words go out as 0. A short write counts as an interruption.
    const quint32 words[8] = {kScanSignature, nMsg, 0, 0, 0, static_cast<quint32>(nDataLength), 0, 0};
    unsigned char wire[kHeaderSize];
    for (int i = 0; i < 8; ++i)
        qToBigEndian(words[i], wire + 4 * i);
    const int nRet = scan.Write(wire, kHeaderSize);
    OutputString(QStringLiteral("SendMsg: nMsg = %1, nDataLength = %2, nRet = %3")
                     .arg(scan.GetMsgName(static_cast<int>(nMsg))).arg(nDataLength).arg(nRet));
    return nRet == kHeaderSize ? ScanStatus_OK : ScanStatus_Error_Interrupt;
}

// nMsg works both ways. Msg_Unknow accepts whatever message arrives and returns its code in nMsg;
// any other value must match the received message.
int MProtocol::GetRespond(ScanObj &scan, unsigned &nMsg)
{
    QByteArray buf;
    const int r = scan.Read(buf, kHeaderSize);
    if (r != ScanStatus_OK) {
        OutputString(QStringLiteral("Read Error: ScanStatus_Error_Interrupt"));
        return r;
    }
    quint32 words[8];
    for (int i = 0; i < 8; ++i)
        words[i] = qFromBigEndian<quint32>(buf.constData() + 4 * i);
    // The header is stored even when the message does not match. ErrorExit can then read the
    // abort's status, and SetUpStep reads Param1 and DataLength from it.
    m_header = {words[0], words[1], words[2], words[3], words[4], words[5], words[6], words[7]};
    OutputString(QStringLiteral("GetRespond: Msg(need) = %1, scanH.Message(recv) = %2")
                     .arg(scan.GetMsgName(static_cast<int>(nMsg)))
                     .arg(scan.GetMsgName(static_cast<int>(m_header.Message))));
    if (nMsg == Msg_Unknow) {
        nMsg = m_header.Message;
        // The device's abort ends the job whatever its status says.
        if (nMsg == Msg_Abortscanjob)
            return ScanStatus_Error_DeviceAbort;
        return MessageStatus();
    }
    if (m_header.Message == nMsg)
        return MessageStatus();
    // A mismatch is an interruption, unless the message that arrived instead is the device's
    // abort.
    OutputString(QStringLiteral("GetRespond Error: scanH.Message != nMsg"));
    return m_header.Message == Msg_Abortscanjob ? ScanStatus_Error_DeviceAbort : ScanStatus_Error_Interrupt;
}

// Maps the stored header's status. A request for job information is recorded in the flag and
// reported as success, so the exchange continues.
int MProtocol::MessageStatus()
{
    const int r = GetStatus_M(m_header.Status);
    if (r != ScanStatus_JobInfo)
        return r;
    // Any answer may ask for the job information: the message itself went
    // well, and the information is given before the next step.
    m_bJobInfoAsked = true;
    return ScanStatus_OK;
}

int MProtocol::GetJobSetting(ScanObj &scan, quint32 nLength, ScanJobSettings &settings)
{
    // A record shorter than its 25 fields, or an absurd length, is refused.
    if (nLength < kJobSettingsSize || nLength > kMaxSettingsLength) {
        OutputString(QStringLiteral("GetJobSetting: bad length %1").arg(nLength));
        return ScanStatus_Error_Interrupt;
    }
    QByteArray buf;
    // Reads the whole announced record so the stream stays aligned, but only the first
    // JobSettingCount fields are decoded. Any extra bytes are dropped.
    const int r = scan.Read(buf, static_cast<int>(nLength));
    if (r != ScanStatus_OK)
        return r;
    for (int i = 0; i < JobSettingCount; ++i)
        settings.f[i] = qFromBigEndian<qint32>(buf.constData() + 4 * i);
    OutputString(QStringLiteral("GetJobSetting"));
    LogSettings(settings);
    OutputString(QStringLiteral("/////////////////////"));
    return ScanStatus_OK;
}

// Fills the record from the job's texts and writes the image size and sharpening margins into
// scanInfo. It then writes the 100-byte record that follows the header SendMsg already sent.
int MProtocol::SendJobSetting(ScanObj &scan, ScanJobSettings &s)
{
    const int nFamily = scan.nFamily;
    const bool bAutoDuplexFamily = nFamily == 7 || nFamily == 8;
    scan.bDuplexFiles = false;
    const int nSourceText = FindUiText(scan.strSource, {141, 11, 12, 38, 13});
    // For text 13, families 7 and 8 get their own flags; other families get 0x400 and write front
    // and back to separate files. Any other source goes out as 0x100, the same as text 11.
    switch (nSourceText) {
    case 141: s.f[SourceFlag] = 0; break;
    case 11: s.f[SourceFlag] = 0x100; break;
    case 12: s.f[SourceFlag] = 0x200; break;
    case 38: s.f[SourceFlag] = 0x300; break;
    case 13:
        if (nFamily == 7) {
            s.f[SourceFlag] = 0x600;
        } else if (nFamily == 8) {
            s.f[SourceFlag] = 0x700;
        } else {
            s.f[SourceFlag] = 0x400;
            scan.bDuplexFiles = true;
        }
        break;
    default: s.f[SourceFlag] = 0x100; break;
    }
    const bool bTrueColour = scan.strColor == GetString(14);
    s.f[ScanType] = bTrueColour ? 1 : 0;

    int nDpi = GetResolution(scan.strResolution);
    scan.scanInfo.nDpi = nDpi;
    // Outside families 7 and 8, 200 dpi is raised to 300 while scanInfo.nDpi keeps 200.
    if (nDpi == 200 && !bAutoDuplexFamily) {
        nDpi = 300;
        scan.strResolution = GetString(19);
    }
    s.f[Resolution] = nDpi;

    int nLength = 0, nWidth = 0;
    JobAreaSize(scan.strArea, nLength, nWidth);
    if (scan.bLandscape)
        std::swap(nLength, nWidth);
    TScanInfo &info = scan.scanInfo;
    // Example: text 22 (14032 by 9921) at 300 dpi gives 2480 by 3508 pixels. The window's right
    // and bottom are then 826 and 1169, in 1/100 inch.
    info.nImageWidth = static_cast<int>(qint64(nDpi) * nWidth / 1200);
    info.nImageHeight = static_cast<int>(qint64(nDpi) * nLength / 1200);
    s.f[ScanWindow_top] = 0;
    s.f[ScanWindow_left] = 0;
    s.f[ScanWindow_right] = info.nImageWidth * 100 / nDpi;
    s.f[ScanWindow_bottom] = info.nImageHeight * 100 / nDpi;
    s.f[reserved3] = 0;

    scan.CopyJobTexts();
    info.nBytesPerPixel = bTrueColour ? 3 : 1;

    // At 300 dpi these margins are 17, 23 and 29 pixels. Families 7 and 8 use 2.5 mm on every
    // side, except right and bottom are 0 on the flatbed. Other families use 1.5 mm left and 2 mm
    // top on the flatbed, and on the feeder 1.5 mm everywhere except a 2.5 mm top.
    const bool bFlatbed = nSourceText == 11;
    const int nMm15 = static_cast<int>(1.5 * nDpi / 25.4);
    const int nMm2 = static_cast<int>(2 * nDpi / 25.4);
    const int nMm25 = static_cast<int>(2.5 * nDpi / 25.4);
    if (bAutoDuplexFamily) {
        info.nSharpLeftLen = info.nSharpTopLen = nMm25;
        info.nSharpRightLen = info.nSharpBottomLen = bFlatbed ? 0 : nMm25;
    } else if (bFlatbed) {
        info.nSharpLeftLen = nMm15;
        info.nSharpTopLen = nMm2;
        info.nSharpRightLen = info.nSharpBottomLen = 0;
    } else {
        info.nSharpLeftLen = info.nSharpRightLen = info.nSharpBottomLen = nMm15;
        info.nSharpTopLen = nMm25;
    }
    OutputString(QStringLiteral("nSharpLeftLen = %1, nSharpTopLen = %2, nSharpRightLen = %3, nSharpBottomLen = %4")
                     .arg(info.nSharpLeftLen).arg(info.nSharpTopLen).arg(info.nSharpRightLen).arg(info.nSharpBottomLen));

    unsigned char wire[kJobSettingsSize];
    for (int i = 0; i < JobSettingCount; ++i)
        qToBigEndian(s.f[i], wire + 4 * i);
    OutputString(QStringLiteral("SendJobSetting"));
    LogSettings(s);
    OutputString(QStringLiteral("/////////////////////"));
    OutputString(QStringLiteral("nWidth = %1, nLength = %2").arg(info.nImageWidth).arg(info.nImageHeight));
    OutputString(QStringLiteral("/////////////////////"));
    return scan.Write(wire, kJobSettingsSize) == kJobSettingsSize ? ScanStatus_OK : ScanStatus_Error_Interrupt;
}

void JobAreaSize(const QString &strArea, int &nLength, int &nWidth)
{
    // Starts from 14032 by 10204 so that an area text with no entry still gets a size.
    nLength = 14032;
    nWidth = 10204;
    for (const TJobArea &area : kJobAreas) {
        if (strArea == GetString(area.nText)) {
            nLength = area.nLength;
            nWidth = area.nWidth;
        }
    }
}

// The host name goes in bytes 0 to 63 and the user name in 64 to 95. Bytes 96 to 99 hold local
// wall-clock seconds, meaning UTC seconds plus the current offset, cut to 32 bits.
QByteArray JobInformationBlock()
{
    OutputString(QStringLiteral("cmdSetJobInformation::start..."));
    const QDateTime now = QDateTime::currentDateTime();
    const QString strHost = QHostInfo::localHostName();
    const QString strUser = LoginName();
    OutputString(now.toString(QStringLiteral("'SystemTime: 'yyyy-MM-dd hh:mm:ss\n")));
    OutputString(QStringLiteral("Username: %1; Hostname: %2\n").arg(strUser, strHost));

    unsigned char info[kJobInfoSize] = {};
    PutName(info, 64, strHost);
    PutName(info + 64, 32, strUser);
    const qint32 nLocalSeconds = static_cast<qint32>(now.toSecsSinceEpoch() + now.offsetFromUtc());
    std::memcpy(info + 96, &nLocalSeconds, 4);   // the host's byte order
    return QByteArray(reinterpret_cast<const char *>(info), kJobInfoSize);
}

int MProtocol::SendJobInformation(ScanObj &scan)
{
    // The header and the block go out in one 132-byte write, then the answer is read.
    unsigned char message[kHeaderSize + kJobInfoSize] = {};
    const quint32 words[8] = {kScanSignature, Msg_SetJobInformation, 0, 0, 0, kJobInfoSize, 0, 0};
    for (int i = 0; i < 8; ++i)
        qToBigEndian(words[i], message + 4 * i);
    const QByteArray block = JobInformationBlock();
    std::memcpy(message + kHeaderSize, block.constData(), kJobInfoSize);
    const int nRet = scan.Write(message, sizeof(message));
    OutputString(QStringLiteral("SendMsg: nMsg = %1, nDataLength = %2, nRet = %3")
                     .arg(scan.GetMsgName(Msg_SetJobInformation)).arg(kJobInfoSize).arg(nRet));
    if (nRet != static_cast<int>(sizeof(message)))
        return ScanStatus_Error_Interrupt;
    // The flag is cleared before reading the answer so that a fresh request inside that answer can
    // be detected.
    m_bJobInfoAsked = false;
    unsigned nMsg = Msg_SetJobInformation;
    const int r = GetRespond(scan, nMsg);
    // A device that asks again in its answer would be asked for ever.
    return r == ScanStatus_OK && m_bJobInfoAsked ? ScanStatus_JobInfo : r;
}

// Runs before each step: first any job information the device asked for, then a pending cancel.
int MProtocol::BeforeStep(ScanObj &scan)
{
    if (m_bJobInfoAsked) {
        const int r = SendJobInformation(scan);
        if (r != ScanStatus_OK)
            return r;
    }
    if (!scan.bCancel)
        return ScanStatus_OK;
    // The device answers with Msg_Abortscanjob, which ends the job.
    if (SendMsg(scan, Msg_CancelScanJob, 0) != ScanStatus_OK)
        return ScanStatus_Error_Interrupt;
    // bCancel is cleared so the cancel is sent only once. No answer is read here, so the device's
    // abort arrives in a later GetRespond.
    scan.bCancel = false;
    return ScanStatus_OK;
}

// Each call does one exchange for the current state and moves state on, ending at Msg_StartJob. A
// call in that state or any unlisted state is an interruption. Several states advance before their
// exchange, so state moves on even when the step fails.
int MProtocol::SetUpStep(ScanObj &scan, unsigned &state, bool bFeeder, int nLockSends)
{
    // For the settings message, the record is written after the header and before the answer is
    // read.
    auto exchange = [&](unsigned nMsg, int nLength) {
        int r = SendMsg(scan, nMsg, nLength);
        if (r == ScanStatus_OK && nMsg == Msg_SetScanJobSettings)
            r = SendJobSetting(scan, m_settings);
        if (r != ScanStatus_OK)
            return r;
        return GetRespond(scan, nMsg);
    };
    int r = ScanStatus_OK;
    switch (state) {
    case Msg_LockScanResource: {
        r = SendMsg(scan, Msg_LockScanResource, 0);
        // Sends up to nLockSends times, 500 ms apart, and always at least once. Only the send is
        // retried; a failed answer is not.
        for (int nTry = 1; r != ScanStatus_OK && nTry < nLockSends; ++nTry) {
            scan.Sleep(500);
            r = SendMsg(scan, Msg_LockScanResource, 0);
        }
        unsigned nMsg = Msg_LockScanResource;
        if (r == ScanStatus_OK)
            r = GetRespond(scan, nMsg);
        state = bFeeder ? Msg_AdfIsPaperPresent : Msg_SetDefaultScanJobSettings;
        return r;
    }
    case Msg_AdfIsPaperPresent:
        r = exchange(Msg_AdfIsPaperPresent, 0);
        if (r != ScanStatus_OK)
            return r;
        // Param1 of 0 means no document, and 1 moves on. Any other value keeps the state, so the
        // check repeats on the next call.
        if (m_header.Param1 == 0)
            return ScanStatus_Error_FeedNoDoc;
        if (m_header.Param1 == 1)
            state = Msg_SetDefaultScanJobSettings;
        return ScanStatus_OK;
    case Msg_SetDefaultScanJobSettings:
        state = Msg_GetScanJobSettings;
        return exchange(Msg_SetDefaultScanJobSettings, 0);
    case Msg_GetScanJobSettings:
        r = exchange(Msg_GetScanJobSettings, 0);
        state = Msg_SetScanJobSettings;
        // The answer's data length gives the size of the settings record that follows it.
        return r == ScanStatus_OK ? GetJobSetting(scan, m_header.DataLength, m_settings) : r;
    case Msg_SetScanJobSettings:
        state = Msg_StartScanJob;
        return exchange(Msg_SetScanJobSettings, kJobSettingsSize);
    case Msg_StartScanJob:
        state = Msg_StartJob;
        return exchange(Msg_StartScanJob, 0);
    default:
        return ScanStatus_Error_Interrupt;
    }
}

// DataLength covers the 24-byte block header plus the rows. PageDataFits is checked against the
// side's current file size before anything is read.
int MProtocol::ReadImageBlock(ScanObj &scan, const ScanHeader &header, qint64 nSideBytes)
{
    // Rows past the page's size are refused as announced, not read.
    if (header.DataLength < kBlockHeaderSize ||
        !scan.PageDataFits(nSideBytes, qint64(header.DataLength) - kBlockHeaderSize)) {
        OutputString(QStringLiteral("GetImageData: bad length %1").arg(header.DataLength));
        return ScanStatus_Error_Interrupt;
    }
    QByteArray head;
    int r = scan.Read(head, kBlockHeaderSize);
    if (r != ScanStatus_OK)
        return r;
    m_block = DecodeImageBlock(head.constData());
    r = scan.Read(m_rows, static_cast<int>(header.DataLength) - kBlockHeaderSize);
    if (r != ScanStatus_OK)
        return r;
    // With no row bytes, m_rows is emptied whatever a zero-length read left in it.
    if (header.DataLength == kBlockHeaderSize)
        m_rows.clear();
    if (!BlockHoldsItsRows(m_block, m_rows.size(), scan.scanInfo.nBytesPerPixel)) {
        OutputString(QStringLiteral("GetImageData: %1 rows of %2 pixels announced, %3 bytes received")
                         .arg(m_block.NumberOfRows).arg(m_block.PixelsPerRowPadded).arg(m_rows.size()));
        return ScanStatus_Error_Interrupt;
    }
    return ScanStatus_OK;
}

// Reads six big-endian words in ImageBlock's field order; p must hold 24 bytes.
ImageBlock DecodeImageBlock(const char *p)
{
    qint32 v[6];
    for (int i = 0; i < 6; ++i)
        v[i] = qFromBigEndian<qint32>(p + 4 * i);
    return {v[0], v[1], v[2], v[3], v[4], v[5]};
}

// Both counts are bounded before the 64-bit product is formed. Example: a raw block of 64 rows of
// 2480 pixels at 3 bytes must carry exactly 476 160 bytes, while a JPEG block may carry any
// amount.
bool BlockHoldsItsRows(const ImageBlock &block, qint64 nDataBytes, int nBytesPerPixel)
{
    if (block.NumberOfRows < 0 || block.NumberOfRows > kMaxRowPixels || block.PixelsPerRowPadded < 0 ||
        block.PixelsPerRowPadded > kMaxRowPixels)
        return false;
    if (block.NumberOfRows > 0 && block.PixelsPerRowPadded == 0)
        return false;
    // Raw rows are treated in place and counted into the page: the block
    // holds exactly the rows it announces.
    return block.DataType == kJpegDataType ||
           qint64(block.NumberOfRows) * block.PixelsPerRowPadded * nBytesPerPixel == nDataBytes;
}

// Example: after 64 raw rows, the next raw block must start at row 64 with the same padded width.
// A page that started as JPEG cannot continue with raw rows.
bool BlockFitsPage(const ImageBlock &block, const PageSoFar &page)
{
    // The first block fixes the page's row width and kind of data; each raw
    // block goes on at the row where the one before ended.
    const bool bJpeg = block.DataType == kJpegDataType;
    if (!page.bStarted)
        return bJpeg || block.RowNumber == 0;
    if (bJpeg != page.bJpeg || (block.NumberOfRows > 0 && block.PixelsPerRowPadded != page.nWidth))
        return false;
    return bJpeg || block.RowNumber == page.nRows;
}

// Sets nDataType to 2 for JPEG or 1 for raw, and the next block's fit check reads it back. Raw
// rows are sharpened, using their first row number, and then gamma-corrected in place before
// GetImageData writes them.
void MProtocol::TreatRows(ScanObj &scan, int nFirstRow)
{
    if (m_block.DataType == kJpegDataType) {
        scan.nDataType = 2;
        return;
    }
    scan.nDataType = 1;
    if (m_rows.isEmpty())
        return;
    auto *pData = reinterpret_cast<unsigned char *>(m_rows.data());
    scan.ImgSharp(m_block.NumberOfRows, pData, nFirstRow);
    scan.ImgGamma(m_block.NumberOfRows, pData);
}

// Opens a page's data file and zeroes its byte count, reported sizes and progress before the first
// block. The file is recorded as the first one only when g_nHasScanImageIndex is 0.
int MProtocol::StartPage(ScanObj &scan)
{
    const int r = scan.CreateDataFile();
    if (r != ScanStatus_OK)
        return r;
    scan.m_nDataSize = 0;
    scan.scanInfo.nReportWidth = 0;
    scan.scanInfo.nReportHeight = 0;
    scan.scanInfo.nReportHeightR = 0;
    scan.ReportStatus(ScanStatus_Progress, 0);
    if (g_nHasScanImageIndex == 0)
        scan.strLogFirstFile = scan.scanInfo.strFile;
    return ScanStatus_OK;
}

int MProtocol::GetImageData(ScanObj &scan, const ScanHeader &header)
{
    OutputString(QStringLiteral("GetImageData: scanH.Param1 = %1").arg(header.Param1));
    TScanInfo &info = scan.scanInfo;
    // A block goes to the back file and row count only when Param1 is 1 and the job writes
    // separate duplex files; every other block goes to the front.
    const bool bBack = header.Param1 == 1 && scan.bDuplexFiles;
    int &nRows = bBack ? info.nReportHeightR : info.nReportHeight;
    QFile &file = bBack ? scan.m_CurSaveFile_R : scan.m_CurSaveFile;
    if (!file.isOpen()) {
        OutputString(QStringLiteral("GetImageData: no page started"));
        return ScanStatus_Error_Interrupt;
    }
    int r = ReadImageBlock(scan, header, file.size());
    if (r != ScanStatus_OK)
        return r;
    PageSoFar page;
    // The page counts as started once either side's rows or the width is non-zero. Both sides
    // therefore share one width and one kind of data.
    page.bStarted = info.nReportHeight != 0 || info.nReportHeightR != 0 || info.nReportWidth != 0;
    page.nRows = nRows;
    page.nWidth = info.nReportWidth;
    page.bJpeg = scan.nDataType == 2;
    if (!BlockFitsPage(m_block, page)) {
        OutputString(QStringLiteral("GetImageData: block of row %1, %2 rows of %3 pixels, type %4 does not fit "
                                    "the page (%5 rows of %6 pixels so far)")
                         .arg(m_block.RowNumber).arg(m_block.NumberOfRows).arg(m_block.PixelsPerRowPadded)
                         .arg(m_block.DataType).arg(nRows).arg(info.nReportWidth));
        return ScanStatus_Error_Interrupt;
    }
    if (m_block.NumberOfRows > 0)
        info.nReportWidth = m_block.PixelsPerRowPadded;
    TreatRows(scan, nRows);
    if (!m_rows.isEmpty()) {
        r = scan.WriteToDataFile(file, m_rows.constData(), m_rows.size());
        if (r != ScanStatus_OK)
            return r;
    }
    // A JPEG block's row count replaces the total, while a raw block's is added: 64 rows after 128
    // make 192.
    nRows = (m_block.DataType == kJpegDataType && !m_rows.isEmpty()) ? m_block.NumberOfRows
                                                                      : nRows + m_block.NumberOfRows;
    // Back-side blocks are not logged, not counted into m_nDataSize and not reported as progress.
    if (bBack)
        return ScanStatus_OK;
    OutputString(QStringLiteral("DataType = %1, RowNumber = %2, NumberOfRows = %3, BytesPerPixelPerColor = %4")
                     .arg(m_block.DataType).arg(m_block.RowNumber).arg(m_block.NumberOfRows)
                     .arg(m_block.BytesPerPixelPerColor));
    OutputString(QStringLiteral("PixelsPerRow = %1, PixelsPerRowPadded = %2")
                     .arg(m_block.PixelsPerRow).arg(m_block.PixelsPerRowPadded));
    // The count includes the 24-byte block header.
    scan.m_nDataSize += static_cast<int>(header.DataLength);
    const QString strBlock = QStringLiteral("nDataLen = %1, block.size = %2 \r\n").arg(header.DataLength).arg(m_rows.size());
    scan.strLog += strBlock;
    OutputString(strBlock);
    // Progress comes from front rows: 1754 of 3508 is 50 percent, capped at 100, and skipped when
    // the height is 0.
    if (info.nImageHeight > 0) {
        const int nPercent = static_cast<int>(std::min<qint64>(100, qint64(info.nReportHeight) * 100 / info.nImageHeight));
        OutputString(QStringLiteral("nPercent = %1%").arg(nPercent));
        scan.ReportStatus(ScanStatus_Progress, nPercent);
    }
    return ScanStatus_OK;
}

void MProtocol::DiscardOpenPages(ScanObj &scan)
{
    scan.DiscardDataFiles();
}

// Drops any open pages first. After a device abort, it sets the global flag and uses the stored
// status to choose the result. The release is skipped after an interruption, and its answer is
// read but ignored. Finally the result is reported and the handle closed.
void MProtocol::ErrorExit(ScanObj &scan, int r)
{
    DiscardOpenPages(scan);
    if (r == ScanStatus_Error_Socket)
        return;   // the socket error was reported already
    if (r == ScanStatus_Error_DeviceAbort) {
        g_bHasAbortScan = true;
        r = GetStatus_M_AbortScan(m_header.Status);
    }
    if (r != ScanStatus_Error_Interrupt && SendMsg(scan, Msg_ReleaseScanResource, 0) == ScanStatus_OK) {
        unsigned nMsg = Msg_ReleaseScanResource;
        GetRespond(scan, nMsg);
    }
    scan.ReportStatus(r);
    scan.CloseScanHandle();
}

void MProtocol::EndJob(ScanObj &scan)
{
    // A release that cannot be sent is passed over as well; the job is still reported as
    // successful and the handle closed.
    if (SendMsg(scan, Msg_ReleaseScanResource, 0) == ScanStatus_OK) {
        unsigned nMsg = Msg_ReleaseScanResource;
        GetRespond(scan, nMsg);   // the device's answer does not change the result
    }
    scan.ReportStatus(ScanStatus_OK);
    scan.CloseScanHandle();
}
