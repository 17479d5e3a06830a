/*
 * Saves a job's scanned BMP pages into the output folder under names claimed through JobNames, and
 * keeps whatever could not be saved as BMP. Save edits the pages first, then either moves them as
 * page-NNN.bmp or, for any other --format, runs a SaveBatch inside a local event loop.
 * KeepAsScanned and Abandon serve jobs that end early. m_pTargets exists only while a batch runs,
 * and while it does, Abandon can tell which claimed files were written and keep the remaining
 * pages.
 */
#include "kestscan_save.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cstdio>

#include "bmpfile.h"
#include "kestscan_names.h"
#include "pageeditplan.h"
#include "savebatch.h"
#include "savetarget.h"
#include "uitext.h"

namespace {
// The save batch asks before it writes over a file: the only files a job
// writes over are the names it claimed for itself.
class ClaimedNamesPrompter : public SavePrompter {
public:
    explicit ClaimedNamesPrompter(const QSet<QString> &claimed) : m_claimed(claimed) {}
    // Answers for one file only, never for all. Overwriting is allowed only for a path among the
    // claimed names, compared in the same clean absolute form the constructor gives the output
    // folder.
    bool AskOverwrite(const QString &strPath, bool &bApplyToAll) override
    {
        bApplyToAll = false;
        return m_claimed.contains(QDir::cleanPath(QFileInfo(strPath).absoluteFilePath()));
    }
    void OpenFolder(const QString &) override {}

private:
    QSet<QString> m_claimed;
};

// The --format words and the save dialog's format texts.
const struct {
    const char *pszWord;
    int nText;
    // A zero text means the format has no entry for that case; FormatWordOf skips the rows without
    // a plain text.
    int nOcrText;
} kFormats[] = {{"bmp", 107, 0}, {"png", 108, 0},   {"jpeg", 109, 0}, {"pdf", 110, 252},
                {"tiff", 111, 0}, {"ofd", 140, 0}, {"xps", 251, 0},  {"txt", 0, 253}};

// The save dialog's format text for a --format word.
QString FormatText(const KestScanOptions &options)
{
    // With --ocr the row's OCR text is chosen; CheckSaveOptions admits only pdf and txt then, the
    // two rows that have one.
    for (const auto &format : kFormats) {
        if (options.strFormat == QLatin1String(format.pszWord))
            return GetString(options.strOcr.isEmpty() ? format.nText : format.nOcrText);
    }
    return QString();
}

// "page-007-2.bmp": page 7 of the job whose names end in "-2".
QString PageName(int nPage, const QString &strSuffix, const QString &strExtension)
{
    // Page numbers are padded to three digits; larger numbers simply grow wider.
    return QStringLiteral("page-%1%2.%3").arg(nPage, 3, 10, QLatin1Char('0')).arg(strSuffix, strExtension);
}

QList<int> EveryPage(int nPages)
{
    QList<int> all;
    for (int k = 0; k < nPages; ++k)
        all << k;
    return all;
}

// Indexes are zero-based and shown one-based, so {0, 2} gives "1, 3".
QString PageNumbers(const QList<int> &which)
{
    QStringList numbers;
    for (int k : which)
        numbers << QString::number(k + 1);
    return numbers.join(QStringLiteral(", "));
}
} // namespace

QString FormatWordOf(const QString &strFormatText)
{
    for (const auto &format : kFormats) {
        if (format.nText != 0 && GetString(format.nText) == strFormatText)
            return QLatin1String(format.pszWord);
    }
    return QString();
}

// m_strShown keeps the folder as the user typed it, for messages.
KestScanSave::KestScanSave(const KestScanOptions &options, const QString &strWork)
    : m_options(options), m_strWork(strWork), m_strShown(options.strOutput)
{
    // Claimed names and the batch's targets are compared as clean absolute paths.
    m_options.strOutput = QDir::cleanPath(QDir(options.strOutput).absolutePath());
}

KestScanSave::~KestScanSave() = default;

SaveOutcome KestScanSave::Save(const QList<TImageInfo> &pages)
{
    SaveOutcome outcome;
    // An empty job writes nothing and reports no error. When editing fails, the pages have already
    // been kept, so nothing more is done.
    m_pages = pages;
    if (m_pages.isEmpty() || !EditPages(outcome))
        return outcome;
    // Without --format the pages are already BMP and are only moved, with no save batch.
    if (m_options.strFormat.isEmpty())
        MovePlainPages(outcome);
    else
        RunSaveBatch(outcome);
    return outcome;
}

SaveOutcome KestScanSave::KeepAsScanned(const QList<TImageInfo> &pages)
{
    SaveOutcome outcome;
    m_pages = pages;
    Keep(EveryPage(m_pages.size()), outcome);
    return outcome;
}

void KestScanSave::Cancel()
{
    // EditPages reads the flag between pages, and RunSaveBatch reads it before and after its loop;
    // a running batch is told at once through m_pBatch.
    m_bCancel = true;
    if (m_pBatch)
        m_pBatch->Cancel();
}

SaveOutcome KestScanSave::Abandon(const QList<TImageInfo> &pages)
{
    SaveOutcome outcome;
    // Without targets no batch is under way, so every page is kept. The job's own, possibly
    // edited, list is preferred over the one passed in.
    if (!m_pTargets)
        return KeepAsScanned(m_pages.isEmpty() ? pages : m_pages);
    // Unfinished files first, so that no worker commits one after the look
    // at what was written.
    SaveTarget::RemoveUnfinished();
    const QStringList targets = m_pTargets->Names();
    outcome.written = m_pTargets->KeepWritten();
    QList<int> unsaved;
    for (int k = 0; k < m_pages.size(); ++k) {
        // A merged job has one target for all pages, so with --merge a page counts as saved only
        // when scan.EXT was written.
        const QString strTarget = targets.value(m_options.bMerge ? 0 : k);
        if (!outcome.written.contains(strTarget))
            unsaved << k;
    }
    Keep(unsaved, outcome);
    return outcome;
}

bool KestScanSave::EditPages(SaveOutcome &outcome)
{
    if (m_options.edit.IsEmpty())
        return true;
    for (int k = 0; k < m_pages.size(); ++k) {
        // A signal is taken between pages: a stopped job keeps them as they are.
        QCoreApplication::processEvents();
        TImageInfo &page = m_pages[k];
        // Pages are edited in place at their own dpi. On a stop or a failure, every page is kept
        // as BMP, edited or not, and Save goes no further.
        if (m_bCancel || !ApplyPageEditPlan(page, m_options.edit, static_cast<int>(page.nDpi))) {
            if (!m_bCancel)
                outcome.strError = QStringLiteral("page %1 could not be edited (is the crop inside the page?)").arg(k + 1);
            Keep(EveryPage(m_pages.size()), outcome);
            return false;
        }
    }
    return true;
}

void KestScanSave::MovePlainPages(SaveOutcome &outcome)
{
    JobNames names(m_options.strOutput);
    const int nPages = m_pages.size();
    // Claim is given a function from a suffix to names, rather than fixed names, so that all files
    // of the job share one suffix, as the usage text describes.
    if (!names.Claim([nPages](const QString &strSuffix) {
            QStringList list;
            for (int k = 0; k < nPages; ++k)
                list << PageName(k + 1, strSuffix, QStringLiteral("bmp"));
            return list;
        })) {
        outcome.strError = QStringLiteral("cannot write in %1").arg(m_strShown);
        outcome.bPagesStuck = true;
        return;
    }
    for (int k = 0; k < nPages; ++k) {
        // The first page that cannot be sized or moved stops the loop; later pages stay where they
        // are and are reported as stuck.
        if (!SetBmpFileSize(m_pages[k].strPath) || !names.MoveInto(m_pages[k].strPath, k)) {
            outcome.strError = QStringLiteral("cannot write %1").arg(names.Path(k));
            outcome.bPagesStuck = true;
            return;
        }
        m_pages[k].strPath = names.Path(k);
        outcome.written << names.Names().at(k);
    }
}

void KestScanSave::RunSaveBatch(SaveOutcome &outcome)
{
    const QString &strFormat = m_options.strFormat;
    const int nPages = m_pages.size();
    // The names of the job's files, and the same job suffix on the pages in
    // the work folder, whose names the batch gives to one file per page.
    QString strSuffix;
    m_pTargets = std::make_unique<JobNames>(m_options.strOutput);
    const bool bClaimed = m_pTargets->Claim([&](const QString &strJobSuffix) {
        strSuffix = strJobSuffix;
        if (m_options.bMerge)
            return QStringList{QStringLiteral("scan%1.%2").arg(strJobSuffix, strFormat)};
        QStringList list;
        for (int k = 0; k < nPages; ++k)
            list << PageName(k + 1, strJobSuffix, strFormat);
        return list;
    });
    QSet<QString> claimed;
    for (int k = 0; bClaimed && k < m_pTargets->Names().size(); ++k)
        claimed << m_pTargets->Path(k);
    bool bReady = bClaimed;
    for (int k = 0; bReady && k < nPages; ++k) {
        const QString strPage = m_strWork + QLatin1Char('/') + PageName(k + 1, strSuffix, QStringLiteral("bmp"));
        // Renaming into the work folder stops at the first failure; pages already renamed keep
        // their new paths, so Keep finds them.
        bReady = QFile::rename(m_pages[k].strPath, strPage);
        if (bReady)
            m_pages[k].strPath = strPage;
    }

    SaveChoice choice;
    choice.strFolder = m_options.strOutput;
    choice.strFormat = FormatText(m_options);
    choice.bMerge = m_options.bMerge;
    choice.tiffCompression = m_options.tiffCompression;
    choice.strFileName = QStringLiteral("scan") + strSuffix;
    if (!m_options.strOcr.isEmpty())
        choice.strLang = m_options.strOcr;
    ClaimedNamesPrompter prompter(claimed);
    SaveBatch batch(&prompter, m_strWork);
    int nResult = -1;
    QStringList savedPages;
    QStringList written;
    QEventLoop loop;
    QObject::connect(&batch, &SaveBatch::finished_sig, &loop,
                     [&](int nBatchResult, bool, const QStringList &saved, const QStringList &files) {
                         nResult = nBatchResult;
                         savedPages = saved;
                         written = files;
                         loop.quit();
                     });
    // A merged TIFF is written as the automatic saves write it: one
    // multi-page file.
    const bool bMultiPageTiff = m_options.bMerge && strFormat == QLatin1String("tiff");
    // When the pages are not ready, Start is not called and nStart takes a fixed error code,
    // reported below through GetString.
    const int nStart = bReady ? batch.Start(choice, m_pages, bMultiPageTiff) : 195;
    if (nStart == SaveBatch::Started) {
        // m_pBatch points at the local batch only while the loop runs, so a Cancel during exec
        // reaches it; a cancel that arrived earlier is passed on at once.
        m_pBatch = &batch;
        if (m_bCancel)
            batch.Cancel();
        loop.exec();
        m_pBatch = nullptr;
    }
    // Claimed names that the batch reports as written are kept and listed. Resetting m_pTargets
    // afterwards ends the window in which Abandon reads them.
    for (int k = 0; k < m_pTargets->Names().size(); ++k) {
        if (written.contains(m_pTargets->Path(k))) {
            m_pTargets->Keep(k);
            outcome.written << m_pTargets->Names().at(k);
        }
    }
    m_pTargets.reset();
    QList<int> unsaved;
    // A page counts as saved only if its work-folder path appears in the batch's saved list.
    for (int k = 0; k < nPages; ++k) {
        if (!savedPages.contains(m_pages[k].strPath))
            unsaved << k;
    }
    if (nStart != SaveBatch::Started) {
        outcome.strError = QStringLiteral("cannot save into %1: %2")
                               .arg(m_strShown, nStart > 0 ? GetString(nStart) : QStringLiteral("nothing to write"));
    } else if (unsaved.isEmpty() || m_bCancel) {
        // A stop is told by the job's status.
    } else if (nResult == 0) {
        // The OCR save leaves out the pages it finds blank; they are kept as
        // scanned all the same, in case the test took a faint page for blank.
        std::fprintf(stderr, "kest-scan: no text found on %s %s\n", unsaved.size() == 1 ? "page" : "pages",
                     qPrintable(PageNumbers(unsaved)));
    } else if (m_options.bMerge) {
        outcome.strError = QStringLiteral("the pages could not be saved as %1 in %2").arg(strFormat, m_strShown);
    } else {
        outcome.strError = QStringLiteral("%1 %2 could not be saved as %3 in %4")
                               .arg(unsaved.size() == 1 ? QStringLiteral("page") : QStringLiteral("pages"),
                                    PageNumbers(unsaved), strFormat, m_strShown);
    }
    // Whatever message was chosen above, the unsaved pages are still kept as BMP.
    Keep(unsaved, outcome);
}

// Kept pages are named page-NNN.bmp with their own one-based numbers, but are claimed as a
// separate job, so they get a suffix of their own if names are taken. A failed move marks the
// pages stuck, and the remaining pages are still moved.
void KestScanSave::Keep(const QList<int> &which, SaveOutcome &outcome)
{
    if (which.isEmpty())
        return;
    JobNames names(m_options.strOutput);
    const QList<TImageInfo> &pages = m_pages;
    if (!names.Claim([&](const QString &strSuffix) {
            QStringList list;
            for (int k : which)
                list << PageName(k + 1, strSuffix, QStringLiteral("bmp"));
            return list;
        })) {
        outcome.bPagesStuck = true;
        return;
    }
    for (int i = 0; i < which.size(); ++i) {
        const int k = which[i];
        if (!names.MoveInto(pages[k].strPath, i)) {
            outcome.bPagesStuck = true;
            continue;
        }
        m_pages[k].strPath = names.Path(i);
        outcome.kept << names.Names().at(i);
    }
}
