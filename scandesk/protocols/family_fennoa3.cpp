/*
 * Runs jobs of the A3 family on top of MProtocol and, in auto-duplex feeder jobs, keeps the front
 * and back pages apart. Run first calls SetUpStep until the state reaches Msg_StartJob, then reads
 * device messages and passes each one to Event until Msg_EndJob. Without auto duplex, pages go to
 * the job's single data file. With it, each side has a SidePage whose file, counter and TScanInfo
 * are filled by the StartPage, GetImageData and EndPage handlers and handed over by
 * FennoA3AutoDuplex_Send. Param1 of the message header tells the sides apart, with 1 meaning
 * front.
 */
#include "family_fennoa3.h"

#include <QFileInfo>

#include <utility>

#include "appglobals.h"
#include "logging.h"
#include "scanobj.h"
#include "uitext.h"

namespace {
// The counter is padded to three digits, so front side file 7 is FennoA3AutoDuplex-F_007.jpg in
// g_strDataPath; from 1000 on the number simply grows longer.
QString SideFileName(bool bBack, int nCounter)
{
    return QStringLiteral("%1/FennoA3AutoDuplex-%2_%3.jpg")
        .arg(g_strDataPath, QLatin1String(bBack ? "B" : "F"))
        .arg(nCounter, 3, 10, QLatin1Char('0'));
}
} // namespace

void ScanFamilyFennoA3::Run(ScanObj &scan)
{
    scan.strLog.clear();
    scan.bCancel = false;
    scan.bDuplexFiles = false;
    scan.bConnected = true;
    // A source text that matches none of the three ids gives a value that is neither 11 nor 141,
    // so such a job counts as a feeder job.
    const int nSource = FindUiText(scan.strSource, {11, 141, 13});
    const bool bFeeder = nSource != 11 && nSource != 141;
    // Auto duplex applies only to family 8 with source 13; other families with source 13 take the
    // single-file path.
    m_bAutoDuplex = scan.nFamily == 8 && nSource == 13;
    scan.ReportStatus(ScanStatus_Start);
    scan.ReportStatus(ScanStatus_ProgressRange, 0);
    scan.clearRemainData();

    unsigned state = Msg_LockScanResource;
    int r = ScanStatus_OK;
    // The set-up loop ends when SetUpStep brings the state to Msg_StartJob, before any device
    // event is read in the second loop.
    while (r == ScanStatus_OK && state != Msg_StartJob) {
        r = BeforeStep(scan);
        if (r == ScanStatus_OK)
            r = SetUpStep(scan, state, bFeeder, 3);
    }
    bool bEnd = false;
    while (r == ScanStatus_OK && !bEnd) {
        r = BeforeStep(scan);
        unsigned nMsg = Msg_Unknow;
        if (r == ScanStatus_OK)
            r = GetRespond(scan, nMsg);
        if (r == ScanStatus_OK)
            r = Event(scan, nMsg, bEnd);
    }
    if (r != ScanStatus_OK)
        ErrorExit(scan, r);
}

// Returns the status of the step. bEnd is set only by Msg_EndJob, and any message not listed is
// ignored.
int ScanFamilyFennoA3::Event(ScanObj &scan, unsigned nMsg, bool &bEnd)
{
    switch (nMsg) {
    case Msg_StartJob: {
        // m_header holds the header of the message that GetRespond just read; its DataLength tells
        // GetJobSetting how much to read.
        const int r = GetJobSetting(scan, m_header.DataLength, m_settings);
        if (r == ScanStatus_OK && m_bAutoDuplex)
            FennoA3AutoDuplex_StartJob(scan);
        return r;
    }
    case Msg_StartPage:
        return m_bAutoDuplex ? FennoA3AutoDuplex_StartPage(scan, m_header) : StartPage(scan);
    case Msg_ScanImageData:
        return m_bAutoDuplex ? FennoA3AutoDuplex_GetImageData(scan, m_header) : GetImageData(scan, m_header);
    case Msg_EndPage:
        if (m_bAutoDuplex)
            return FennoA3AutoDuplex_EndPage(scan, m_header);
        if (!scan.m_CurSaveFile.isOpen())
            return ScanStatus_Error_Interrupt;   // no page was started
        scan.CloseDataFile();
        scan.DataHandle();
        return ScanStatus_OK;
    case Msg_EndJob:
        if (m_bAutoDuplex)
            OutputString(QStringLiteral("FennoA3AutoDuplex_EndJob()"));
        scan.strLogResult = GetString(180);
        EndJob(scan);
        bEnd = true;
        return ScanStatus_OK;
    default:
        return ScanStatus_OK;
    }
}

void ScanFamilyFennoA3::FennoA3AutoDuplex_StartJob(ScanObj &scan)
{
    OutputString(QStringLiteral("FennoA3AutoDuplex_StartJob()"));
    // Both counters restart at 0 for each job, which is why StartPage skips numbers whose files
    // are still on disk.
    for (SidePage *side : {&m_front, &m_back}) {
        side->nCounter = 0;
        side->info = scan.scanInfo;
    }
}

int ScanFamilyFennoA3::FennoA3AutoDuplex_StartPage(ScanObj &scan, const ScanHeader &header)
{
    OutputString(QStringLiteral("FennoA3AutoDuplex_StartPage(): scanH.Param1 = %1 \r\n").arg(header.Param1));
    const bool bBack = !IsFront(header);
    SidePage &side = bBack ? m_back : m_front;
    // A side that already has an open file when its next page starts loses that page: the file is
    // closed without being handed over.
    if (side.file.isOpen())
        side.file.close();
    // A side file that a failed hand-over left behind keeps its page: take
    // the next free number instead of truncating it.
    while (QFileInfo::exists(SideFileName(bBack, side.nCounter)))
        ++side.nCounter;
    side.info = scan.scanInfo;
    // The report sizes start at zero so that GetImageData treats the side as not yet started.
    side.info.nReportWidth = side.info.nReportHeight = side.info.nReportHeightR = 0;
    side.file.setFileName(SideFileName(bBack, side.nCounter));
    if (!side.file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        OutputString(QLatin1String(bBack ? "m_JpegFileB: open false" : "m_JpegFileF: open false"));
        return ScanStatus_Error_CreateFile;
    }
    side.info.strFile = side.file.fileName();
    if (g_nHasScanImageIndex == 0 && scan.strLogFirstFile.isEmpty())
        scan.strLogFirstFile = side.info.strFile;
    scan.ReportStatus(ScanStatus_Progress, 0);
    return ScanStatus_OK;
}

int ScanFamilyFennoA3::FennoA3AutoDuplex_GetImageData(ScanObj &scan, const ScanHeader &header)
{
    OutputString(QStringLiteral("FennoA3AutoDuplex_GetImageData()"));
    OutputString(QStringLiteral("GetImageData: scanH.Param1 = %1, nDataLen = %2").arg(header.Param1).arg(header.DataLength));
    SidePage &side = IsFront(header) ? m_front : m_back;
    if (!side.file.isOpen()) {
        OutputString(QStringLiteral("FennoA3AutoDuplex_GetImageData: no page started"));
        return ScanStatus_Error_Interrupt;
    }
    // The side file's current size goes to ReadImageBlock; m_block and m_rows are read below as
    // the result for this block.
    int r = ReadImageBlock(scan, header, side.file.size());
    if (r != ScanStatus_OK)
        return r;
    // Each side is a page of its own: its blocks must go on where the last
    // one of that side ended, at its width.
    PageSoFar page;
    // A side counts as started once it has rows or a width; from then on, each block must continue
    // its row count and width.
    page.bStarted = side.info.nReportHeight != 0 || side.info.nReportWidth != 0;
    page.nRows = side.info.nReportHeight;
    page.nWidth = side.info.nReportWidth;
    page.bJpeg = scan.nDataType == 2;
    if (!BlockFitsPage(m_block, page)) {
        OutputString(QStringLiteral("FennoA3AutoDuplex_GetImageData: block of row %1, %2 rows of %3 pixels does not "
                                    "fit the side (%4 rows of %5 pixels so far)")
                         .arg(m_block.RowNumber).arg(m_block.NumberOfRows).arg(m_block.PixelsPerRowPadded)
                         .arg(side.info.nReportHeight).arg(side.info.nReportWidth));
        return ScanStatus_Error_Interrupt;
    }
    // A block with no rows leaves the width as it was, so an empty block cannot set the side's
    // width to its own.
    if (m_block.NumberOfRows > 0) {
        scan.scanInfo.nReportWidth = m_block.PixelsPerRowPadded;
        side.info.nReportWidth = m_block.PixelsPerRowPadded;
    }
    TreatRows(scan, side.info.nReportHeight);
    if (!m_rows.isEmpty()) {
        r = scan.WriteToDataFile(side.file, m_rows.constData(), m_rows.size());
        if (r != ScanStatus_OK)
            return r;
    }
    // For a JPEG block that produced bytes, the height becomes the block's row count. Otherwise
    // rows add up: 1200 rows so far plus a 64-row block gives 1264.
    side.info.nReportHeight = (m_block.DataType == kJpegDataType && !m_rows.isEmpty())
                                  ? m_block.NumberOfRows
                                  : side.info.nReportHeight + m_block.NumberOfRows;
    scan.m_nDataSize += static_cast<int>(header.DataLength);
    // Computed in 64 bits and capped at 100; a side with no expected height reports no progress.
    if (side.info.nImageHeight > 0)
        scan.ReportStatus(ScanStatus_Progress,
                          static_cast<int>(qMin<qint64>(100, qint64(side.info.nReportHeight) * 100 / side.info.nImageHeight)));
    return ScanStatus_OK;
}

int ScanFamilyFennoA3::FennoA3AutoDuplex_EndPage(ScanObj &scan, const ScanHeader &header)
{
    OutputString(QStringLiteral("FennoA3AutoDuplex_EndPage(): scanH.Param1 = %1 \r\n").arg(header.Param1));
    const bool bBack = !IsFront(header);
    SidePage &side = bBack ? m_back : m_front;
    if (!side.file.isOpen())
        return ScanStatus_Error_Interrupt;   // no page was started on this side
    // The file is closed before the hand-over so that Send can rename it.
    side.file.close();
    FennoA3AutoDuplex_Send(scan, side, bBack);
    ++side.nCounter;
    // The side's info is reset from the job's scanInfo, which Send has just replaced with this
    // side's values.
    side.info = scan.scanInfo;
    return ScanStatus_OK;
}

// Moves the side file to a fresh .dat name, so the side's next page cannot overwrite it, and hands
// it over with the side's info. If the rename fails, the file is copied and then removed. If the
// copy fails too, the page goes out under the side file's own name, and StartPage then skips that
// name because the file still exists.
void ScanFamilyFennoA3::FennoA3AutoDuplex_Send(ScanObj &scan, SidePage &side, bool bBack)
{
    const QString strJpeg = side.file.fileName();
    QString strPage = scan.GetValidFileName() + QStringLiteral(".dat");
    if (!QFile::rename(strJpeg, strPage)) {
        // Copy, then remove: the next job reuses the side file's name.
        if (QFile::copy(strJpeg, strPage)) {
            RemoveFile(strJpeg);
        } else {
            OutputString(QStringLiteral("FennoA3AutoDuplex_Send: %1 keeps its name").arg(strJpeg));
            strPage = strJpeg;
        }
    }
    scan.scanInfo = side.info;
    scan.scanInfo.strFile = strPage;
    scan.scanInfo.bRotate180 = false;
    scan.scanInfo.nRotate = 0;
    TScanInfo &info = scan.scanInfo;
    // A portrait image whose rows came out landscape is turned, by 1 on the front and by 2 on the
    // back, and the back is also flipped 180 when bFlipBack is set. A back page that needs no turn
    // still takes bFlipBack for the 180 flip.
    if (info.nImageWidth < info.nImageHeight && info.nReportHeight < info.nReportWidth) {
        info.nRotate = bBack ? 2 : 1;
        if (bBack)
            info.bRotate180 = scan.bFlipBack;
    } else if (bBack) {
        info.bRotate180 = scan.bFlipBack;
    }
    scan.DataHandle();
}

// Given a portrait image with landscape rows, the image width and height are swapped and the page
// is marked for splitting. For example, an image of 2000 x 3000 with a report of 3000 x 2000
// becomes 3000 x 2000. The page is rotated by 1 unless the source is 13, and source 11 is also
// turned 180.
void ScanFamilyFennoA3::PrepareHandOver(ScanObj &, tagDataHandleInfo &info)
{
    TScanInfo &s = info.scanInfo;
    const int nSource = FindUiText(s.strSource, {11, 13});
    if (s.nImageWidth < s.nImageHeight && s.nReportHeight < s.nReportWidth) {
        std::swap(s.nImageWidth, s.nImageHeight);
        info.bSplit = true;
        if (nSource != 13)
            s.nRotate = 1;
        if (nSource == 11)
            s.bRotate180 = true;
    } else if (nSource == 11 && s.strArea == GetString(177)) {
        s.bRotate180 = true;
    }
    OutputString(QStringLiteral("nImageHeight = %1, nImageWidth = %2, nReportHeight = %3, nReportWidth = %4")
                     .arg(s.nImageHeight).arg(s.nImageWidth).arg(s.nReportHeight).arg(s.nReportWidth));
}

// Besides what the base class discards, any side file still open is closed and deleted; side files
// already closed and handed over are not touched.
void ScanFamilyFennoA3::DiscardOpenPages(ScanObj &scan)
{
    MProtocol::DiscardOpenPages(scan);
    for (SidePage *side : {&m_front, &m_back}) {
        if (side->file.isOpen()) {
            side->file.close();
            RemoveFile(side->file.fileName());
        }
    }
}
