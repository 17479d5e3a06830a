// Save batches: targets, overwrite questions, workers and their reports.
#include "savebatch.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

#include <unistd.h>

#include "appglobals.h"
#include "logging.h"
#include "saveimagethread.h"
#include "uitext.h"

namespace {

// Kind of request for a format text, empty for an unknown format.
QString KindOf(const QString &strFormat)
{
    // Seven of the UI texts name formats whose kind is the format text itself; the two OCR texts
    // map to the fixed kind strings, so any kind returned is either one of those UI texts or
    // kKindSearchPdf or kKindText.
    for (int n : {107, 108, 109, 110, 111, 140, 251}) {
        if (strFormat == GetString(n))
            return strFormat;
    }
    if (strFormat == GetString(252))
        return QLatin1String(kKindSearchPdf);
    if (strFormat == GetString(253))
        return QLatin1String(kKindText);
    return QString();
}

// Every kind without a case here, that is text 110 and the searchable-PDF kind, falls through to
// ".pdf"; the JPEG kind gives ".jpeg", not ".jpg".
QString ExtensionOf(const QString &strKind)
{
    if (strKind == GetString(107))
        return QStringLiteral(".bmp");
    if (strKind == GetString(108))
        return QStringLiteral(".png");
    if (strKind == GetString(109))
        return QStringLiteral(".jpeg");
    if (strKind == GetString(111))
        return QStringLiteral(".tiff");
    if (strKind == GetString(140))
        return QStringLiteral(".ofd");
    if (strKind == GetString(251))
        return QStringLiteral(".xps");
    if (strKind == QLatin1String(kKindText))
        return QStringLiteral(".txt");
    return QStringLiteral(".pdf");
}

QString PageBaseName(const QString &strPath)
{
    QString strName = QFileInfo(strPath).fileName();
    // Only ".bmp" and ".jpg" are cut, four characters each: "scan001.jpg" gives "scan001", while
    // "scan001.png" is kept whole and the format's extension is then added after it.
    for (const char *suffix : {".bmp", ".jpg"}) {
        if (strName.endsWith(QLatin1String(suffix)))
            return strName.left(strName.size() - 4);
    }
    return strName;
}

} // namespace

int CheckMergeName(const QString &strName, const QString &strFolder)
{
    if (strName.isEmpty())
        return 174;
    static const QString kBad = QStringLiteral("\\/*?\"<>|");
    for (QChar c : strName) {
        // Any character of kBad, or any control character below 0x20, rejects the name.
        if (kBad.contains(c) || c.unicode() < 0x20)
            return 215;
    }
    if (strName == QLatin1String(".") || strName == QLatin1String(".."))
        return 215;
    // The limit counts only the name and the folder path, without the slash or extension: a
    // 240-character folder and an 11-character name give 251, so text 216.
    if (strName.size() + strFolder.size() > 250)
        return 216;
    return 0;
}

int SaveResultText(int nResult)
{
    if (nResult == 1)
        return 123;
    return nResult == 0 ? 282 : 262;
}

SaveBatch::SaveBatch(SavePrompter *pPrompter, const QString &strWorkFolder, QObject *parent)
    : QObject(parent), m_pPrompter(pPrompter), m_strWork(strWorkFolder)
{
}

SaveBatch::~SaveBatch()
{
    // The cancel reaches every connected worker directly; each worker still alive is then waited
    // for before deletion, and QPointer reads null for one already freed by its deleteLater.
    emit SendCancel_sig(true);
    for (const QPointer<SaveImageThread> &worker : m_workers) {
        if (worker) {
            worker->wait();
            delete worker.data();
        }
    }
}

int SaveBatch::Start(const SaveChoice &choice, const QList<TImageInfo> &pages, bool bPushScan, bool bEmbedded)
{
    // The checks run in this order, and each refusal returns before any member is touched.
    if (IsRunning())
        return 136;
    const QFileInfo folder(choice.strFolder);
    if (choice.strFolder.isEmpty() || !folder.isDir())
        return 124;
    // access() needs both write and search permission on the folder itself.
    if (access(QFile::encodeName(choice.strFolder).constData(), W_OK | X_OK) != 0)
        return 195;
    const QString strKind = KindOf(choice.strFormat);
    if (strKind.isEmpty())
        return 262;
    if (pages.isEmpty())
        return NothingToDo;

    // State is reset only once every check has passed, so a refused Start leaves the last batch's
    // Targets() as they were; m_nResult starts at 1 and can only drop.
    m_nDone = 0;
    m_nResult = 1;
    m_bOpenFolder = choice.bOpenFolder;
    m_bDeleteAfter = choice.bDeleteAfter;
    m_bEmbedded = bEmbedded;
    m_strFolder = folder.absoluteFilePath();
    m_requestPages.clear();
    m_writtenRequests.clear();
    m_targets.clear();
    m_savedPages.clear();
    m_written.clear();
    m_workers.clear();

    const QString strExt = ExtensionOf(strKind);
    // Merging applies only to PDF, OFD, XPS, the two OCR kinds, and TIFF from a push scan; for
    // BMP, PNG, JPEG and other TIFF saves bMerge is ignored and each page gets its own file.
    const bool bMergeKind = strKind == GetString(110) || strKind == GetString(140) || strKind == GetString(251)
                            || strKind == QLatin1String(kKindSearchPdf) || strKind == QLatin1String(kKindText)
                            || (strKind == GetString(111) && bPushScan);
    if (choice.bMerge && bMergeKind) {
        const int nBadName = CheckMergeName(choice.strFileName, m_strFolder);
        if (nBadName)
            return nBadName;
        const QString strTarget = m_strFolder + QLatin1Char('/') + choice.strFileName + strExt;
        bool bApplyToAll = false;
        // Declining the one merged file starts no worker at all.
        if (QFileInfo::exists(strTarget) && !m_pPrompter->AskOverwrite(strTarget, bApplyToAll))
            return NothingToDo;
        m_nTotal = 1;
        // The merged request has index 0, carries all pages, and has the first page as its page.
        StartWorker(0, strTarget, strKind, choice, true, true, pages.first(), pages);
        return Started;
    }

    // One file per page; a declined page still gets a worker so that the
    // progress counts it. "Overwrite" for all overwrites the rest as they
    // come; "cancel" for all declines every remaining page, new or not.
    m_nTotal = pages.size();
    bool bAskEach = true;
    bool bOverwriteAll = false;
    QList<QPair<QString, bool>> targets;
    // All targets and answers are settled before any worker starts, so every question is asked
    // before any file is written.
    for (int k = 0; k < pages.size(); ++k) {
        QString strBase = PageBaseName(pages[k].strPath);
        if (bEmbedded)
            strBase = k == 0 ? choice.strFileName : QStringLiteral("%1_%2").arg(choice.strFileName).arg(k);
        const QString strTarget = m_strFolder + QLatin1Char('/') + strBase + strExt;
        // While still asking, a target that does not exist goes ahead unasked; after an
        // apply-to-all answer, bOverwriteAll alone decides every later page.
        bool bGoAhead = bAskEach || bOverwriteAll;
        if (bAskEach && QFileInfo::exists(strTarget)) {
            bool bApplyToAll = false;
            bGoAhead = m_pPrompter->AskOverwrite(strTarget, bApplyToAll);
            if (bApplyToAll) {
                bAskEach = false;
                bOverwriteAll = bGoAhead;
            }
        }
        targets.append({strTarget, bGoAhead});
    }
    for (int k = 0; k < pages.size(); ++k)
        StartWorker(k, targets[k].first, strKind, choice, false, targets[k].second, pages[k], {pages[k]});
    return Started;
}

void SaveBatch::StartWorker(qint64 nIndex, const QString &strTarget, const QString &strKind, const SaveChoice &choice,
                            bool bMerge, bool bGoAhead, const TImageInfo &page, const QList<TImageInfo> &pages)
{
    tagSaveImagePara para;
    para.nIndex = nIndex;
    para.strSource = page.strPath;
    para.strTarget = strTarget;
    para.strKind = strKind;
    para.strLang = choice.strLang;
    para.tiffCompression = choice.tiffCompression;
    para.bOpenFolder = choice.bOpenFolder;
    para.bMerge = bMerge;
    para.strFolder = m_strFolder;
    para.strFileName = choice.strFileName;
    para.bGoAhead = bGoAhead;
    para.bDeleteAfter = choice.bDeleteAfter;
    para.page = page;
    para.pages = pages;
    // The three lists grow together in request order, so the nIndex given to the worker addresses
    // the matching entry of each when its report comes back.
    m_requestPages.append(pages);
    m_targets.append(strTarget);
    m_writtenRequests.append(false);

    SaveImageThread *worker = new SaveImageThread;
    worker->SetSaveInfo(para);
    worker->SetWorkFolder(m_strWork);
    // Queued, so every report is handled in this object's thread, one at a time.
    connect(worker, &SaveImageThread::saveProgressReady, this, &SaveBatch::UpdateSaveProgress, Qt::QueuedConnection);
    const int nPages = pages.size();
    // The request's own page count is captured, so a merged save reports progress as (page, pages
    // of that file).
    connect(worker, &SaveImageThread::pageSaved_sig, this, [this, nPages](int k) { emit progress_sig(k, nPages); },
            Qt::QueuedConnection);
    // Direct, so the worker's atomic flag is set at once in the cancelling thread; the worker runs
    // no event loop while run() executes.
    connect(this, &SaveBatch::SendCancel_sig, worker, &SaveImageThread::onReceiveCancel, Qt::DirectConnection);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    m_workers.append(worker);
    worker->start();
}

void SaveBatch::Cancel()
{
    emit SendCancel_sig(true);
}

void SaveBatch::UpdateSaveProgress(int nIndex, int nResult, bool, QString, bool isCover, bool)
{
    bool bDone;
    {
        QMutexLocker lock(&m_mutex);
        // Reports that arrive after the batch ended (m_nTotal 0) or with an index outside the
        // requests are dropped.
        if (m_nTotal == 0 || nIndex < 0 || nIndex >= m_requestPages.size())
            return;
        // The worst result wins: one -1 makes the batch -1, and a 0 with no failure makes it 0.
        m_nResult = qMin(m_nResult, nResult);
        // isCover carries the request's bGoAhead, so a declined page, which reports 1, counts as
        // done but not as written.
        m_writtenRequests[nIndex] = isCover && nResult == 1;
        ++m_nDone;
        bDone = m_nDone >= m_nTotal;
    }
    if (!bDone) {
        emit progress_sig(m_nDone, m_nTotal);
        return;
    }
    // Clearing m_nTotal before finished_sig makes IsRunning false, so a slot handling that signal
    // may start a new batch.
    m_nTotal = 0;
    OutputString(QStringLiteral("save batch done, result %1").arg(m_nResult));
    // Pages and files in request order, whatever order the workers ended in.
    for (int k = 0; k < m_writtenRequests.size(); ++k) {
        if (!m_writtenRequests[k])
            continue;
        for (const TImageInfo &page : m_requestPages[k])
            m_savedPages.append(page.strPath);
        m_written.append(m_targets[k]);
    }
    if (m_bEmbedded)
        g_strSavefileArr.append(m_written);
    if (m_bOpenFolder && !m_written.isEmpty())
        m_pPrompter->OpenFolder(m_strFolder + QLatin1Char('/'));
    emit finished_sig(m_nResult, m_bDeleteAfter, m_savedPages, m_written);
}
