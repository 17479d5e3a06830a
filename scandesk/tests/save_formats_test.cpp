// Saving pages as BMP, PNG, JPEG, TIFF and PDF through the save batch, each
// file opened by the tools users have and decoded back to the page's pixels;
// overwrite questions and which pages count as saved.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <tiffio.h>

#include <gtest/gtest.h>

#include "appglobals.h"
#include "output_fixtures.h"
#include "uitext.h"

namespace {

// Three pages from one colour picture: 24 bits at 300 dpi, 8 bits at 150 and 1 bit at 600, each
// named with a time stamp containing colons, which the output names keep.
class SaveFormatsTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        ASSERT_TRUE(m_out.isValid());
        m_colour = ColourBlocks(300, 200);
        m_pages = {WritePage(DataFolder() + QStringLiteral("/2026-01-02-10:00:00_1.bmp"), m_colour, 24, 300),
                   WritePage(DataFolder() + QStringLiteral("/2026-01-02-10:00:00_2.bmp"), m_colour, 8, 150),
                   WritePage(DataFolder() + QStringLiteral("/2026-01-02-10:00:00_3.bmp"), m_colour, 1, 600)};
    }

    // Per page by default; a merged save writes "merged" plus the format's extension into m_out.
    SaveChoice Choice(int nFormat, bool bMerge = false) const
    {
        SaveChoice choice;
        choice.strFolder = m_out.path();
        choice.strFormat = GetString(nFormat);
        choice.bMerge = bMerge;
        choice.bDeleteAfter = true;
        choice.strFileName = QStringLiteral("merged");
        return choice;
    }

    QString Out(const QString &strName) const { return m_out.path() + QLatin1Char('/') + strName; }
    // Hidden files are listed too, so a leftover temporary file would change the count.
    QStringList OutFiles() const { return QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden); }

    // The page as the saved file should show it: grey for 8-bit, black and
    // white for 1-bit.
    QImage Expected(int k) const
    {
        // Index k follows the page order in SetUp, so page 0 keeps its colours; for page 2 the
        // grey value is thresholded at 128, e.g. 127 becomes black and 128 white.
        if (k == 0)
            return m_colour;
        QImage image = m_colour.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                int v = qGray(image.pixel(x, y));
                if (k == 2)
                    v = v >= 128 ? 255 : 0;
                image.setPixel(x, y, qRgb(v, v, v));
            }
        }
        return image;
    }

    QTemporaryDir m_out;
    QImage m_colour;
    QList<TImageInfo> m_pages;
    ScriptedPrompter m_prompter;
};

// BMP and PNG must decode to exactly the expected pixels and JPEG within a mean difference of 12;
// all three pages are written in each of the three formats into one folder, giving 9 files at the
// end.
TEST_F(SaveFormatsTest, ImageFormatsPerPageDecodeToThePagePixels)
{
    const struct { int nFormat; const char *ext; double fMaxDiff; } cases[] = {
        {107, ".bmp", 0}, {108, ".png", 0}, {109, ".jpeg", 12},
    };
    for (const auto &c : cases) {
        const BatchOutcome outcome = RunBatch(Choice(c.nFormat), m_pages, m_prompter);
        ASSERT_EQ(outcome.nStart, SaveBatch::Started);
        EXPECT_EQ(outcome.nResult, 1) << c.ext;
        EXPECT_EQ(outcome.saved.size(), 3);
        for (int k = 0; k < 3; ++k) {
            const QString strName = QStringLiteral("2026-01-02-10:00:00_%1").arg(k + 1) + QLatin1String(c.ext);
            QImage saved(Out(strName));
            ASSERT_FALSE(saved.isNull()) << strName.toStdString();
            EXPECT_LE(MeanDifference(saved.convertToFormat(QImage::Format_RGB32), Expected(k)), c.fMaxDiff) << strName.toStdString();
        }
    }
    EXPECT_EQ(OutFiles().size(), 9) << OutFiles().join(QLatin1Char(' ')).toStdString();
    // A BMP save is a copy.
    QFile page(m_pages[0].strPath), copy(Out(QStringLiteral("2026-01-02-10:00:00_1.bmp")));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(page.readAll(), copy.readAll());
}

// The pixel at (20, 20) must stay strongly red after JPEG compression. 300 dpi is about 11811 dots
// per metre, and 11811 times 0.0254 gives 300.0, within the tolerance of 1.
TEST_F(SaveFormatsTest, JpegKeepsColoursAndStatesTheResolution)
{
    ASSERT_EQ(RunBatch(Choice(109), {m_pages[0]}, m_prompter).nResult, 1);
    QImage saved(Out(QStringLiteral("2026-01-02-10:00:00_1.jpeg")));
    const QRgb red = saved.pixel(20, 20);
    EXPECT_GT(qRed(red), 230);
    EXPECT_LT(qGreen(red), 25);
    EXPECT_LT(qBlue(red), 25);
    EXPECT_NEAR(saved.dotsPerMeterX() * 0.0254, 300, 1);
}

// Reads every directory of a TIFF as RGB pictures.
QList<QImage> ReadTiff(const QString &strPath, QStringList *pPageNumbers)
{
    QList<QImage> images;
    // A file that cannot be opened yields an empty list.
    TIFF *tif = TIFFOpen(QFile::encodeName(strPath).constData(), "r");
    if (!tif)
        return images;
    // One pass per TIFF directory; TIFFReadDirectory moves to the next and returns 0 after the
    // last, ending the loop.
    do {
        uint32_t w = 0, h = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        QImage image(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGB32);
        // Width times height is computed in size_t so a large page does not overflow 32-bit
        // arithmetic.
        std::vector<uint32_t> raster(static_cast<size_t>(w) * h);
        // Top-left orientation puts row 0 at the top, as QImage stores it; TIFFGetR, TIFFGetG and
        // TIFFGetB take the channels out of each packed pixel.
        if (TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x) {
                    const uint32_t p = raster[y * w + x];
                    image.setPixel(static_cast<int>(x), static_cast<int>(y), qRgb(TIFFGetR(p), TIFFGetG(p), TIFFGetB(p)));
                }
        }
        uint16_t nPage = 0, nCount = 0;
        // The page number field is read only when the caller asks for it and the directory has it,
        // written as page/count.
        if (pPageNumbers && TIFFGetField(tif, TIFFTAG_PAGENUMBER, &nPage, &nCount))
            *pPageNumbers << QStringLiteral("%1/%2").arg(nPage).arg(nCount);
        images << image;
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    return images;
}

// In push-scan mode the merged TIFF is one file of three directories, each keeping its page's
// resolution; page numbers are zero-based, 0/3 to 2/3, and the decoded pixels match exactly, so
// the pages are stored losslessly.
TEST_F(SaveFormatsTest, PushScanMergesTiffPagesWithPageNumbers)
{
    const BatchOutcome outcome = RunBatch(Choice(111, true), m_pages, m_prompter, true);
    ASSERT_EQ(outcome.nResult, 1);
    EXPECT_EQ(outcome.written, QStringList{Out(QStringLiteral("merged.tiff"))});
    QByteArray info;
    // The tiffinfo output is taken as text and its exit code must be 0.
    ASSERT_EQ(RunTool(QStringLiteral("tiffinfo"), {Out(QStringLiteral("merged.tiff"))}, &info), 0) << info.constData();
    const QString text = QString::fromLatin1(info);
    EXPECT_EQ(text.count(QStringLiteral("TIFF Directory")), 3);
    EXPECT_EQ(text.count(QStringLiteral("Image Width: 300 Image Length: 200")), 3);
    for (const char *res : {"Resolution: 300, 300 pixels/inch", "Resolution: 150, 150 pixels/inch", "Resolution: 600, 600 pixels/inch"})
        EXPECT_TRUE(text.contains(QLatin1String(res))) << res;
    // The Software field carries the application's name.
    EXPECT_TRUE(text.contains(QStringLiteral("Software: velora_scandesk")));

    QStringList numbers;
    const QList<QImage> images = ReadTiff(Out(QStringLiteral("merged.tiff")), &numbers);
    ASSERT_EQ(images.size(), 3);
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("0/3"), QStringLiteral("1/3"), QStringLiteral("2/3")}));
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(MeanDifference(images[k], Expected(k)), 0) << k;
}

// Without push scan the merge flag does not merge TIFF: three files, one directory each and no
// page number field.
TEST_F(SaveFormatsTest, TiffOutsidePushScanIsOneFilePerPage)
{
    const BatchOutcome outcome = RunBatch(Choice(111, true), m_pages, m_prompter, false);
    ASSERT_EQ(outcome.nResult, 1);
    ASSERT_EQ(outcome.written.size(), 3);
    for (int k = 0; k < 3; ++k) {
        QStringList numbers;
        const QList<QImage> images = ReadTiff(outcome.written[k], &numbers);
        ASSERT_EQ(images.size(), 1);
        EXPECT_TRUE(numbers.isEmpty());
        EXPECT_EQ(MeanDifference(images[0], Expected(k)), 0);
    }
}

// A fourth page already stored as JPEG is added after the three BMP pages, and all four must count
// as saved.
TEST_F(SaveFormatsTest, MergedPdfOpensAndHoldsEveryPage)
{
    // A JPEG page goes into the document as it is.
    const QString strJpegPage = DataFolder() + QStringLiteral("/2026-01-02-10:00:00_4.jpg");
    ASSERT_TRUE(m_colour.save(strJpegPage, "JPEG", 90));
    TImageInfo jpegPage = m_pages[0];
    jpegPage.strPath = strJpegPage;
    QList<TImageInfo> pages = m_pages;
    pages << jpegPage;

    const BatchOutcome outcome = RunBatch(Choice(110, true), pages, m_prompter);
    ASSERT_EQ(outcome.nResult, 1);
    EXPECT_EQ(outcome.saved.size(), 4);
    const QString strPdf = Out(QStringLiteral("merged.pdf"));
    QByteArray out;
    // The document must pass qpdf's structural check.
    EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), strPdf}, &out), 0) << out.constData();
    ASSERT_EQ(RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), strPdf}, &out), 0);
    // pdfimages lists one row per image; four rows with " jpeg " mean every page, BMPs included,
    // is stored as JPEG, the colour page as rgb and the 8-bit and 1-bit pages as gray.
    const QStringList rows = QString::fromLatin1(out).split(QLatin1Char('\n')).filter(QStringLiteral(" jpeg "));
    ASSERT_EQ(rows.size(), 4) << out.constData();
    EXPECT_TRUE(rows[0].contains(QRegularExpression(QStringLiteral("300\\s+200\\s+rgb"))));
    EXPECT_TRUE(rows[1].contains(QRegularExpression(QStringLiteral("300\\s+200\\s+gray"))));
    EXPECT_TRUE(rows[2].contains(QRegularExpression(QStringLiteral("300\\s+200\\s+gray"))));
    // Page sizes follow each page's resolution (points: pixels * 72 / dpi).
    ASSERT_EQ(RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("4"), strPdf}, &out), 0);
    // 300 by 200 pixels at 300 dpi gives 300*72/300 = 72 by 200*72/300 = 48 points; at 150 dpi 144
    // by 96, at 600 dpi 36 by 24.
    EXPECT_TRUE(QString::fromLatin1(out).contains(QRegularExpression(QStringLiteral("Page\\s+1\\s+size:\\s+72 x 48 pts")))) << out.constData();
    EXPECT_TRUE(QString::fromLatin1(out).contains(QRegularExpression(QStringLiteral("Page\\s+2\\s+size:\\s+144 x 96 pts")))) << out.constData();
    EXPECT_TRUE(QString::fromLatin1(out).contains(QRegularExpression(QStringLiteral("Page\\s+3\\s+size:\\s+36 x 24 pts")))) << out.constData();

    // Extracts the images into m_out as img-000.jpg to img-003.jpg, in page order.
    ASSERT_EQ(RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-all"), strPdf, Out(QStringLiteral("img"))}), 0);
    for (int k = 0; k < 3; ++k) {
        QImage image(Out(QStringLiteral("img-00%1.jpg").arg(k)));
        EXPECT_LE(MeanDifference(image.convertToFormat(QImage::Format_RGB32), Expected(k)), 12) << k;
    }
    // The fourth image must equal the JPEG file byte for byte, so that page was embedded without
    // re-encoding.
    QFile embedded(Out(QStringLiteral("img-003.jpg"))), original(strJpegPage);
    ASSERT_TRUE(embedded.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
    EXPECT_EQ(embedded.readAll(), original.readAll());
    // No temporary JPEG is left in the data folder.
    EXPECT_TRUE(QDir(DataFolder()).entryList({QStringLiteral("*.jpeg"), QStringLiteral("pdf-*")}).isEmpty());
}

TEST_F(SaveFormatsTest, CancelForAllWritesOnlyThePagesBeforeIt)
{
    // Three pages where only the second file exists: "cancel" with "apply to
    // all" declines the second and the third, although the third is new.
    QFile existing(Out(QStringLiteral("2026-01-02-10:00:00_2.jpeg")));
    // Known content in the existing second output lets the end of the test check it was left
    // alone.
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("mine");
    existing.close();
    m_prompter.bOverwrite = false;
    m_prompter.bApplyToAll = true;
    // The prompter declines and applies that answer to all, so it is asked once, at the second
    // page, and the third page is declined without a question.
    const BatchOutcome outcome = RunBatch(Choice(109), m_pages, m_prompter);
    ASSERT_EQ(outcome.nStart, SaveBatch::Started);
    EXPECT_EQ(outcome.nResult, 1);
    EXPECT_EQ(m_prompter.asked.size(), 1);
    EXPECT_EQ(outcome.nProgress, 2);   // three reports: two progress steps, then the end
    EXPECT_EQ(outcome.written, QStringList{Out(QStringLiteral("2026-01-02-10:00:00_1.jpeg"))});
    // Only the page that was written counts as saved (and may be deleted).
    EXPECT_EQ(outcome.saved, QStringList{m_pages[0].strPath});
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("mine"));
    // The third page is not written, although no file was in its way.
    EXPECT_FALSE(QFile::exists(Out(QStringLiteral("2026-01-02-10:00:00_3.jpeg"))));
}

// A declined overwrite of the merged file stops the batch before it starts, reporting NothingToDo,
// and the old bytes remain; when accepted, the question is asked once for that path and the new
// file is a valid PDF.
TEST_F(SaveFormatsTest, MergedOverwriteAskedOnceAndAnswered)
{
    QFile existing(Out(QStringLiteral("merged.pdf")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("mine");
    existing.close();
    m_prompter.bOverwrite = false;
    EXPECT_EQ(RunBatch(Choice(110, true), m_pages, m_prompter).nStart, SaveBatch::NothingToDo);
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("mine"));
    existing.close();

    m_prompter.bOverwrite = true;
    m_prompter.asked.clear();
    EXPECT_EQ(RunBatch(Choice(110, true), m_pages, m_prompter).nResult, 1);
    EXPECT_EQ(m_prompter.asked, QStringList{Out(QStringLiteral("merged.pdf"))});
    EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), Out(QStringLiteral("merged.pdf"))}), 0);
    // The replaced file keeps owner write permission.
    EXPECT_EQ(QFileInfo(Out(QStringLiteral("merged.pdf"))).permissions() & QFile::WriteOwner, QFile::WriteOwner);
}

// With bOpenFolder set and a file written, the prompter is asked to open the output folder, passed
// with a trailing slash.
TEST_F(SaveFormatsTest, OpenFolderAskedOnlyWhenFilesWereWritten)
{
    SaveChoice choice = Choice(108);
    choice.bOpenFolder = true;
    ASSERT_EQ(RunBatch(choice, {m_pages[0]}, m_prompter).nResult, 1);
    EXPECT_EQ(m_prompter.opened, QStringList{m_out.path() + QLatin1Char('/')});
}

// While a batch runs, a second Start on the same object returns 136 and starts nothing; waiting
// for finished_sig keeps the batch alive until the first run ends.
TEST_F(SaveFormatsTest, ASecondBatchWaitsForTheFirst)
{
    SaveBatch batch(&m_prompter, g_strDataPath);
    QSignalSpy done(&batch, &SaveBatch::finished_sig);
    ASSERT_EQ(batch.Start(Choice(109), m_pages), SaveBatch::Started);
    EXPECT_EQ(batch.Start(Choice(109), m_pages), 136);
    ASSERT_TRUE(WaitForSignals(done, 1, 60000));
}

} // namespace
