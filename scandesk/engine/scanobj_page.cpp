// The page toolkit of the families: data files, space check, hand-over of a
// finished page, and the treatment of raw rows.
#include <QFileInfo>

#include <algorithm>

#include "adjustcolor.h"
#include "appglobals.h"
#include "diskspace.h"
#include "logging.h"
#include "pagemargins.h"
#include "scanobj.h"
#include "uitext.h"

namespace {
// Length and width in 1/1200 inch of the estimate's areas.
struct TAreaSize {
    const char *pszName;
    int nLength, nWidth;
};
const TAreaSize kAreaSizes[] = {
    {"A4", 14032, 9921},     {"A5", 9921, 6992},      {"A6", 6992, 4960},      {"A3", 19842, 14032},
    {"JIS B5", 12140, 8600}, {"Letter", 13200, 10208}, {"Legal", 16820, 10204}, {"Folio", 15592, 10204},
};
} // namespace

void ScanObj::ComputeImageSize()
{
    // An area named by no entry is estimated as A4, and so is the GetString(25) area on a device
    // without A3.
    long long nLength = 14032, nWidth = 9921;
    if (strArea == GetString(25)) {
        if (bA3) {
            nLength = 19842;
            nWidth = 14032;
        }
    } else {
        for (const TAreaSize &area : kAreaSizes) {
            if (strArea == QLatin1String(area.pszName)) {
                nLength = area.nLength;
                nWidth = area.nWidth;
            }
        }
    }
    const long long d = GetResolution(strResolution);
    const long long g = d * nWidth;
    long long nRow;
    // The GetString(14) colour takes three bytes a pixel, GetString(16) one bit, and anything else
    // one byte.
    if (strColor == GetString(14))
        nRow = g / 1200 * 3;
    else if (strColor == GetString(16))
        nRow = g / 9600;
    else
        nRow = g / 1200;
    // Bytes per row times rows, shifted down to whole MiB. For A4 colour at 300, 300*9921/1200 =
    // 2480 pixels give 7440 bytes a row; 3508 rows make 26,099,520 bytes, so 24.
    nNeedMB = static_cast<int>((d * nLength / 1200 * nRow) >> 20);
}

bool ScanObj::HasEnoughDiskSpace(float fNeedMB)
{
    return FolderHasSpace(g_strDataPath, fNeedMB);
}

bool ScanObj::HasEnoughMemorySpace(float)
{
    return true;
}

// Disk is checked first, so a full disk reports NoDisk; the memory test always passes.
int ScanObj::CheckHasPCSpace()
{
    const float fNeedMB = static_cast<float>(nNeedMB);
    if (!HasEnoughDiskSpace(fNeedMB))
        return ScanStatus_Error_NoDisk;
    return HasEnoughMemorySpace(fNeedMB) ? ScanStatus_OK : ScanStatus_Error_NoMemory;
}

static bool PageNameFree(const QString &strCandidate)
{
    for (const char *pszExt : {".dat", ".bmp", ".jpg"}) {
        if (QFileInfo(strCandidate + QLatin1String(pszExt)).isFile())
            return false;
    }
    return true;
}

// The name is made of the data folder, the current time to the second and the number padded to
// three digits, so 7 becomes 007.
static QString PageCandidate(int nNumber)
{
    return g_strDataPath +
           QDateTime::currentDateTime().toString(QStringLiteral("/yyyy-MM-dd-HH:mm:ss_")) +
           QStringLiteral("%1").arg(nNumber, 3, 10, QLatin1Char('0'));
}

QString ScanObj::GetValidFileName()
{
    QString strCandidate;
    do {
        strCandidate = PageCandidate(g_nFileIndex++);
    } while (!PageNameFree(strCandidate));
    ReportStatus(ScanStatus_NewPage);
    return strCandidate;
}

QString ScanObj::GetValidFileNameMannalDuplex()
{
    // Fronts count up, backs count down from the top, so that the pages of
    // both passes sort in sheet order.
    QString strCandidate;
    do {
        // With g_nFileIndex at 1 and nManualDuplexPages 0, fronts take 1, 3, 5. If the index
        // starts at 1 again for the backs with nManualDuplexPages 3, they take 6, 4, 2, the back
        // pass running from the last sheet.
        const int nNumber = nManualDuplexPages == 0 ? g_nFileIndex : nManualDuplexPages * 2 - g_nFileIndex + 1;
        g_nFileIndex += 2;
        strCandidate = PageCandidate(nNumber);
    } while (!PageNameFree(strCandidate));
    ReportStatus(ScanStatus_NewPage);
    return strCandidate;
}

int ScanObj::CreateDataFile()
{
    const int nSpace = CheckHasPCSpace();
    if (nSpace != ScanStatus_OK)
        return nSpace;
    // Each call takes a new page number and reports a new page, so a duplex page uses two numbers.
    auto open = [this](QFile &file, QString &strPath) {
        strPath = (bManualDuplex ? GetValidFileNameMannalDuplex() : GetValidFileName()) + QStringLiteral(".dat");
        file.setFileName(strPath);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    };
    m_nToldFront = m_nToldBack = 0;
    if (!open(m_CurSaveFile, scanInfo.strFile)) {
        OutputString(QStringLiteral("CreateDataFile: open false"));
        return ScanStatus_Error_CreateFile;
    }
    if (bDuplexFiles && !open(m_CurSaveFile_R, scanInfo.strFileR)) {
        OutputString(QStringLiteral("CreateDataFile: m_CurSaveFile_R open false"));
        return ScanStatus_Error_CreateFile;
    }
    return ScanStatus_OK;
}

int ScanObj::WriteToDataFile(QFile &file, const char *pData, int nLen)
{
    // A full disk must end the job rather than leave a silently cut page.
    if (file.write(pData, nLen) != nLen || !file.flush()) {
        OutputString(QStringLiteral("write %1 failed: %2").arg(file.fileName(), file.errorString()));
        return ScanStatus_Error_NoDisk;
    }
    // The converter hears of about every megabyte (a page's last rows come
    // with its hand-over): far fewer wake-ups than one per block.
    qint64 &nTold = &file == &m_CurSaveFile_R ? m_nToldBack : m_nToldFront;
    // With 300 KiB blocks the signal goes out after the fourth block, at 1200 KiB, and the count
    // starts again from there.
    if (file.pos() - nTold >= (1 << 20)) {
        nTold = file.pos();
        emit DataWritten_sig(QVariant::fromValue(PageRecord()), file.fileName(), nTold);
    }
    return ScanStatus_OK;
}

int ScanObj::SaveDatatoFile(const unsigned char *pData, int nLen)
{
    const int nRet = WriteToDataFile(m_CurSaveFile, reinterpret_cast<const char *>(pData), nLen);
    if (nRet != ScanStatus_OK)
        return nRet;
    m_nDataSize += nLen;
    // Progress counts only the front file against height times width times bytes per pixel;
    // 13,049,760 bytes of a 2480 x 3508 colour page give 50%.
    const double fTotal =
        double(scanInfo.nReportHeight) * double(scanInfo.nReportWidth) * double(scanInfo.nBytesPerPixel);
    if (fTotal <= 0)
        return ScanStatus_OK;   // page size not known yet
    const int nPercent = std::clamp(static_cast<int>(m_nDataSize * 100.0 / fTotal), 0, 100);
    if (nPercent != nLastPercent) {
        nLastPercent = nPercent;
        OutputString(QStringLiteral("fPercent = %1%").arg(nPercent));
        ReportStatus(ScanStatus_Progress, nPercent);
    }
    return ScanStatus_OK;
}

void ScanObj::CloseDataFile()
{
    m_CurSaveFile.flush();
    m_CurSaveFile.close();
    if (bDuplexFiles) {
        m_CurSaveFile_R.flush();
        m_CurSaveFile_R.close();
    }
    OutputString(QStringLiteral("m_nDataSize = %1 \r\n").arg(m_nDataSize));
}

void ScanObj::CopyJobTexts()
{
    scanInfo.strSource = strSource;
    scanInfo.strColor = strColor;
    scanInfo.strResolution = strResolution;
    scanInfo.strArea = strArea;
    scanInfo.bRotate180 = false;
}

qint64 ScanObj::MaxPageSide() const
{
    // The longest side of any area (Ledger, 20408/1200 inch) at the job's dpi.
    const qint64 nDpi = std::max(scanInfo.nDpi, GetResolution(strResolution));
    // The side uses the larger of the page's dpi and the job's; at 600 dpi it is 20408 * 600 /
    // 1200 + 1 = 10205 pixels.
    return 20408 * nDpi / 1200 + 1;
}

qint64 ScanObj::PageDataLimit() const
{
    // For a 2480 x 3508 colour page, 26,099,520 * 5/4 = 32,624,400, plus 1,048,576, gives a limit
    // of 33,672,976 bytes.
    return qint64(scanInfo.nImageWidth) * scanInfo.nImageHeight * scanInfo.nBytesPerPixel * 5 / 4 + (1 << 20);
}

bool ScanObj::PageDataFits(qint64 nSoFar, qint64 nMore) const
{
    // A negative nMore is refused, as is any sum past the limit.
    if (nMore >= 0 && nSoFar + nMore <= PageDataLimit())
        return true;
    OutputString(QStringLiteral("%1 more bytes of a page holding %2 pass its limit of %3")
                     .arg(nMore).arg(nSoFar).arg(PageDataLimit()));
    return false;
}

bool ScanObj::PageSizeFits(qint64 nWidth, qint64 nHeight) const
{
    const qint64 nMax = MaxPageSide();
    // A zero or negative side fails.
    return nWidth > 0 && nHeight > 0 && nWidth <= nMax && nHeight <= nMax;
}

void ScanObj::DiscardDataFiles()
{
    for (QFile *file : {&m_CurSaveFile, &m_CurSaveFile_R}) {
        // Only open files are closed, deleted and announced.
        if (file->isOpen()) {
            file->close();
            RemoveFile(file->fileName());
            emit DataDiscarded_sig(file->fileName());
        }
    }
}

tagDataHandleInfo ScanObj::PageRecord() const
{
    tagDataHandleInfo info;
    info.nFamily = nFamily;
    info.nDataType = nDataType;
    info.bDuplex = bDuplexFiles;
    info.nThreshold = nThreshold;
    // A gamma outside 1 to 99 is sent as 18, the same value ImgGamma uses.
    info.nGamma = (nGamma >= 1 && nGamma <= 99) ? nGamma : 18;
    info.nDataSize = m_nDataSize;
    // Fronts get 0. Once a back's name call has moved g_nFileIndex on by 2, this equals the number
    // that name took: naming 6 with the index at 1 leaves it at 3, and 6 - 3 + 3 = 6.
    info.nPageNo = (bManualDuplex && nManualDuplexPages > 0) ? nManualDuplexPages * 2 - g_nFileIndex + 3 : 0;
    info.bSkipBlank = bSkipBlank;
    info.bHalftone = bHalftone;
    info.scanInfo = scanInfo;
    return info;
}

void ScanObj::DataHandle()
{
    // The type is registered once, on the first hand-over, before the record travels in a
    // QVariant.
    static const int nTypeId = qRegisterMetaType<tagDataHandleInfo>("DataHandleInfo");
    Q_UNUSED(nTypeId);
    tagDataHandleInfo info = PageRecord();
    if (m_pFamily)
        m_pFamily->PrepareHandOver(*this, info);
    emit DataHandle_sig(QVariant::fromValue(info));
    g_nHasScanImageIndex += bDuplexFiles ? 2 : 1;
    ++nJobPages;
}

void ScanObj::ImgSharp(int nRows, unsigned char *pData, int nFirstRow)
{
    // The rows are taken to be nReportWidth pixels wide.
    WhitenMargins(scanInfo, scanInfo.nBytesPerPixel, scanInfo.nReportWidth, pData, nRows, nFirstRow);
}

void ScanObj::ImgGamma(int nRows, unsigned char *pData)
{
    // An out-of-range value is replaced in the member too, so later blocks and page records see
    // 18.
    if (nGamma < 1 || nGamma > 99)
        nGamma = 18;
    // The setting is in tenths, so 18 gives 1.8 for grey and colour.
    double g = nGamma / 10.0;
    int nBits = 8;
    if (strColor == GetString(14))
        nBits = 24;
    else if (strColor != GetString(15))
        g = bLowGammaBw ? 0.3 : 1.0;   // black and white, halftone
    // The rows are packed, so the stride equals the report width in bytes.
    const ST_Img img = {nRows, scanInfo.nReportWidth * scanInfo.nBytesPerPixel, scanInfo.nReportWidth, nBits};
    m_gammaTables.adjustgamma(img, pData, g);
}
