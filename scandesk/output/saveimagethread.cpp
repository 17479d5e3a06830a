// The save worker: admission, the writer for the request's kind, and the
// report. Every output goes through a temporary file beside the target.
#include "saveimagethread.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "appglobals.h"
#include "bmpfile.h"
#include "jpegfile.h"
#include "logging.h"
#include "ocrsave.h"
#include "ofdwriter.h"
#include "pdfwriter.h"
#include "savetarget.h"
#include "tifffile.h"
#include "uitext.h"
#include "xpshelper.h"

// Counts workers that passed admission in run() and have not yet reported.
std::atomic<int> g_nSaveImgThreadNum{0};
QStringList g_strSavefileArr;

const char kKindSearchPdf[] = "search pdf";
const char kKindText[] = "txt";

namespace {

// Only a lower-case ".jpg" path counts as a JPEG page; any other page file is converted before it
// goes into a JPEG or PDF output.
bool IsJpegPage(const TImageInfo &page)
{
    return page.strPath.endsWith(QLatin1String(".jpg"));
}

bool CopyWhole(const QString &strSource, const QString &strTarget)
{
    QFile in(strSource);
    QFile out(strTarget);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Copies in 64 KiB chunks; a read error or a short write fails the copy, the flush result is
    // the final answer, and both files close as the QFile objects leave scope.
    QByteArray buffer(1 << 16, '\0');
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (out.write(buffer.constData(), n) != n)
            return false;
    }
    return out.flush();
}

} // namespace

SaveImageThread::SaveImageThread(QObject *parent) : QThread(parent) {}

void SaveImageThread::SetSaveInfo(const tagSaveImagePara &para)
{
    m_para = para;
}

void SaveImageThread::onReceiveCancel(bool isCancel)
{
    m_bCancel = isCancel;
}

// Page 0 is never reported, so a merged save of n pages emits 1 to n-1.
void SaveImageThread::ReportPage(int nPage)
{
    if (nPage > 0)
        emit pageSaved_sig(nPage);
}

void SaveImageThread::run()
{
    // Admission test and count in one step: at most four workers at once.
    for (;;) {
        // compare_exchange_weak succeeds only if the count is still n, so the test n <= 3 and the
        // increment act as one step and at most four workers pass.
        int n = g_nSaveImgThreadNum.load();
        if (n <= 3 && g_nSaveImgThreadNum.compare_exchange_weak(n, n + 1))
            break;
        // A worker cancelled while waiting reports -1 and returns without having taken a slot, so
        // it must not decrement.
        if (m_bCancel) {
            emit saveProgressReady(static_cast<int>(m_para.nIndex), -1, m_para.bOpenFolder, m_para.strFolder,
                                   m_para.bGoAhead, m_para.bDeleteAfter);
            return;
        }
        OutputString(QStringLiteral("msleep(500)"));
        msleep(500);
    }
    // A declined request still takes a slot, writes nothing and reports 1.
    const int nResult = m_para.bGoAhead ? SaveImage() : 1;
    emit saveProgressReady(static_cast<int>(m_para.nIndex), nResult, m_para.bOpenFolder, m_para.strFolder,
                           m_para.bGoAhead, m_para.bDeleteAfter);
    --g_nSaveImgThreadNum;
}

int SaveImageThread::SaveImage()
{
    SaveTarget target(m_para.strTarget);
    if (!target.Create()) {
        OutputString(QStringLiteral("cannot create a file beside %1").arg(m_para.strTarget));
        return -1;
    }
    // Every writer writes the temporary path; the target itself changes only at Commit.
    const QString strTemp = target.TempPath();
    const QString &kind = m_para.strKind;
    const bool bMerged = m_para.bMerge;
    int nResult;
    if (kind == GetString(107)) {
        nResult = SaveAsBmp(strTemp) ? 1 : -1;
    } else if (kind == GetString(108)) {
        nResult = SaveAsPng_Qt(strTemp) ? 1 : -1;
    } else if (kind == GetString(109)) {
        // JPEG pages are copied byte for byte; other pages are encoded to JPEG.
        nResult = (IsJpegPage(m_para.page) ? CopyWhole(m_para.strSource, strTemp) : SaveAsJpeg(m_para.strSource, strTemp)) ? 1 : -1;
    } else if (kind == GetString(111)) {
        nResult = (bMerged ? SaveAllToTiff(m_para.pages, strTemp, [this](int k) { ReportPage(k); }, &m_bCancel,
                                           m_para.tiffCompression)
                           : SaveAsTiff(m_para.page, strTemp, m_para.tiffCompression)) ? 1 : -1;
    } else if (kind == GetString(110)) {
        nResult = (bMerged ? SaveAllToPdf(strTemp) : SaveAsPdf(strTemp)) ? 1 : -1;
    } else if (kind == GetString(140)) {
        nResult = SaveAsOfd(strTemp, bMerged ? -1 : 0) ? 1 : -1;
    } else if (kind == GetString(251)) {
        nResult = (bMerged ? saveAllToXps(strTemp) : saveToXps(strTemp)) ? 1 : -1;
    } else if (kind == QLatin1String(kKindSearchPdf) || kind == QLatin1String(kKindText)) {
        const QList<TImageInfo> pages = bMerged ? m_para.pages : QList<TImageInfo>{m_para.page};
        // OCR returns its own result, which may be 0 for blank pages, and that is reported
        // unchanged.
        nResult = SaveOcr(pages, strTemp, m_para.strLang, kind == QLatin1String(kKindText) ? OcrOutput_Text : OcrOutput_Pdf,
                          m_strWork, &m_bCancel);
    } else {
        OutputString(QStringLiteral("unknown save kind %1").arg(kind));
        nResult = -1;
    }
    // A cancel during a write that still succeeded counts as a failure, so nothing is committed
    // and the SaveTarget destructor removes the temporary file.
    if (nResult == 1 && m_bCancel)
        nResult = -1;
    if (nResult == 1 && !target.Commit())
        nResult = -1;
    return nResult;
}

bool SaveImageThread::SaveAsBmp(const QString &strTarget)
{
    return CopyWhole(m_para.strSource, strTarget) && SetBmpFileSize(strTarget);
}

bool SaveImageThread::SaveAsPng_Qt(const QString &strTarget)
{
    QImage image;
    return image.load(m_para.strSource) && image.save(strTarget, "png");
}

bool SaveImageThread::PagesToPdf(const QList<TImageInfo> &pages, const QString &strTarget, bool bReport)
{
    // Holds the JPEGs made from bitmap pages; QTemporaryDir removes it and them when work leaves
    // scope.
    QTemporaryDir work((m_strWork.isEmpty() ? QDir::tempPath() : m_strWork) + QStringLiteral("/pdf-XXXXXX"));
    if (!work.isValid() || pages.isEmpty())
        return false;
    // The document size is the largest width and height over all pages: pages of 2480x3508 and
    // 3508x2480 give 3508x3508.
    int nMaxWidth = 0;
    int nMaxHeight = 0;
    for (const TImageInfo &page : pages) {
        nMaxWidth = qMax(nMaxWidth, page.nWidth);
        nMaxHeight = qMax(nMaxHeight, page.nHeight);
    }
    _ST_PDF *pDoc = PDF_BeginDocument(static_cast<uint64_t>(nMaxWidth), static_cast<uint64_t>(nMaxHeight));
    if (!pDoc)
        return false;
    bool ok = true;
    // The first failure ends the loop with ok false.
    for (int k = 0; ok && k < pages.size(); ++k) {
        const TImageInfo &page = pages[k];
        // JPEG pages go in as they are; BMP pages through a temporary JPEG.
        QString strJpeg = page.strPath;
        if (!IsJpegPage(page)) {
            strJpeg = work.path() + QStringLiteral("/page%1_tmp.jpeg").arg(k);
            if (!SaveAsJpeg(page.strPath, strJpeg)) {
                OutputString(QStringLiteral("make jpeg for pdf fail."));
                ok = false;
                break;
            }
        }
        int nWidth = 0, nHeight = 0, nComponents = 0;
        qint64 nLength = 0;
        if (!GetJpegSize(strJpeg, nWidth, nHeight, nComponents, nLength)) {
            OutputString(QStringLiteral("getJpegSize fail."));
            ok = false;
            break;
        }
        // The colour space must match what the JPEG holds.
        const int nMode = nComponents == 3 ? COLORMODE_COLOR : COLORMODE_GRAY;
        if (PDF_AddJpeg(pDoc, static_cast<uint64_t>(nWidth), static_cast<uint64_t>(nHeight),
                        static_cast<uint64_t>(GetResolution(page.strResolution)), static_cast<uint64_t>(nLength),
                        QFile::encodeName(strJpeg).constData(), nMode) != PDF_OK) {
            OutputString(QStringLiteral("PDF_AddJpeg fail."));
            ok = false;
            break;
        }
        // A cancel ends the loop after this page's report.
        if (m_bCancel)
            ok = false;
        if (bReport)
            ReportPage(k);
    }
    uint64_t nSize = 0;
    if (ok && PDF_EndDocument(pDoc, &nSize) != PDF_OK) {
        OutputString(QStringLiteral("PDF_EndDocumen fail."));
        ok = false;
    }
    if (!ok) {
        PDF_ToFile(pDoc, 0, nullptr);   // frees the unfinished document, writes nothing
        return false;
    }
    // nSize goes into a parameter the writer ignores.
    if (PDF_ToFile(pDoc, nSize, QFile::encodeName(strTarget).constData()) != PDF_OK) {
        OutputString(QStringLiteral("PDF_ToFile fail."));
        return false;
    }
    return true;
}

bool SaveImageThread::SaveAsPdf(const QString &strTarget)
{
    OutputString(QStringLiteral("SaveImageToPdf begin."));
    const bool ok = PagesToPdf({m_para.page}, strTarget, false);
    OutputString(QStringLiteral("SaveImageToPdf end."));
    return ok;
}

bool SaveImageThread::SaveAllToPdf(const QString &strTarget)
{
    OutputString(QStringLiteral("SaveAllToPdf begin."));
    const bool ok = PagesToPdf(m_para.pages, strTarget, true);
    OutputString(QStringLiteral("SaveAllToPdf end."));
    return ok;
}

bool SaveImageThread::SaveAsOfd(const QString &strTarget, int nMode)
{
    const QList<TImageInfo> pages = nMode == -1 ? m_para.pages : QList<TImageInfo>{m_para.page};
    // Only the merged OFD save (nMode -1) reports pages.
    return WriteOfdDocument(pages, strTarget, m_strWork, [this, nMode](int k) { if (nMode == -1) ReportPage(k); }, &m_bCancel);
}

bool SaveImageThread::saveToXps(const QString &strTarget)
{
    XpsHelper xps(strTarget, m_strWork);
    return xps.SaveAsSignleXPS(m_para.page);
}

bool SaveImageThread::saveAllToXps(const QString &strTarget)
{
    XpsHelper xps(strTarget, m_strWork);
    // All pages are given to PreMerge first, then added one by one in order; a cancel or a failed
    // page stops before EndMerge.
    if (!xps.PreMerge(m_para.pages))
        return false;
    for (int k = 0; k < m_para.pages.size(); ++k) {
        if (m_bCancel || !xps.AddImg(m_para.pages[k]))
            return false;
        ReportPage(k);
    }
    return xps.EndMerge();
}
