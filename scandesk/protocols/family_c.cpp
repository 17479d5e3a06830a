/*
 * Drives one scan job of the C family as a state machine and stores its raw rows in the job's data
 * file. Run resets the job state on the ScanObj and calls Step until the Release state sets
 * m_bDone or a step fails, in which case ErrorExit discards the page. Step sends 4-byte host
 * messages with SendMsg_C and reads 8-byte device messages with GetRespond_C, which decodes them
 * through ParseDeviceMsg_C and StatusOfDeviceMsg_C. SendJobSetting_C fixes the page geometry, and
 * the page size it stores in m_nPageBytes bounds every data block that GetImageData_C later
 * accepts.
 */
#include "family_c.h"

#include <QtEndian>

#include <algorithm>
#include <climits>

#include "appglobals.h"
#include "logging.h"
#include "scanobj.h"
#include "uitext.h"

namespace {
constexpr int kMsgBytes = 4;
constexpr int kDeviceMsgBytes = 8;
// Rows are read and treated in pieces of about this size, so that a large
// announced block never needs a buffer of its size.
constexpr int kPieceBytes = 1 << 20;

// Rounds up to a multiple of 32 by integer division: 2551 gives 2582 / 32 = 80, times 32 = 2560,
// while a multiple such as 2560 stays as it is.
int RoundUp32(int n)
{
    return (n + 31) / 32 * 32;
}

// Width and length of the area in 1/1200 inch.
void Geometry_C(const QString &strArea, int &nWidth, int &nLength)
{
    // Any area text other than the four listed cases falls to the default size, including text id
    // 25, which has no case of its own.
    switch (FindUiText(strArea, {22, 23, 24, 25, 26})) {
    case 22: nWidth = 9921; nLength = 14032; break;
    case 23: nWidth = 6992; nLength = 9921; break;
    case 24: nWidth = 8600; nLength = 12140; break;
    case 26: nWidth = 10208; nLength = 13200; break;
    default: nWidth = 10204; nLength = 14032; break;   // whole flatbed and the rest
    }
}
} // namespace

// w[0] is never sent. Word i goes to bytes (i - 1) * 4 to (i - 1) * 4 + 3, so word 27, the width,
// starts at byte 104 of the 160-byte block. Words not set here go out as zero.
QByteArray BuildJobSettings_C(bool bColour, int nDpi, int nWidth32, int nLength32)
{
    qint32 w[kJobSettingWords_C + 1] = {};   // 1-based as the words are numbered
    w[6] = 8500;
    w[7] = 11690;
    w[8] = -127, w[9] = 127, w[10] = 1;
    w[11] = -127, w[12] = 127, w[13] = 1;
    w[15] = 7;
    w[16] = 5100, w[17] = -945, w[18] = 1000;
    w[19] = bColour ? 4 : 2;
    w[20] = bColour ? 24 : 8;
    w[23] = nDpi;
    w[24] = nDpi;
    w[27] = nWidth32;
    w[28] = nLength32;
    w[36] = 1;
    w[38] = 1;
    QByteArray block(kJobSettingWords_C * 4, '\0');
    for (int i = 1; i <= kJobSettingWords_C; ++i)
        qToBigEndian(w[i], block.data() + (i - 1) * 4);
    return block;
}

// p must point at the 8 bytes of one message; the length is read little-endian from bytes 1 to 4.
DeviceMsg_C ParseDeviceMsg_C(const unsigned char *p)
{
    DeviceMsg_C msg;
    msg.nMsg = p[0];
    msg.nLength = qFromLittleEndian<quint32>(p + 1);
    msg.nStatus = p[1];
    msg.nDetail = p[4];
    msg.nParam2 = p[7];
    return msg;
}

// Status 0 and status 1 map directly and status 15 goes through the detail table below. Any other
// status is logged and counted as OK, so the job keeps waiting.
int StatusOfDeviceMsg_C(const DeviceMsg_C &msg)
{
    switch (msg.nStatus) {
    case 0:
        OutputString(QStringLiteral("ScanStatus_OK"));
        return ScanStatus_OK;
    case 1:
        OutputString(QStringLiteral("ScanStatus_Error_MFPCancle"));
        return ScanStatus_Error_MFPCancle;
    case 15:
        break;
    default:
        if (msg.nStatus == 2)
            OutputString(QStringLiteral("合并扫描等待用户操作"));
        OutputString(QStringLiteral("unknow msg: nMsg = %1").arg(msg.nMsg));
        return ScanStatus_OK;
    }
    OutputString(QStringLiteral("MFP有错误发生"));
    static const struct {
        int nDetail;
        const char *pszText;
        int nStatus;
    } kDetails[] = {
        {1, "FW接收到无效指令", ScanStatus_Error_Interrupt},
        {2, "MFP忙", ScanStatus_Error_Busy},
        {3, "无法设置参数，参数ID无法识别", ScanStatus_Error_Interrupt},
        {4, "无法设置参数，数据长度不符要求", ScanStatus_Error_Interrupt},
        {5, "参数在使用中", ScanStatus_Error_Interrupt},
        {6, "内存不足，停止扫描", ScanStatus_Error_Interrupt},
    };
    // A detail missing from the table still counts as an error and interrupts the job.
    for (const auto &row : kDetails) {
        if (row.nDetail == msg.nDetail) {
            OutputString(QString::fromUtf8(row.pszText));
            return row.nStatus;
        }
    }
    OutputString(QStringLiteral("other error"));
    return ScanStatus_Error_Interrupt;
}

// Only the first byte carries the message code; a short write counts as an interrupted job.
int ScanFamilyC::SendMsg_C(ScanObj &scan, unsigned char nMsg)
{
    const unsigned char msg[kMsgBytes] = {nMsg, 0, 0, 0};
    const int nRet = scan.Write(msg, kMsgBytes);
    OutputString(QStringLiteral("SendMsg: nMsg = %1, nDataLength = 4, nRet = %2").arg(nMsg).arg(nRet));
    return nRet == kMsgBytes ? ScanStatus_OK : ScanStatus_Error_Interrupt;
}

// nMsg is both input and output: when the caller passes Msg_Any_C, it receives the code of the
// message actually read, and Step uses it to choose what to do next. A data message needs both out
// pointers, so one that arrives while Lock or Settings waits (both pass null) ends the job with an
// interrupt.
int ScanFamilyC::GetRespond_C(ScanObj &scan, unsigned &nMsg, int *pRetVal1, int *pRetVal2)
{
    OutputString(QStringLiteral("GetRespond_C: nMsg = %1").arg(scan.GetMsgName(static_cast<int>(nMsg))));
    QByteArray buf;
    const int nRead = scan.Read(buf, kDeviceMsgBytes);
    if (nRead != ScanStatus_OK) {
        OutputString(QStringLiteral("Read Error: ScanStatus_Error_Interrupt"));
        return nRead;
    }
    const DeviceMsg_C msg = ParseDeviceMsg_C(reinterpret_cast<const unsigned char *>(buf.constData()));
    if (nMsg == Msg_Any_C)
        nMsg = msg.nMsg;
    switch (msg.nMsg) {
    case Msg_ScanImageData_C:
        if (!pRetVal1 || !pRetVal2) {
            OutputString(QStringLiteral("pRetVal1 == NULL || pRetVal2 == NULL"));
            return ScanStatus_Error_Interrupt;
        }
        // Lengths beyond int are refused with the block (GetImageData_C).
        *pRetVal1 = msg.nLength > quint32(INT_MAX) ? -1 : static_cast<int>(msg.nLength);
        *pRetVal2 = msg.nParam2;
        return ScanStatus_OK;
    case Msg_ScanStatus_C:
        return StatusOfDeviceMsg_C(msg);
    default:
        OutputString(QStringLiteral("unknow msg: nMsg = %1").arg(msg.nMsg));
        return ScanStatus_OK;
    }
}

// Worked example at 300 dpi with the default area: the width is 300 * 10204 / 1200 = 2551 pixels,
// padded to 2560, and the height is 300 * 14032 / 1200 = 3508 rows, padded to 3520. The settings
// block announces the padded sizes, and in colour a whole page is 2560 * 3 * 3520 = 27,033,600
// bytes.
int ScanFamilyC::SendJobSetting_C(ScanObj &scan)
{
    const int nDpi = GetResolution(scan.strResolution);
    scan.scanInfo.nDpi = nDpi;
    int nWidth = 0, nLength = 0;
    Geometry_C(scan.strArea, nWidth, nLength);
    TScanInfo &info = scan.scanInfo;
    info.nImageWidth = nDpi * nWidth / 1200;
    info.nImageHeight = nDpi * nLength / 1200;
    const int nWidth32 = RoundUp32(info.nImageWidth);
    m_nImageHeight32 = RoundUp32(info.nImageHeight);
    info.nReportWidth = nWidth32;
    // Black and white and halftone are scanned as grey.
    const bool bColour = scan.strColor == GetString(14);
    info.nBytesPerPixel = bColour ? 3 : 1;
    scan.CopyJobTexts();
    // The whitening margins are 1.5 mm on the left and 2 mm at the top, converted to pixels at
    // 25.4 mm to the inch and truncated: at 300 dpi that is 17 and 23 pixels.
    info.nSharpLeftLen = static_cast<int>(1.5 * nDpi / 25.4);
    info.nSharpTopLen = static_cast<int>(2.0 * nDpi / 25.4);
    info.nSharpRightLen = 0;
    info.nSharpBottomLen = 0;
    m_nPageBytes = qint64(nWidth32) * info.nBytesPerPixel * m_nImageHeight32;
    const QByteArray block = BuildJobSettings_C(bColour, nDpi, nWidth32, m_nImageHeight32);
    const int nRet = scan.Write(reinterpret_cast<const unsigned char *>(block.constData()), block.size());
    return nRet == block.size() ? ScanStatus_OK : ScanStatus_Error_Interrupt;
}

// Reads one announced data block of nDataLen bytes in pieces of whole rows, treats each piece with
// ImgSharp and ImgGamma, and appends it to the open data file. With 2560-pixel colour rows (7680
// bytes), a piece holds at most 1048576 / 7680 = 136 rows. A row wider than a whole piece still
// gives one row per piece, through the max with 1.
int ScanFamilyC::GetImageData_C(ScanObj &scan, int nDataLen)
{
    TScanInfo &info = scan.scanInfo;
    // A block longer than a whole page is no image data of this job.
    if (nDataLen <= 0 || nDataLen > m_nPageBytes) {
        OutputString(QStringLiteral("GetImageData_C: refused block length %1").arg(nDataLen));
        return ScanStatus_Error_Interrupt;
    }
    const int nRowBytes = info.nReportWidth * info.nBytesPerPixel;
    const int nPieceRows = std::max(1, kPieceBytes / nRowBytes);
    QByteArray piece;
    int nLeft = nDataLen;
    while (nLeft > 0) {
        // Whole rows while they last; a partial row at the end is stored as it came.
        const int nSize = nLeft >= nRowBytes ? std::min(nLeft / nRowBytes, nPieceRows) * nRowBytes : nLeft;
        const int nRead = scan.Read(piece, nSize);
        if (nRead != ScanStatus_OK)
            return nRead;
        const int nRows = nSize / nRowBytes;
        auto *pData = reinterpret_cast<unsigned char *>(piece.data());
        // Before its increment below, nReportHeight is the row number where this piece starts,
        // which is what ImgSharp receives.
        scan.ImgSharp(nRows, pData, info.nReportHeight);
        scan.ImgGamma(nRows, pData);
        const int nWrite = scan.WriteToDataFile(scan.m_CurSaveFile, piece.constData(), nSize);
        if (nWrite != ScanStatus_OK)
            return nWrite;
        scan.m_nDataSize += nSize;
        info.nReportHeight += nRows;
        nLeft -= nSize;
    }
    scan.strLog += QStringLiteral("nDataLen = %1, block.size = %2 \r\n").arg(nDataLen).arg(nDataLen);
    OutputString(scan.strLog);
    // For example, 1754 rows of 3508 report 50; the min caps the value at 100 because the padded
    // rows can exceed nImageHeight.
    const int nPercent = info.nImageHeight > 0 ? std::min(100, info.nReportHeight * 100 / info.nImageHeight) : 0;
    OutputString(QStringLiteral("fPercent = %1%").arg(nPercent));
    scan.ReportStatus(ScanStatus_Progress, nPercent);
    return ScanStatus_OK;
}

// These are reset before the first Step because a leftover m_nDataSize or m_bAbortSent from an
// earlier job would end the Any state at its first status message.
void ScanFamilyC::Run(ScanObj &scan)
{
    scan.bCancel = false;
    scan.m_nDataSize = 0;
    scan.nDataType = 1;
    scan.bDuplexFiles = false;
    scan.strLog.clear();
    scan.scanInfo.nReportHeight = 0;
    scan.ReportStatus(ScanStatus_Start);
    scan.clearRemainData();
    m_state = State::Lock;
    m_bDone = false;
    m_bAbortSent = false;
    while (!m_bDone) {
        int r = ScanStatus_OK;
        // The stop goes to the device once; its next status ends the job.
        if (scan.bCancel && !m_bAbortSent) {
            m_bAbortSent = true;
            r = SendMsg_C(scan, Msg_Abortscanjob_C);
        }
        if (r == ScanStatus_OK)
            r = Step(scan);
        if (r != ScanStatus_OK) {
            ErrorExit(scan, r);
            return;
        }
    }
}

// Each call handles one state and returns. Lock and Settings move to the next state even when they
// fail, but a failed result makes Run leave through ErrorExit.
int ScanFamilyC::Step(ScanObj &scan)
{
    unsigned nMsg = Msg_ScanStatus_C;
    int r = ScanStatus_OK;
    switch (m_state) {
    case State::Lock:
        r = SendMsg_C(scan, Msg_LockScanResource_C);
        if (r == ScanStatus_OK)
            r = GetRespond_C(scan, nMsg, nullptr, nullptr);
        m_state = State::Settings;
        return r;
    case State::Settings:
        r = SendMsg_C(scan, Msg_SetScanJobSettings_C);
        if (r == ScanStatus_OK)
            r = SendJobSetting_C(scan);
        if (r == ScanStatus_OK)
            r = GetRespond_C(scan, nMsg, nullptr, nullptr);
        m_state = State::Any;
        return r;
    case State::Any: {
        nMsg = Msg_Any_C;
        int nLength = 0, nParam2 = 0;
        r = GetRespond_C(scan, nMsg, &nLength, &nParam2);
        if (r != ScanStatus_OK)
            return r;
        if (nMsg == Msg_ScanImageData_C) {
            // The data file is created at the first data block only, so a job that ends without
            // data leaves no file behind.
            if (scan.m_nDataSize == 0 && !scan.m_CurSaveFile.isOpen()) {
                r = scan.CreateDataFile();
                if (r != ScanStatus_OK)
                    return r;
                scan.scanInfo.nReportHeight = 0;
                scan.ReportStatus(ScanStatus_Progress, 0);
            }
            return GetImageData_C(scan, nLength);
        }
        // A status before any data keeps the job waiting; after data (or
        // after the stop) it ends the page.
        if (nMsg == Msg_ScanStatus_C && (m_bAbortSent || scan.m_nDataSize > 0))
            m_state = State::Release;
        return ScanStatus_OK;
    }
    case State::Release:
        // The result of the release message is not checked; the page is handled either way.
        SendMsg_C(scan, Msg_ReleaseScanResource_C);
        if (m_bAbortSent) {
            scan.DiscardDataFiles();   // the stopped page is not handed over
        } else {
            scan.CloseDataFile();
            scan.strLogResult = GetString(180);
            scan.DataHandle();
        }
        scan.ReportStatus(ScanStatus_OK);
        scan.CloseScanHandle();
        m_bDone = true;
        return ScanStatus_OK;
    }
    return ScanStatus_OK;
}

// Receives the failing status. If the user asked to stop and no stop was sent, the stop is sent
// now and its send result replaces r.
void ScanFamilyC::ErrorExit(ScanObj &scan, int r)
{
    // No half page stays behind.
    scan.DiscardDataFiles();
    if (scan.bCancel && !m_bAbortSent) {
        m_bAbortSent = true;
        r = SendMsg_C(scan, Msg_Abortscanjob_C);
    }
    SendMsg_C(scan, Msg_ReleaseScanResource_C);
    scan.ReportStatus(r);
    scan.CloseScanHandle();
}
