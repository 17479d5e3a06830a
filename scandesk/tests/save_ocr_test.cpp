// Text recognition: searchable PDF and text files from text charts in
// English, Chinese and both, blank pages skipped, and names that look like
// shell syntax. The OCR program is reached at its fixed path; where the
// package is not installed, a staging root links that path to Debian's
// tesseract.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdlib>

#include <gtest/gtest.h>

#include "appglobals.h"
#include "kest_paths.h"
#include "output_fixtures.h"
#include "uitext.h"

namespace {

// Each test gets an output folder and a staging folder, and the OCR program is staged under the
// staging folder before any test runs. The whole test is skipped when the Chinese training data is
// missing, so on such a system the English-only tests are skipped too.
class SaveOcrTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        ASSERT_TRUE(m_out.isValid());
        ASSERT_TRUE(m_stage.isValid());
        ASSERT_TRUE(StageOcrProgram(m_stage.path()));
        if (!QFile::exists(QStringLiteral(KEST_SYSTEM_TESSDATA "/chi_sim.traineddata")))
            GTEST_SKIP() << "tesseract's Chinese data is not installed";
    }
    void TearDown() override
    {
        // MissingProgramFailsCleanly points KEST_STAGING_ROOT at an empty folder; clearing it here
        // keeps that setting from reaching the next test in the same process.
        unsetenv("KEST_STAGING_ROOT");
        TempHomeTest::TearDown();
    }

    TImageInfo Chart(const char *name, const QStringList &lines, int nBits = 24) const
    {
        // Every chart is 1400 by 500 pixels with text of size 64, written at 300 dpi into the data
        // folder. nBits lets a test vary the bit depth, for example 8 for the second English page
        // and 1 for the text page in the blank-page test.
        return WritePage(DataFolder() + QLatin1Char('/') + QLatin1String(name), TextChart(1400, 500, lines, 64), nBits, 300);
    }

    SaveChoice Choice(int nFormat, const QString &strLang, bool bMerge, const QString &strName = QStringLiteral("ocr")) const
    {
        SaveChoice choice;
        choice.strFolder = m_out.path();
        choice.strFormat = GetString(nFormat);
        choice.strLang = strLang;
        choice.bMerge = bMerge;
        // Delete-after is on in every choice, so the later checks that page files still exist show
        // which outcomes leave the pages alone.
        choice.bDeleteAfter = true;
        choice.strFileName = strName;
        return choice;
    }

    QString Out(const QString &strName) const { return m_out.path() + QLatin1Char('/') + strName; }

    // Strips all whitespace so a match does not depend on the spaces or line breaks the recognizer
    // puts between characters; this matters for the Chinese words, which are compared as unbroken
    // runs.
    static QString Squeezed(const QByteArray &text)
    {
        QString s = QString::fromUtf8(text);
        s.remove(QRegularExpression(QStringLiteral("\\s")));
        return s;
    }

    QTemporaryDir m_out;
    QTemporaryDir m_stage;
    ScriptedPrompter m_prompter;
};

TEST_F(SaveOcrTest, SearchablePdfInEnglishHasTheChartWords)
{
    const QList<TImageInfo> pages = {Chart("e1.bmp", {QStringLiteral("KEST SCANNER"), QStringLiteral("QUICK BROWN FOX")}),
                                     Chart("e2.bmp", {QStringLiteral("PAPER TRAY"), QStringLiteral("LASER PRINTER")}, 8)};
    // Merge is on, so both pages go into one document named after strFileName, ocr.pdf. nResult 1
    // with two saved entries means each page was used.
    const BatchOutcome outcome = RunBatch(Choice(252, QStringLiteral("eng"), true), pages, m_prompter);
    ASSERT_EQ(outcome.nResult, 1);
    EXPECT_EQ(outcome.saved.size(), 2);
    const QString strPdf = Out(QStringLiteral("ocr.pdf"));
    QByteArray out;
    // qpdf --check confirms the file's structure, and its report is printed if the check fails.
    EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), strPdf}, &out), 0) << out.constData();
    ASSERT_EQ(RunTool(QStringLiteral("pdftotext"), {strPdf, QStringLiteral("-")}, &out), 0);
    // The words come from both pages, so a missing word shows which page was not recognized or not
    // merged.
    for (const char *word : {"KEST", "SCANNER", "BROWN", "FOX", "PAPER", "LASER", "PRINTER"})
        EXPECT_TRUE(out.contains(word)) << word << " not in: " << out.constData();
    EXPECT_EQ(PdfPages(strPdf), 2);
    // Page list and page copies stayed private and are gone.
    EXPECT_EQ(QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("ocr.pdf")});
    // No work folder matching ocr-* may be left in the data folder after the batch.
    EXPECT_TRUE(QDir(DataFolder()).entryList({QStringLiteral("ocr-*")}, QDir::Dirs).isEmpty());
}

TEST_F(SaveOcrTest, ChineseAndBothLanguagesInTextAndPdf)
{
    const TImageInfo chinese = Chart("c1.bmp", {QStringLiteral("扫描仪测试"), QStringLiteral("打印机")});
    const TImageInfo mixed = Chart("m1.bmp", {QStringLiteral("SCANNER 扫描仪"), QStringLiteral("PRINTER 打印机")});

    // Without merge each page is saved under its own name, so c1.bmp gives c1.txt.
    ASSERT_EQ(RunBatch(Choice(253, QStringLiteral("chi_sim"), false), {chinese}, m_prompter).nResult, 1);
    QFile text(Out(QStringLiteral("c1.txt")));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QString chineseText = Squeezed(text.readAll());
    EXPECT_TRUE(chineseText.contains(QStringLiteral("扫描仪"))) << chineseText.toStdString();
    EXPECT_TRUE(chineseText.contains(QStringLiteral("打印机"))) << chineseText.toStdString();

    // The language string joins two models with '+'; both the Latin and the Chinese words must
    // come out of the same page's PDF text layer.
    ASSERT_EQ(RunBatch(Choice(252, QStringLiteral("eng+chi_sim"), false), {mixed}, m_prompter).nResult, 1);
    QByteArray out;
    ASSERT_EQ(RunTool(QStringLiteral("pdftotext"), {Out(QStringLiteral("m1.pdf")), QStringLiteral("-")}, &out), 0);
    const QString mixedText = Squeezed(out);
    for (const char *word : {"SCANNER", "PRINTER", "扫描仪", "打印机"})
        EXPECT_TRUE(mixedText.contains(QString::fromUtf8(word))) << word << " not in: " << mixedText.toStdString();
}

TEST_F(SaveOcrTest, BlankPagesAreSkipped)
{
    // White with a few specks: blank.
    QImage specks(2480, 600, QImage::Format_RGB32);
    specks.fill(Qt::white);
    // Twelve single black pixels run from (100, 50) to (1750, 490), stepping 150 across and 40
    // down, all inside the 2480 by 600 page: too little ink to count as text.
    for (int i = 0; i < 12; ++i)
        specks.setPixel(100 + 150 * i, 50 + 40 * i, qRgb(0, 0, 0));
    const TImageInfo blank = WritePage(DataFolder() + QStringLiteral("/blank.bmp"), specks, 8, 300);
    const BatchOutcome single = RunBatch(Choice(253, QStringLiteral("eng"), false), {blank}, m_prompter);
    // nResult 0 means nothing was saved and nothing failed, and its message text is 282. No file
    // of any kind appears, and the blank page file stays even though delete-after is on.
    EXPECT_EQ(single.nResult, 0);
    EXPECT_EQ(SaveResultText(single.nResult), 282);
    EXPECT_TRUE(single.saved.isEmpty());
    EXPECT_TRUE(QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(QFile::exists(blank.strPath));

    // Merged with a text page, the blank one is left out of the document.
    const TImageInfo words = Chart("w.bmp", {QStringLiteral("ONLY PAGE")}, 1);
    // The blank page comes first, yet the merged PDF has one page, so skipping applies inside a
    // merge as well as alone.
    ASSERT_EQ(RunBatch(Choice(252, QStringLiteral("eng"), true), {blank, words}, m_prompter).nResult, 1);
    QByteArray out;
    EXPECT_EQ(PdfPages(Out(QStringLiteral("ocr.pdf"))), 1);
}

TEST_F(SaveOcrTest, NamesReachTheProgramAsArgumentsOnly)
{
    // The user's own list.txt beside the target is not touched.
    QFile list(Out(QStringLiteral("list.txt")));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("my list\n");
    list.close();
    const QList<TImageInfo> pages = {Chart("n1.bmp", {QStringLiteral("HELLO")}), Chart("n2.bmp", {QStringLiteral("WORLD")})};
    // The name holds command substitution in both shell forms, quotes, and a trailing word that
    // looks like an option. If the name went through a shell, a file named pwned would appear in
    // the working folder or the target folder.
    const QString strName = QStringLiteral("$(touch pwned); `touch pwned` 'x' -l");
    const BatchOutcome outcome = RunBatch(Choice(253, QStringLiteral("eng"), true, strName), pages, m_prompter);
    ASSERT_EQ(outcome.nResult, 1);
    // The output file carries the name exactly as given, plus .txt.
    QFile text(Out(strName + QStringLiteral(".txt")));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QByteArray words = text.readAll();
    EXPECT_TRUE(words.contains("HELLO") && words.contains("WORLD")) << words.constData();
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
    EXPECT_FALSE(QFile::exists(Out(QStringLiteral("pwned"))));
    // list.txt sits beside the target; reading it back shows the merged run did not overwrite it.
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_EQ(list.readAll(), QByteArray("my list\n"));

    // A language that is not one of ours never reaches the program.
    EXPECT_EQ(RunBatch(Choice(253, QStringLiteral("eng --user-words /etc/passwd"), true, QStringLiteral("lang")), pages, m_prompter).nResult, -1);
    EXPECT_FALSE(QFile::exists(Out(QStringLiteral("lang.txt"))));
}

TEST_F(SaveOcrTest, MissingProgramFailsCleanly)
{
    QTemporaryDir empty;
    // An empty staging root leaves no OCR program at the path the code looks for.
    setenv("KEST_STAGING_ROOT", QFile::encodeName(empty.path()).constData(), 1);
    const TImageInfo page = Chart("x.bmp", {QStringLiteral("TEXT")});
    const BatchOutcome outcome = RunBatch(Choice(252, QStringLiteral("eng"), false), {page}, m_prompter);
    // The batch fails with -1, writes nothing to the target folder, and keeps the page file even
    // though delete-after is on.
    EXPECT_EQ(outcome.nResult, -1);
    EXPECT_TRUE(QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(QFile::exists(page.strPath));
}

} // namespace
