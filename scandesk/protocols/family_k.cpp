/*
 * Runs a K-family scan job over USB. Run resets both pipe pairs and locks the scanner by
 * exchanging XML documents on the resource pipes. SetUp then sends a command sequence on the
 * command pipes: interface version, inquiry, config read, patch and write-back, paper check,
 * cameras, windows, window order and scan begin. Pages polls for image headers, and GetImageData_K
 * pulls each page in chunks into a data file. Finish stops the scan if it began, unlocks and
 * reports. Every command reply ends in a status block whose result byte GetStatus_K maps to a job
 * status, and the shared epWrite/epRead pair on ScanObj decides which pipes each Write and Read_K
 * use.
 */
#include "family_k.h"

#include "appglobals.h"
#include "logging.h"
#include "scannertable.h"
#include "scanobj.h"
#include "uitext.h"

namespace {
constexpr int kReplyChunk = 10240;
constexpr unsigned char kResourceOut = 0x01, kResourceIn = 0x81, kCommandOut = 0x02, kCommandIn = 0x82;
// With the 1.5 s pause taken after each refused try, 20 tries wait about 30 s in all.
constexpr int kLockTries = 20;          // waking devices are asked again, 1.5 s apart
// 3000 waits of 100 ms let a job wait about 300 s for its next image.
constexpr int kNotReadyWaits = 3000;    // "no image ready" is asked again, 100 ms apart

// Selects the pipe pair the job's Write and Read_K use.
void UseChannel(ScanObj &scan, bool bResource)
{
    // Write and Read_K go through these two fields, so whoever selects the resource pair must
    // select the command pair again before the next command; ResourceExchange does so.
    scan.epWrite = bResource ? kResourceOut : kCommandOut;
    scan.epRead = bResource ? kResourceIn : kCommandIn;
}

// Length x width of the area in 1/1200 inch.
void Geometry_K(const QString &strArea, int &nLength, int &nWidth)
{
    // FindUiText gives the listed id the area text matches. For example, id 23 gives 9921 x 6992,
    // which GetImageData_K turns into 2480 x 1748 pixels at 300 dpi.
    switch (FindUiText(strArea, {23, 29, 24, 26, 27, 28})) {
    case 23: nLength = 9921; nWidth = 6992; break;
    case 29: nLength = 6992; nWidth = 4960; break;
    case 24: nLength = 12140; nWidth = 8600; break;
    case 26: nLength = 13200; nWidth = 10208; break;
    case 27: nLength = 16820; nWidth = 10204; break;
    case 28: nLength = 15592; nWidth = 10204; break;
    default: nLength = 14032; nWidth = 9921; break;   // A4, A3 and the rest
    }
}
} // namespace

int ScanFamilyK::SendMsg_K(ScanObj &scan, unsigned short nMsg, unsigned int nSize)
{
    // An unknown message id fails before anything is written.
    const CommandInfo_K *pCmd = FindCommand_K(nMsg);
    if (!pCmd)
        return ScanStatus_Error_Communication;
    // Only image requests carry the caller's size. Every other block uses the table's fixed data
    // length, so the nSize default of 0 does not matter for them.
    const QByteArray block = CommandBlock_K(*pCmd, nMsg == Msg_RequestImage_K ? nSize : unsigned(pCmd->nDataLength));
    const int nRet = scan.Write(reinterpret_cast<const unsigned char *>(block.constData()), block.size());
    OutputString(QStringLiteral("SendMsg_K: nMsg = %1, block.size = %2, nRet = %3")
                     .arg(scan.GetMsgName(nMsg))
                     .arg(block.size())
                     .arg(nRet));
    // A short write counts as a communication failure.
    return nRet == block.size() ? ScanStatus_OK : ScanStatus_Error_Communication;
}

int ScanFamilyK::SendData_K(ScanObj &scan, const QByteArray &data)
{
    const int nRet = scan.Write(reinterpret_cast<const unsigned char *>(data.constData()), data.size());
    return nRet == data.size() ? ScanStatus_OK : ScanStatus_Error_Communication;
}

int ScanFamilyK::GetRespond_K(ScanObj &scan, unsigned short nMsg, QByteArray &data, unsigned int nSize)
{
    OutputString(QStringLiteral("GetRespond_K: nMsg = %1").arg(scan.GetMsgName(nMsg)));
    data.clear();
    const CommandInfo_K *pCmd = FindCommand_K(nMsg);
    if (!pCmd)
        return ScanStatus_Error_Communication;
    // Uses the same size rule as SendMsg_K, so the length read matches the length the block
    // announced.
    const int nLength = nMsg == Msg_RequestImage_K ? static_cast<int>(nSize) : pCmd->nDataLength;
    QByteArray status;
    int nActual = 0;
    // Commands that send data to the host are read for exactly nLength bytes first. A device that
    // refuses the data phase sends the status block in its place, which is recognised by its
    // length.
    if (pCmd->bDeviceToHost && nLength > 0) {
        QByteArray first;
        const int r = scan.Read_K(first, nLength, nActual, kReplyChunk);
        if (r != ScanStatus_OK)
            return r;
        if (nActual == nLength)
            data = first.left(nActual);
        else if (nActual == kStatusBlockBytes_K)
            status = first.left(nActual);   // the data phase was refused
        // A transfer of any other length is not this reply's data.
    }
    // When the first transfer was not the status block, the status block follows as its own read
    // and must have exactly the block length.
    if (status.isEmpty()) {
        const int r = scan.Read_K(status, kStatusBlockBytes_K, nActual, kReplyChunk);
        if (r != ScanStatus_OK)
            return r;
        if (nActual != kStatusBlockBytes_K)
            return ScanStatus_Error_Communication;
    }
    // The ninth byte of the status block holds the result. Because data stays empty after a first
    // transfer of another length, callers check sizes themselves (SetUp the config, GetImageData_K
    // each chunk).
    return GetStatus_K(static_cast<unsigned char>(status[8]));
}

int ScanFamilyK::Command_K(ScanObj &scan, unsigned short nMsg, QByteArray &data, unsigned int nSize)
{
    const int r = SendMsg_K(scan, nMsg, nSize);
    return r == ScanStatus_OK ? GetRespond_K(scan, nMsg, data, nSize) : r;
}

int ScanFamilyK::CommandWithData_K(ScanObj &scan, unsigned short nMsg, const QByteArray &data)
{
    // The block uses the table's data length, and the host data follows as a separate write. The
    // reply's data phase, if any, is dropped into a local.
    int r = SendMsg_K(scan, nMsg);
    if (r == ScanStatus_OK)
        r = SendData_K(scan, data);
    QByteArray none;
    return r == ScanStatus_OK ? GetRespond_K(scan, nMsg, none) : r;
}

int ScanFamilyK::ResourceExchange(ScanObj &scan, unsigned short nMsg, const QByteArray &doc, QByteArray &reply)
{
    UseChannel(scan, true);
    int r = SendData_K(scan, doc);
    int nActual = 0;
    if (r == ScanStatus_OK) {
        OutputString(QStringLiteral("GetRespond_K: nMsg = %1").arg(scan.GetMsgName(nMsg)));
        // The reply may be up to kLockReplyMaxBytes_K bytes; nActual tells how much came.
        r = scan.Read_K(reply, kLockReplyMaxBytes_K, nActual, kReplyChunk);
        if (r != ScanStatus_OK)
            OutputString(QStringLiteral("Read Error: ScanStatus_Error_Interrupt"));
    }
    UseChannel(scan, false);
    // On failure the reply is emptied, so no partial XML reaches the parsers.
    reply.truncate(r == ScanStatus_OK ? nActual : 0);
    return r == ScanStatus_OK ? ScanStatus_OK : ScanStatus_Error_Communication;
}

int ScanFamilyK::LockScanResource_K(ScanObj &scan)
{
    QByteArray reply;
    int r = ResourceExchange(scan, Msg_LockScanResource_K, LockDocument_K(), reply);
    if (r != ScanStatus_OK)
        return r;
    // Stores the device's lock id and gives OK or a KResult_ code (again, waking or busy, as Run
    // maps them).
    r = ParseLockReply_K(reply, m_strLockId);
    // A lock that could not be given back is no lock to scan under.
    QByteArray unlock;
    if (r == ScanStatus_OK && !UnlockDocument_K(m_strLockId, unlock)) {
        OutputString(QStringLiteral("LockScanResource_K: unusable lock id"));
        return ScanStatus_Error_Communication;
    }
    // The pause is taken here, so the retry loop in Lock runs at this pace, and a stop is seen
    // only between tries.
    if (r == KResult_LockAgain)
        scan.Sleep(1500);
    return r;
}

int ScanFamilyK::Lock(ScanObj &scan)
{
    int r = KResult_LockAgain;
    // The loop ends on any result other than KResult_LockAgain, on a stop, or after 20 tries. A
    // device answering "again" every time leaves KResult_LockAgain after about 30 s, and a stop
    // set before the first try returns it without touching the device.
    for (int nTry = 0; nTry < kLockTries && r == KResult_LockAgain && !scan.bCancel; ++nTry)
        r = LockScanResource_K(scan);
    return r;
}

int ScanFamilyK::UnLockScanResource_K(ScanObj &scan)
{
    QByteArray doc;
    if (!UnlockDocument_K(m_strLockId, doc)) {
        OutputString(QStringLiteral("UnLockScanResource_K fail"));
        return ScanStatus_Error_Communication;
    }
    QByteArray reply;
    const bool bOk = ResourceExchange(scan, Msg_UnLockScanResource_K, doc, reply) == ScanStatus_OK &&
                     reply.contains("<status>success</status>");
    OutputString(bOk ? QStringLiteral("UnLockScanResource_K success") : QStringLiteral("UnLockScanResource_K fail"));
    return bOk ? ScanStatus_OK : ScanStatus_Error_Communication;
}

void ScanFamilyK::ResetBoth(ScanObj &scan)
{
    // Once addressed through each pipe pair.
    UseChannel(scan, true);
    scan.clearRemainData();
    UseChannel(scan, false);
    scan.clearRemainData();
}

void ScanFamilyK::Run(ScanObj &scan)
{
    // Per-job members are reset because Finish relies on m_bScanBegun and the unlock on
    // m_strLockId.
    m_strLockId.clear();
    m_bScanBegun = false;
    m_bPaper = true;
    scan.bCancel = false;
    scan.bDuplexFiles = false;
    scan.strLog.clear();
    const int nSource = FindUiText(scan.strSource, {11, 141, 12, 13});
    // Only the source matching id 13 is two-sided, and it makes SetUp create two cameras and two
    // windows.
    m_bTwoSided = nSource == 13;
    m_nDpi = GetResolution(scan.strResolution);
    const int nColour = FindUiText(scan.strColor, {14, 15});
    // The area matching string 129 is refused for two colour and resolution pairs before the
    // device is touched, so no lock is taken or released.
    if (scan.strArea == GetString(129) && ((nColour == 15 && m_nDpi == 1200) || (nColour == 14 && m_nDpi == 600))) {
        scan.ReportStatus(ScanStatus_Error_Size);
        scan.CloseScanHandle();
        return;
    }
    ResetBoth(scan);
    scan.ReportStatus(ScanStatus_Start);
    scan.ReportStatus(ScanStatus_ProgressRange, 0);

    int r = Lock(scan);
    if (r != ScanStatus_OK) {
        // Not locked: nothing to unlock. A busy device is the job's busy.
        if (r == KResult_LockAgain || r == KResult_LockWaking)
            r = ScanStatus_Error_ConnectFail;
        else if (r == KResult_LockBusy)
            r = ScanStatus_Error_Busy;
        // A stop during locking ends the job as OK rather than as a failure.
        scan.ReportStatus(scan.bCancel ? ScanStatus_OK : r);
        scan.CloseScanHandle();
        return;
    }
    // Once locked, every path goes through Finish, so a failed setup or page loop still unlocks.
    r = SetUp(scan);
    if (r == ScanStatus_OK)
        r = Pages(scan);
    Finish(scan, r);
}

int ScanFamilyK::SetUp(ScanObj &scan)
{
    QByteArray data;
    int r = Command_K(scan, Msg_CheckInterfaceVersion_K, data);
    if (r == ScanStatus_OK)
        r = Command_K(scan, Msg_Inquiry_K, data);
    if (r != ScanStatus_OK)
        return r;
    // A negative type from the inquiry is treated as 0.
    m_nFlatbedType = std::max(0, FlatbedTypeOfInquiry_K(data));
    r = Command_K(scan, Msg_GetConfig_K, m_config);
    if (r != ScanStatus_OK)
        return r;
    // The config is patched and written back whole, so a reply of another size is refused.
    if (m_config.size() != kConfigBytes_K)
        return ScanStatus_Error_Communication;
    const int nSource = FindUiText(scan.strSource, {11, 141});
    // Id 11 gives code 5, id 141 gives code 6, and any other source, the two-sided one included,
    // gives 0.
    const int nSourceCode = nSource == 11 ? 5 : nSource == 141 ? 6 : 0;
    const bool bCard = scan.strPreSetName == GetString(138);
    ApplyConfig_K(m_config, bCard, nSourceCode, m_nFlatbedType == 3);
    r = CommandWithData_K(scan, Msg_SetConfig_K, m_config);
    if (r == ScanStatus_OK)
        r = Command_K(scan, Msg_GetPaperDetected_K, data);
    if (r != ScanStatus_OK)
        return r;
    // A zero first byte means no paper. It fails only feeder jobs: code 0, or code 6 on flatbed
    // type 0. Code 6 on flatbed type 3, for example, carries on.
    if (data.size() >= 1 && data.at(0) == '\0') {
        OutputString(QStringLiteral("ScanStatus_Error_FeedNoDoc"));
        m_bPaper = false;
    }
    const bool bFeederJob = nSourceCode == 0 || (nSourceCode == 6 && m_nFlatbedType == 0);
    if (!m_bPaper && bFeederJob)
        return ScanStatus_Error_FeedNoDoc;
    // A stop here returns OK before any camera exists; Finish then skips stop and end because the
    // scan never began.
    if (scan.bCancel)
        return ScanStatus_OK;

    // Cameras, then their windows, the order and the start.
    Geometry_K(scan.strArea, m_nLength1200, m_nWidth1200);
    const int nColour = FindUiText(scan.strColor, {14, 15});
    WindowSettings_K window;
    // Id 14 gives code 2 and 3 bytes per pixel, id 15 gives code 1, and anything else gives 0,
    // which also sets data type 1.
    window.nColourCode = nColour == 14 ? 2 : nColour == 15 ? 1 : 0;
    window.nDpi = m_nDpi;
    window.nWidth1200 = m_nWidth1200;
    window.nLength1200 = m_nLength1200;
    window.bCard = bCard;
    window.nThreshold = scan.nThreshold;
    window.bSkipBlank = scan.bSkipBlank;
    const int nCameras = m_bTwoSided ? 2 : 1;
    // Windows name their camera by index, so all cameras are created first.
    for (int i = 0; i < nCameras && r == ScanStatus_OK; ++i)
        r = CommandWithData_K(scan, Msg_CreateCamera_K, CameraBlock_K(i));
    for (int i = 0; i < nCameras && r == ScanStatus_OK; ++i) {
        window.nCamera = i;
        r = CommandWithData_K(scan, Msg_WindowAdd_K, WindowBlock_K(window));
    }
    if (r == ScanStatus_OK)
        r = CommandWithData_K(scan, Msg_SetWindowOrder_K, WindowOrderBlock_K(m_bTwoSided));
    if (r == ScanStatus_OK && !scan.bCancel) {
        r = Command_K(scan, Msg_ScanBegin_K, data);
        // This is set even when ScanBegin fails, so Finish still sends stop and end.
        m_bScanBegun = true;
        // m_begin's chunk size later divides each page into requests.
        if (r == ScanStatus_OK && !ParseScanBegin_K(data, m_begin))
            r = ScanStatus_Error_Communication;
    }
    TScanInfo &info = scan.scanInfo;
    info.nDpi = m_nDpi;
    info.nBytesPerPixel = nColour == 14 ? 3 : 1;
    info.nSharpLeftLen = info.nSharpTopLen = info.nSharpRightLen = info.nSharpBottomLen = 0;
    scan.nDataType = window.nColourCode == 0 ? 1 : 2;
    scan.CopyJobTexts();
    return r;
}

int ScanFamilyK::Pages(ScanObj &scan)
{
    // Counts consecutive "not ready" answers only; it is reset after each header.
    int nWaits = 0;
    while (!scan.bCancel) {
        QByteArray data;
        const int r = Command_K(scan, Msg_RequestHeader_K, data);
        // The end-of-output status is the normal end of the job.
        if (r == KResult_EndOfOutput)
            return ScanStatus_OK;
        if (r == KResult_NoImageReady) {
            if (++nWaits > kNotReadyWaits)
                return ScanStatus_Error_Communication;
            scan.Sleep(100);
            continue;
        }
        if (r != ScanStatus_OK)
            return r;
        nWaits = 0;
        ImageHeader_K header;
        if (!ParseImageHeader_K(data, header))
            return ScanStatus_Error_Communication;
        // Each page is fetched whole, header then all its chunks, before the next header is asked
        // for.
        const int nImage = GetImageData_K(scan, header);
        if (nImage != ScanStatus_OK)
            return nImage;
    }
    return ScanStatus_OK;
}

int ScanFamilyK::GetImageData_K(ScanObj &scan, const ImageHeader_K &header)
{
    TScanInfo &info = scan.scanInfo;
    // With the default area at 300 dpi this gives 2480 x 3508.
    info.nImageWidth = m_nWidth1200 * m_nDpi / 1200;
    info.nImageHeight = m_nLength1200 * m_nDpi / 1200;
    const qint64 nWidth = header.nWidth1200 * m_nDpi / 1200;
    const qint64 nHeight = header.nHeight1200 * m_nDpi / 1200;
    OutputString(QStringLiteral("ImageSize = %1, nReportWidth = %2, nReportHeight = %3")
                     .arg(header.nImageSize)
                     .arg(nWidth)
                     .arg(nHeight));
    // The device's sizes bound what is fetched: a page that fits the
    // largest area, and no more bytes than its raw pixels.
    const qint64 nMaxBytes = nWidth * nHeight * info.nBytesPerPixel;
    // A 2480 x 3508 colour page, for example, allows at most 2480 * 3508 * 3 = 26,099,520 bytes.
    if (!scan.PageSizeFits(nWidth, nHeight) || header.nImageSize <= 0 || header.nImageSize > nMaxBytes)
        return ScanStatus_Error_Communication;
    info.nReportWidth = static_cast<int>(nWidth);
    info.nReportHeight = static_cast<int>(nHeight);
    info.nReportHeightR = 0;
    // A landscape page on a portrait area swaps the image size, except for the area matching
    // string 139.
    if (scan.strArea != GetString(139) && nWidth > nHeight && info.nImageWidth < info.nImageHeight)
        std::swap(info.nImageWidth, info.nImageHeight);

    scan.m_nDataSize = 0;
    scan.bDuplexFiles = false;
    int r = scan.CreateDataFile();
    if (r != ScanStatus_OK)
        return r;
    // Rounds up: for example, 100,000 bytes in 32,768-byte chunks take 4 requests, the last for
    // 1,696 bytes.
    const qint64 nChunks = (header.nImageSize + m_begin.nChunkSize - 1) / m_begin.nChunkSize;
    int nLastPercent = -1;
    for (qint64 i = 0; i < nChunks && !scan.bCancel; ++i) {
        const qint64 nLeft = header.nImageSize - scan.m_nDataSize;
        const int nThis = static_cast<int>(std::min<qint64>(m_begin.nChunkSize, nLeft));
        QByteArray chunk;
        r = Command_K(scan, Msg_RequestImage_K, chunk, static_cast<unsigned>(nThis));
        if (r == ScanStatus_OK && chunk.size() != nThis)
            r = ScanStatus_Error_Communication;
        if (r == ScanStatus_OK)
            r = scan.WriteToDataFile(scan.m_CurSaveFile, chunk.constData(), nThis);
        if (r != ScanStatus_OK) {
            // Any failed request or write drops the partial page file.
            scan.DiscardDataFiles();
            return r;
        }
        scan.m_nDataSize += nThis;
        // Percent of bytes fetched, reported only when it changes, so at most 101 reports per
        // page.
        const int nPercent = static_cast<int>(qint64(scan.m_nDataSize) * 100 / header.nImageSize);
        if (nPercent != nLastPercent) {
            nLastPercent = nPercent;
            scan.ReportStatus(ScanStatus_Progress, nPercent);
        }
    }
    if (header.bBlank || scan.bCancel) {
        // A blank or stopped page is not handed over; its file goes.
        scan.DiscardDataFiles();
        if (header.bBlank)
            emit scan.SendEmpty_sig();
        return ScanStatus_OK;
    }
    // The finished file is closed before DataHandle takes the page.
    scan.CloseDataFile();
    scan.DataHandle();
    return ScanStatus_OK;
}

void ScanFamilyK::Finish(ScanObj &scan, int r)
{
    // Drops a page file left by a stop or a failure.
    scan.DiscardDataFiles();
    QByteArray data;
    if (m_bScanBegun) {
        // Their results are ignored, so the unlock is always sent.
        Command_K(scan, Msg_ScanRequestStop_K, data);
        Command_K(scan, Msg_ScanEnd_K, data);
    }
    UnLockScanResource_K(scan);
    if (r == ScanStatus_OK)
        scan.strLogResult = GetString(180);
    // A stop ends the job as done, the pages before it kept.
    scan.ReportStatus(r);
    scan.CloseScanHandle();
}

int ScanFamilyK::QueryFlatbedType(ScanObj &scan)
{
    // Locks as a job does; when the lock fails, 0 is returned and nothing is unlocked.
    ResetBoth(scan);
    if (Lock(scan) != ScanStatus_OK)
        return 0;
    QByteArray data;
    int nType = 0;
    if (Command_K(scan, Msg_CheckInterfaceVersion_K, data) == ScanStatus_OK &&
        Command_K(scan, Msg_Inquiry_K, data) == ScanStatus_OK)
        nType = std::max(0, FlatbedTypeOfInquiry_K(data));
    // Unlocks after a lock whether or not the inquiry answered.
    UnLockScanResource_K(scan);
    return nType;
}

void ScanObj::GetFlatbedType_K(int &value, QString strAddrIn, QString strPrinterNmIn)
{
    value = 0;
    TScannerInfo info;
    GetScannerInfo(strPrinterNmIn, info);
    bUsb = strAddrIn == QLatin1String("USB");
    strPrinterNm = strPrinterNmIn;
    nFamily = static_cast<unsigned char>(info.nFamily);
    // Endpoints come from the scanner table first, then UseChannel sets them to the K pipes.
    epRead = info.epIn;
    epWrite = info.epOut;
    if (!bUsb)
        return;   // the family is reached over USB only
    CloseScanHandle();
    hUsb = OpenUsb(strPrinterNm);
    if (!hUsb)
        return;
    // A fresh ScanFamilyK holds the lock id for this query only, and the handle is closed
    // afterwards whatever the result.
    value = ScanFamilyK().QueryFlatbedType(*this);
    CloseScanHandle();
}
