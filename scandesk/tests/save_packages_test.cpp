// XPS and OFD packages: entries in the order and with the contents the
// formats lay out, the XPS opened by libgxps's converter, page images that
// decode to the pages, and pages that cannot be read failing the package
// without leaving work folders behind.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "appglobals.h"
#include "output_fixtures.h"
#include "uitext.h"

namespace {

// Unlike the OCR fixture, choices here leave the language and delete-after at their SaveChoice
// defaults.
class SavePackagesTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        ASSERT_TRUE(m_out.isValid());
    }

    SaveChoice Choice(int nFormat, bool bMerge, const QString &strName = QStringLiteral("doc")) const
    {
        SaveChoice choice;
        choice.strFolder = m_out.path();
        choice.strFormat = GetString(nFormat);
        choice.bMerge = bMerge;
        choice.strFileName = strName;
        return choice;
    }

    // Writes the image into the data folder at the given bit depth and dpi, 24 bits and 300 dpi
    // unless a test says otherwise; the dpi drives the page sizes checked below.
    TImageInfo Page(const QString &strName, const QImage &image, int nBits = 24, int nDpi = 300) const
    {
        return WritePage(DataFolder() + QLatin1Char('/') + strName, image, nBits, nDpi);
    }

    QString Out(const QString &strName) const { return m_out.path() + QLatin1Char('/') + strName; }
    // Nothing but the listed files in the target folder, and no work folders
    // in the data folder.
    void ExpectOnly(const QStringList &files) const
    {
        // AllEntries with Hidden also catches stray folders and dot files. The list must equal
        // files exactly, in QDir's default order.
        EXPECT_EQ(QDir(m_out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), files);
        // Work folders are expected under names starting with xps- or ofd-, and none may remain.
        EXPECT_TRUE(QDir(DataFolder()).entryList({QStringLiteral("xps-*"), QStringLiteral("ofd-*")}, QDir::Dirs).isEmpty());
    }

    QTemporaryDir m_out;
    ScriptedPrompter m_prompter;
};

// Looks up a zip entry's bytes by name in the parallel lists that ZipEntries fills. An absent name
// gives an empty array, so a later contains or fromData check fails instead of indexing out of
// range.
QByteArray Entry(const QStringList &names, const QList<QByteArray> &contents, const QString &strName)
{
    const int i = names.indexOf(strName);
    return i < 0 ? QByteArray() : contents[i];
}

TEST_F(SavePackagesTest, OnePageXpsHasThePackagePartsAndConvertsToPdf)
{
    const TImageInfo page = Page(QStringLiteral("p1.bmp"), ColourBlocks(2480, 3508), 8);
    // Without merge the package is named after the page, so p1.bmp gives p1.xps.
    const BatchOutcome outcome = RunBatch(Choice(251, false), {page}, m_prompter);
    ASSERT_EQ(outcome.nResult, 1);
    ExpectOnly({QStringLiteral("p1.xps")});

    QList<QByteArray> contents;
    const QStringList names = ZipEntries(Out(QStringLiteral("p1.xps")), &contents);
    // The entry order is compared exactly, directory entries included, not just the set of names.
    EXPECT_EQ(names, (QStringList{
        QStringLiteral("Documents/"), QStringLiteral("_rels/"), QStringLiteral("_rels/.rels"),
        QStringLiteral("_rels/FixedDocumentSequence.fdseq.rels"), QStringLiteral("Documents/1/"),
        QStringLiteral("Documents/1/FixedDocument.fdoc"), QStringLiteral("Documents/1/Pages/"),
        QStringLiteral("Documents/1/Pages/1.fpage"), QStringLiteral("Documents/1/Resources/"),
        QStringLiteral("Documents/1/Resources/Images/"), QStringLiteral("Documents/1/Resources/Images/1.jpg"),
        QStringLiteral("Documents/1/Pages/_rels/"), QStringLiteral("Documents/1/Pages/_rels/1.fpage.rels"),
        QStringLiteral("[Content_Types].xml"), QStringLiteral("FixedDocumentSequence.fdseq")}));
    const QByteArray fpage = Entry(names, contents, QStringLiteral("Documents/1/Pages/1.fpage"));
    // 2480 by 3508 pixels at 300 dpi is 8.2667 by 11.6933 inches; at 96 units per inch that is
    // 793.60 by 1122.56, printed with two decimals.
    EXPECT_TRUE(fpage.startsWith("<FixedPage Width=\"793.60\" Height=\"1122.56\" xmlns=\"http://schemas.microsoft.com/xps/2005/06\" xml:lang=\"und\">"))
        << fpage.constData();
    // The page and its relationships refer to the image with an upper-case .JPG while the zip
    // entry is 1.jpg; the test expects these exact strings.
    EXPECT_TRUE(fpage.contains("ImageSource=\"/Documents/1/Resources/Images/1.JPG\""));
    EXPECT_TRUE(Entry(names, contents, QStringLiteral("Documents/1/Pages/_rels/1.fpage.rels")).contains("Target=\"/Documents/1/Resources/Images/1.JPG\""));
    QImage image = QImage::fromData(Entry(names, contents, QStringLiteral("Documents/1/Resources/Images/1.jpg")));
    // The embedded image keeps the page's full pixel size.
    ASSERT_EQ(image.size(), QSize(2480, 3508));

    const QString strPdf = Out(QStringLiteral("p1.pdf"));
    QByteArray out;
    // xpstopdf must accept the package; its output is printed if it exits with a non-zero code.
    ASSERT_EQ(RunTool(QStringLiteral("xpstopdf"), {Out(QStringLiteral("p1.xps")), strPdf}, &out), 0) << out.constData();
    EXPECT_EQ(PdfPages(strPdf), 1);
    ASSERT_EQ(RunTool(QStringLiteral("pdfinfo"), {strPdf}, &out), 0);
    // PDF points are 3/4 of the 96-per-inch units: 793.6 × 0.75 = 595.2 and 1122.56 × 0.75 =
    // 841.92.
    EXPECT_TRUE(QString::fromLatin1(out).contains(QRegularExpression(QStringLiteral("Page size:\\s+595\\.2 x 841\\.92 pts")))) << out.constData();
}

TEST_F(SavePackagesTest, MergedXpsKeepsPageOrderAndPixels)
{
    const QImage first = ColourBlocks(240, 160);
    // A horizontal mirror gives a second page of the same size with different pixels, so swapped
    // pages fail the comparisons below.
    const QImage second = first.mirrored(true, false);
    const QList<TImageInfo> pages = {Page(QStringLiteral("a.bmp"), first), Page(QStringLiteral("b.bmp"), second)};
    const BatchOutcome outcome = RunBatch(Choice(251, true, QStringLiteral("both")), pages, m_prompter);
    ASSERT_EQ(outcome.nResult, 1);
    EXPECT_EQ(outcome.saved.size(), 2);
    ExpectOnly({QStringLiteral("both.xps")});

    QList<QByteArray> contents;
    const QStringList names = ZipEntries(Out(QStringLiteral("both.xps")), &contents);
    // Page 1 must be listed before page 2 in the fixed document, matching the order of the pages
    // list.
    EXPECT_TRUE(Entry(names, contents, QStringLiteral("Documents/1/FixedDocument.fdoc"))
                    .contains("<PageContent Source=\"/Documents/1/Pages/1.fpage\" /><PageContent Source=\"/Documents/1/Pages/2.fpage\" />"));
    const QImage one = QImage::fromData(Entry(names, contents, QStringLiteral("Documents/1/Resources/Images/1.jpg")));
    const QImage two = QImage::fromData(Entry(names, contents, QStringLiteral("Documents/1/Resources/Images/2.jpg")));
    // JPEG loses detail, so pixels are compared by mean difference within a tolerance of 12 rather
    // than exactly.
    EXPECT_LE(MeanDifference(one.convertToFormat(QImage::Format_RGB32), first), 12);
    EXPECT_LE(MeanDifference(two.convertToFormat(QImage::Format_RGB32), second), 12);

    const QString strPdf = Out(QStringLiteral("both.pdf"));
    ASSERT_EQ(RunTool(QStringLiteral("xpstopdf"), {Out(QStringLiteral("both.xps")), strPdf}), 0);
    QByteArray out;
    EXPECT_EQ(PdfPages(strPdf), 2);
}

TEST_F(SavePackagesTest, XpsTakesJpegPagesAsTheyAreAndConvertsOthers)
{
    const QImage image = ColourBlocks(120, 80);
    // Page builds the record from a BMP, then the path is pointed at a JPEG of the same image
    // saved at quality 95.
    TImageInfo lower = Page(QStringLiteral("x.bmp"), image);
    lower.strPath = DataFolder() + QStringLiteral("/lower.jpg");
    ASSERT_TRUE(image.save(lower.strPath, "JPEG", 95));
    TImageInfo upper = lower;
    upper.strPath = DataFolder() + QStringLiteral("/upper.JPG");
    // upper.JPG is a byte copy of lower.jpg that differs only in the case of its extension.
    ASSERT_TRUE(QFile::copy(lower.strPath, upper.strPath));
    QFile original(lower.strPath);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();

    const BatchOutcome outcome = RunBatch(Choice(251, true), {lower, upper}, m_prompter);
    ASSERT_EQ(outcome.nResult, 1);
    QList<QByteArray> contents;
    const QStringList names = ZipEntries(Out(QStringLiteral("doc.xps")), &contents);
    // The .jpg page is stored byte for byte, while the .JPG copy is re-encoded: its bytes differ
    // but its pixel size is kept.
    EXPECT_EQ(Entry(names, contents, QStringLiteral("Documents/1/Resources/Images/1.jpg")), bytes);
    const QByteArray converted = Entry(names, contents, QStringLiteral("Documents/1/Resources/Images/2.jpg"));
    EXPECT_NE(converted, bytes);
    EXPECT_EQ(QImage::fromData(converted).size(), image.size());
}

TEST_F(SavePackagesTest, ThreePageOfdHasItsIdsAndBoxes)
{
    const QImage image = ColourBlocks(2480, 3508);
    // Pages at 8, 1 and 8 bits, all 2480 by 3508, show that bit depth changes neither the boxes
    // nor the image entries.
    const QList<TImageInfo> pages = {Page(QStringLiteral("p1.bmp"), image, 8), Page(QStringLiteral("p2.bmp"), image, 1),
                                     Page(QStringLiteral("p3.bmp"), image, 8)};
    // Merge is on, so the three pages form one package named three.ofd.
    const BatchOutcome outcome = RunBatch(Choice(140, true, QStringLiteral("three")), pages, m_prompter);
    ASSERT_EQ(outcome.nResult, 1);
    ExpectOnly({QStringLiteral("three.ofd")});

    QList<QByteArray> contents;
    const QStringList names = ZipEntries(Out(QStringLiteral("three.ofd")), &contents);
    EXPECT_EQ(names, (QStringList{
        QStringLiteral("Doc_0/"), QStringLiteral("Doc_0/Document.xml"), QStringLiteral("Doc_0/DocumentRes.xml"),
        QStringLiteral("Doc_0/Pages/"), QStringLiteral("Doc_0/Pages/Page_0/"), QStringLiteral("Doc_0/Pages/Page_0/Content.xml"),
        QStringLiteral("Doc_0/Pages/Page_1/"), QStringLiteral("Doc_0/Pages/Page_1/Content.xml"),
        QStringLiteral("Doc_0/Pages/Page_2/"), QStringLiteral("Doc_0/Pages/Page_2/Content.xml"), QStringLiteral("Doc_0/Res/"),
        QStringLiteral("Doc_0/Res/p1.jpeg"), QStringLiteral("Doc_0/Res/p2.jpeg"), QStringLiteral("Doc_0/Res/p3.jpeg"),
        QStringLiteral("OFD.xml")}));
    const QByteArray doc = Entry(names, contents, QStringLiteral("Doc_0/Document.xml"));
    // Image IDs run from 1 to 3 and page IDs from 4 to 6, then each page has a layer and an image
    // object: 7 and 8 for the first page, up to 11 and 12 for the third. The highest ID is
    // therefore 12.
    EXPECT_TRUE(doc.contains("<ofd:MaxUnitID>12</ofd:MaxUnitID>")) << doc.constData();
    // The document-level box is a fixed 210 by 297 mm, while each page box below is computed from
    // the pixels.
    EXPECT_TRUE(doc.contains("<ofd:PhysicalBox>0 0 210 297</ofd:PhysicalBox>"));
    EXPECT_TRUE(doc.contains("<ofd:Page ID=\"4\" BaseLoc=\"Pages/Page_0/Content.xml\"/><ofd:Page ID=\"5\" BaseLoc=\"Pages/Page_1/Content.xml\"/>"
                             "<ofd:Page ID=\"6\" BaseLoc=\"Pages/Page_2/Content.xml\"/>"));
    const QByteArray res = Entry(names, contents, QStringLiteral("Doc_0/DocumentRes.xml"));
    // Image IDs follow page order, so p3.jpeg has ID 3.
    EXPECT_TRUE(res.contains("<ofd:MultiMedia ID=\"3\" Type=\"Image\" Format=\"JPG\"><ofd:MediaFile>p3.jpeg</ofd:MediaFile></ofd:MultiMedia>"));
    EXPECT_TRUE(Entry(names, contents, QStringLiteral("OFD.xml")).contains("<ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot>"));
    for (int j = 0; j < 3; ++j) {
        const QByteArray content = Entry(names, contents, QStringLiteral("Doc_0/Pages/Page_%1/Content.xml").arg(j));
        // 2480 / 300 × 25.4 = 209.97333 mm and 3508 / 300 × 25.4 ≈ 297.0107 mm; the image's CTM
        // scales it to exactly that box.
        EXPECT_TRUE(content.contains("<ofd:PhysicalBox>0 0 209.97333 297.01068</ofd:PhysicalBox>")) << content.constData();
        EXPECT_TRUE(content.contains(QStringLiteral("<ofd:Layer ID=\"%1\" Type=\"Body\"><ofd:ImageObject ID=\"%2\" "
                                                    "CTM=\"209.97333 0 0 297.01068 0 0\" Boundary=\"0 0 209.97333 297.01068\" ResourceID=\"%3\"/>")
                                         .arg(7 + 2 * j).arg(8 + 2 * j).arg(j + 1).toLatin1())) << content.constData();
        const QImage media = QImage::fromData(Entry(names, contents, QStringLiteral("Doc_0/Res/p%1.jpeg").arg(j + 1)));
        EXPECT_EQ(media.size(), QSize(2480, 3508));
    }
}

TEST_F(SavePackagesTest, AnUnreadablePageFailsThePackageAndLeavesNothing)
{
    const TImageInfo good = Page(QStringLiteral("good.bmp"), ColourBlocks(100, 100));
    TImageInfo missing = good;
    missing.strPath = DataFolder() + QStringLiteral("/gone.bmp");
    TImageInfo broken = good;
    broken.strPath = DataFolder() + QStringLiteral("/broken.bmp");
    QFile file(broken.strPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file starts with the two-byte BMP signature but is not a valid bitmap, so a check of the
    // header alone would not catch it.
    file.write("BM not a bitmap");
    file.close();
    // Both package formats are run once with a missing file and once with a broken one, each
    // placed after a good page.
    for (int nFormat : {251, 140}) {
        for (const TImageInfo &bad : {missing, broken}) {
            const BatchOutcome outcome = RunBatch(Choice(nFormat, true), {good, bad}, m_prompter);
            EXPECT_EQ(outcome.nResult, -1) << nFormat;
            EXPECT_TRUE(outcome.saved.isEmpty());
            // A failed run leaves neither a partial package nor a work folder, and the good page's
            // file is kept.
            ExpectOnly({});
            EXPECT_TRUE(QFile::exists(good.strPath));
        }
    }
}

TEST_F(SavePackagesTest, WorkFoldersNeverTouchTheUsersFolders)
{
    // A folder named like the document and "." / ".." names: nothing of the
    // user's is filled or removed.
    ASSERT_TRUE(QDir(m_out.path()).mkdir(QStringLiteral("doc")));
    QFile keep(Out(QStringLiteral("doc/keep.txt")));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("x");
    keep.close();
    const TImageInfo page = Page(QStringLiteral("p.bmp"), ColourBlocks(60, 40));
    for (int nFormat : {251, 140})
        EXPECT_EQ(RunBatch(Choice(nFormat, true), {page}, m_prompter).nResult, 1);
    EXPECT_TRUE(QFile::exists(Out(QStringLiteral("doc/keep.txt"))));
    // Only keep.txt is inside, so no work files landed there.
    EXPECT_EQ(QDir(Out(QStringLiteral("doc"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("keep.txt")});
    for (const char *name : {".", ".."})
        EXPECT_EQ(RunBatch(Choice(251, true, QLatin1String(name)), {page}, m_prompter).nStart, 215);
    EXPECT_TRUE(QFile::exists(Out(QStringLiteral("doc/keep.txt"))));
}

} // namespace
