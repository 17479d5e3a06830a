#include "kestscan_save.h"

#include <QEventLoop>
#include <QFile>

#include <cstdio>

#include "pageeditplan.h"
#include "savebatch.h"
#include "uitext.h"

namespace {
// A command line has no one to ask: existing files are replaced, as the
// plain BMP pages always were.
class OverwritePrompter : public SavePrompter {
public:
    bool AskOverwrite(const QString &, bool &bApplyToAll) override
    {
        bApplyToAll = true;
        return true;
    }
    void OpenFolder(const QString &) override {}
};

// The --format words and the save dialog's format texts.
const struct {
    const char *pszWord;
    int nText;
    int nOcrText;
} kFormats[] = {{"bmp", 107, 0}, {"png", 108, 0},   {"jpeg", 109, 0}, {"pdf", 110, 252},
                {"tiff", 111, 0}, {"ofd", 140, 0}, {"xps", 251, 0},  {"txt", 0, 253}};

// The save dialog's format text for a --format word.
QString FormatText(const KestScanOptions &options)
{
    for (const auto &format : kFormats) {
        if (options.strFormat == QLatin1String(format.pszWord))
            return GetString(options.strOcr.isEmpty() ? format.nText : format.nOcrText);
    }
    return QString();
}

QString PageName(const QString &strFolder, int nPage)
{
    return QStringLiteral("%1/page-%2.bmp").arg(strFolder).arg(nPage, 3, 10, QLatin1Char('0'));
}

// Runs the save batch to its end; false with the reason when nothing or not
// everything was written.
bool RunSaveBatch(const KestScanOptions &options, const QList<TImageInfo> &pages, const QString &strWork,
                  int &nWritten, QString &strError)
{
    SaveChoice choice;
    choice.strFolder = options.strOutput;
    choice.strFormat = FormatText(options);
    choice.bMerge = options.bMerge;
    choice.strFileName = QStringLiteral("scan");
    if (!options.strOcr.isEmpty())
        choice.strLang = options.strOcr;
    OverwritePrompter prompter;
    SaveBatch batch(&prompter, strWork);
    int nResult = -1;
    QEventLoop loop;
    QObject::connect(&batch, &SaveBatch::finished_sig, &loop,
                     [&](int nBatchResult, bool, const QStringList &, const QStringList &written) {
                         nResult = nBatchResult;
                         nWritten = written.size();
                         loop.quit();
                     });
    // A merged TIFF is written as the automatic saves write it: one
    // multi-page file.
    const bool bMultiPageTiff = options.bMerge && options.strFormat == QLatin1String("tiff");
    const int nStart = batch.Start(choice, pages, bMultiPageTiff);
    if (nStart == SaveBatch::NothingToDo)
        return true;
    if (nStart != SaveBatch::Started) {
        strError = QStringLiteral("cannot save into %1: %2").arg(options.strOutput, GetString(nStart));
        return false;
    }
    loop.exec();
    if (nResult < 0) {
        strError = QStringLiteral("the pages could not be saved as %1 in %2").arg(options.strFormat, options.strOutput);
        return false;
    }
    if (nResult == 0)
        std::fprintf(stderr, "kest-scan: no text found on the pages: nothing written\n");
    return true;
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

bool SaveKestScanPages(const KestScanOptions &options, QList<TImageInfo> pages, const QString &strWork, int &nWritten,
                       QString &strError)
{
    nWritten = 0;
    // Plain pages go straight to the output folder; the others wait in the
    // private folder under the names the save batch gives its files.
    const QString strFolder = options.strFormat.isEmpty() ? options.strOutput : strWork;
    for (int k = 0; k < pages.size(); ++k) {
        TImageInfo &page = pages[k];
        if (!options.edit.IsEmpty() && !ApplyPageEditPlan(page, options.edit, static_cast<int>(page.nDpi))) {
            strError = QStringLiteral("page %1 could not be edited (is the crop inside the page?)").arg(k + 1);
            return false;
        }
        const QString strTarget = PageName(strFolder, k + 1);
        QFile::remove(strTarget);
        if (!QFile::rename(page.strPath, strTarget)) {
            strError = QStringLiteral("cannot write %1").arg(strTarget);
            return false;
        }
        page.strPath = strTarget;
        if (options.strFormat.isEmpty())
            ++nWritten;
    }
    if (options.strFormat.isEmpty() || pages.isEmpty())
        return true;
    return RunSaveBatch(options, pages, strWork, nWritten, strError);
}
