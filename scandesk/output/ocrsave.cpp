// OCR saves: page preparation, the page list and the OCR program run.
#include "ocrsave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <sys/prctl.h>

#include "appglobals.h"
#include "jpegfile.h"
#include "kest_paths.h"
#include "logging.h"
#include "pagecheck.h"
#include "searchablepdf.h"
#include "tifffile.h"

namespace {

// The OCR program ends with the thread that started it: a program killed or
// ending at once (a signal) leaves no OCR run behind.
class OcrProcess : public QProcess {
protected:
    // Runs in the child before the program starts: the kernel sends it SIGKILL when the thread
    // that forked it ends.
    void setupChildProcess() override { ::prctl(PR_SET_PDEATHSIG, SIGKILL); }
};

// Resolves a fixed path through kest_path into a 4096-byte buffer; a null result becomes an empty
// string.
QString FixedPath(const char *fixed)
{
    char buf[4096];
    const char *path = kest_path(fixed, buf, sizeof(buf));
    return path ? QString::fromLocal8Bit(path) : QString();
}

// One page made ready for the OCR program: a TIFF in the work folder (empty
// for a blank page) and, for a searchable PDF, the picture as JPEG.
struct PreparedPage {
    // Empty when the page was found blank; SaveOcr then leaves the page out of the run.
    QString strTiff;
    QString strJpeg;
    int nDpi = 0;
};

// False on failure.
bool PreparePage(const TImageInfo &page, int k, const QString &strWork, OcrOutput output, PreparedPage &prepared)
{
    // Reset first, so a reused struct carries nothing over from an earlier page.
    prepared = PreparedPage();
    prepared.nDpi = GetResolution(page.strResolution);
    TImageInfo source = page;
    // JPEG pages are first decoded to a BMP in the work folder, so the later steps are given a BMP
    // path.
    const bool bJpegPage = page.strPath.endsWith(QLatin1String(".jpg"));
    if (bJpegPage) {
        // k keeps the names apart: page 3 uses page3.bmp, page3_tmp.bmp, page3.jpeg and
        // page3.tiff.
        source.strPath = strWork + QStringLiteral("/page%1.bmp").arg(k);
        if (!JpegToBmp(page.strPath, source.strPath, prepared.nDpi)) {
            OutputString(QStringLiteral("JPEG file uncompress fail"));
            return false;
        }
    }
    // A blank page counts as success with no TIFF, so one empty page does not fail the whole save.
    if (IsBlankPage(source.strPath)) {
        OutputString(QStringLiteral("the bitmap is empty"));
        return true;
    }
    // Text output turns the page grey first; PDF output keeps a JPEG picture, reusing an original
    // JPEG page unchanged.
    if (output == OcrOutput_Text) {
        const QString strGray = strWork + QStringLiteral("/page%1_tmp.bmp").arg(k);
        if (!ColorBmpToGray(source.strPath, strGray, prepared.nDpi))
            return false;
        source.strPath = strGray;
    } else {
        prepared.strJpeg = bJpegPage ? page.strPath : strWork + QStringLiteral("/page%1.jpeg").arg(k);
        if (!bJpegPage && !SaveAsJpeg(source.strPath, prepared.strJpeg)) {
            OutputString(QStringLiteral("make jpeg for pdf fail."));
            return false;
        }
    }
    // In both modes the TIFF is what goes to the OCR program.
    const QString strOut = strWork + QStringLiteral("/page%1.tiff").arg(k);
    if (!SaveAsTiff(source, strOut)) {
        OutputString(QStringLiteral("Save image to tiff format fail!"));
        return false;
    }
    prepared.strTiff = strOut;
    return true;
}

// The searchable PDF from the program's word boxes (strTsv) and the pictures.
bool WriteOcrPdf(const QList<PreparedPage> &prepared, const QString &strTsv, const QString &strTarget)
{
    QFile tsv(strTsv);
    QFile font(FixedPath(KEST_TESSDATA) + QStringLiteral("/pdf.ttf"));
    if (!tsv.open(QIODevice::ReadOnly) || !font.open(QIODevice::ReadOnly)) {
        OutputString(QStringLiteral("OCR words or the text font cannot be read: %1, %2").arg(tsv.fileName(), font.fileName()));
        return false;
    }
    // One list of lines per prepared page, in the order the TIFFs went to the program;
    // lines.value(k) gives an empty list to a page the parse did not cover.
    const QList<QList<OcrLine>> lines = ParseOcrTsv(tsv.readAll(), prepared.size());
    QList<SearchablePage> pages;
    for (int k = 0; k < prepared.size(); ++k) {
        SearchablePage page;
        page.strJpeg = prepared[k].strJpeg;
        page.nDpi = prepared[k].nDpi;
        page.lines = lines.value(k);
        pages.append(page);
    }
    return WriteSearchablePdf(pages, font.readAll(), strTarget);
}

bool RunOcrProgram(const QString &strInput, const QString &strOutBase, const QString &strLang, OcrOutput output,
                   const std::atomic<bool> *pCancel)
{
    const QString strProgram = FixedPath(KEST_TESSERACT);
    const QString strData = FixedPath(KEST_TESSDATA);
    const QStringList args = {strInput, strOutBase, QStringLiteral("-l"), strLang, QStringLiteral("--tessdata-dir"), strData,
                              QStringLiteral("-c"),
                              // A searchable PDF is written here from the word boxes.
                              output == OcrOutput_Pdf ? QStringLiteral("tessedit_create_tsv=true")
                                                      : QStringLiteral("tessedit_create_txt=true"),
                              // Chinese words stay whole (no space between their characters).
                              QStringLiteral("-c"), QStringLiteral("preserve_interword_spaces=1")};
    OutputString(strProgram + QLatin1Char(' ') + args.join(QLatin1Char(' ')));
    OcrProcess ocr;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // One OpenMP thread for the program.
    env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    ocr.setProcessEnvironment(env);
    // Merged channels let one readAll collect both standard output and standard error for the log.
    ocr.setProcessChannelMode(QProcess::MergedChannels);
    ocr.start(strProgram, args);
    // Ten seconds to start; a program that cannot be run fails here.
    if (!ocr.waitForStarted(10000)) {
        OutputString(QStringLiteral("OCR program did not start: %1").arg(ocr.errorString()));
        return false;
    }
    // A cancel is seen within a tenth of a second, so that a stopped save ends promptly.
    while (!ocr.waitForFinished(100)) {
        // waitForFinished also returns false once the process is no longer running, so the loop
        // leaves instead of spinning.
        if (ocr.state() == QProcess::NotRunning)
            break;
        if (pCancel && *pCancel) {
            // A cancelled run is killed and given up to 5 seconds to end, and it counts as a
            // failure.
            ocr.kill();
            ocr.waitForFinished(5000);
            return false;
        }
    }
    const QByteArray text = ocr.readAll();
    if (!text.isEmpty())
        OutputString(QString::fromLocal8Bit(text).trimmed());
    // Success needs a normal exit with code 0; a crash or any other code fails.
    return ocr.exitStatus() == QProcess::NormalExit && ocr.exitCode() == 0;
}

} // namespace

// Accepts one or two of eng and chi_sim joined by '+', e.g. chi_sim+eng; any other text, an empty
// one included, is refused.
bool IsOcrLanguage(const QString &strLang)
{
    static const QRegularExpression kLang(QStringLiteral("^(eng|chi_sim)(\\+(eng|chi_sim))?$"));
    return kLang.match(strLang).hasMatch();
}

// Returns 1 on success, 0 when every page was blank and nothing is written, and -1 on any failure
// or cancel. The work folder and its files are removed when work goes out of scope.
int SaveOcr(const QList<TImageInfo> &pages, const QString &strTarget, const QString &strLang, OcrOutput output,
            const QString &strWorkBase, const std::atomic<bool> *pCancel)
{
    const bool bPdf = output == OcrOutput_Pdf;
    // bAll follows the number of pages given, not how many pass the blank check.
    const bool bAll = pages.size() > 1;
    OutputString(bAll ? (bPdf ? QStringLiteral("saveAllToTessrectPdf begin.") : QStringLiteral("saveAllToText begin."))
                      : (bPdf ? QStringLiteral("saveAsTesserectPdf begin.") : QStringLiteral("saveAsText begin.")));
    const QString strSuffix = bPdf ? QStringLiteral(".pdf") : QStringLiteral(".txt");
    // The target must already end in .pdf or .txt, matching the chosen output.
    if (!IsOcrLanguage(strLang) || !strTarget.endsWith(strSuffix) || pages.isEmpty())
        return -1;
    QTemporaryDir work((strWorkBase.isEmpty() ? QDir::tempPath() : strWorkBase) + QStringLiteral("/ocr-XXXXXX"));
    if (!work.isValid())
        return -1;

    QList<PreparedPage> prepared;
    QStringList tiffs;
    for (int k = 0; k < pages.size(); ++k) {
        // Cancel is checked before each page and again before the program runs.
        if (pCancel && *pCancel)
            return -1;
        PreparedPage page;
        if (!PreparePage(pages[k], k, work.path(), output, page))
            return -1;
        if (!page.strTiff.isEmpty()) {
            prepared << page;
            tiffs << page.strTiff;
        }
    }
    if (tiffs.isEmpty())
        return 0;

    // A single page goes in directly; several go in through a list file, one TIFF path per line.
    QString strInput = tiffs.first();
    if (bAll) {
        // The page list stays in the private work folder, not the user's.
        strInput = work.path() + QStringLiteral("/list.txt");
        const QByteArray list = tiffs.join(QLatin1Char('\n')).toUtf8() + '\n';
        OutputString(QStringLiteral("the list content length is %1").arg(list.size()));
        OutputString(QStringLiteral("the list file name is %1").arg(strInput));
        QFile file(strInput);
        if (!file.open(QIODevice::WriteOnly) || file.write(list) != list.size() || !file.flush()) {
            OutputString(QStringLiteral("SaveText: list file false"));
            return -1;
        }
    }
    if (pCancel && *pCancel)
        return -1;
    // For text the program appends .txt itself, so /x/doc.txt gives the base /x/doc; for PDF the
    // word boxes go to words.tsv in the work folder.
    const QString strOutBase = bPdf ? work.path() + QStringLiteral("/words") : strTarget.left(strTarget.size() - strSuffix.size());
    bool ok = RunOcrProgram(strInput, strOutBase, strLang, output, pCancel);
    if (ok && bPdf)
        ok = WriteOcrPdf(prepared, strOutBase + QStringLiteral(".tsv"), strTarget);
    // An empty or missing target also counts as failure.
    ok = ok && QFileInfo(strTarget).size() > 0;
    if (ok) {
        OutputString(bAll ? (bPdf ? QStringLiteral("savealltopdf success.") : QStringLiteral("savealltotext success."))
                          : (bPdf ? QStringLiteral("saveAsTesseractPdf success.") : QStringLiteral("saveastext success.")));
    }
    return ok ? 1 : -1;
}
