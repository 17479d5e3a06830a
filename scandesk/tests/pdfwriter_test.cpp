// The PDF writer: object layout and cross-reference offsets read back from
// the file, JPEG bytes embedded unchanged, limits, and failures that must not
// leave a short document.
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>

#include <gtest/gtest.h>

#include "output_fixtures.h"
#include "pdfwriter.h"

namespace {

class PdfWriterTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString Path(const char *name) const { return m_dir.path() + QLatin1Char('/') + QLatin1String(name); }

    // A real JPEG of the given size; returns its length.
    qint64 MakeJpeg(const QString &strPath, int nWidth, int nHeight, bool bGray)
    {
        QImage image = ColourBlocks(nWidth, nHeight);
        if (bGray)
            image = image.convertToFormat(QImage::Format_Grayscale8);
        EXPECT_TRUE(image.save(strPath, "JPEG", 75));
        return QFileInfo(strPath).size();
    }

    // A one-page document of a fresh JPEG; returns the file's bytes.
    QByteArray OnePagePdf(const QString &strPdf, int nWidth, int nHeight, int nDpi, int nMode, QString *pJpeg = nullptr)
    {
        const QString strJpeg = Path("page.jpeg");
        const qint64 nLength = MakeJpeg(strJpeg, nWidth, nHeight, nMode == COLORMODE_GRAY);
        if (pJpeg)
            *pJpeg = strJpeg;
        _ST_PDF *pDoc = PDF_BeginDocument(static_cast<uint64_t>(nWidth), static_cast<uint64_t>(nHeight));
        uint64_t nSize = 0;
        EXPECT_EQ(PDF_AddJpeg(pDoc, static_cast<uint64_t>(nWidth), static_cast<uint64_t>(nHeight), static_cast<uint64_t>(nDpi),
                              static_cast<uint64_t>(nLength), QFile::encodeName(strJpeg).constData(), nMode), 0);
        EXPECT_EQ(PDF_EndDocument(pDoc, &nSize), 0);
        EXPECT_EQ(PDF_ToFile(pDoc, nSize, QFile::encodeName(strPdf).constData()), 0);
        QFile file(strPdf);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray pdf = file.readAll();
        EXPECT_EQ(static_cast<uint64_t>(pdf.size()), nSize);
        return pdf;
    }

    QTemporaryDir m_dir;
};

// Checks every cross-reference entry against the object it points at.
void ExpectXrefMatches(const QByteArray &pdf, int nObjects)
{
    // The last "startxref" marker is searched because the offset of the cross-reference section
    // follows it on its own line; 11 is the length of "startxref\r\n", so the digits start right
    // after it.
    const int nStart = pdf.lastIndexOf("startxref\r\n");
    ASSERT_GT(nStart, 0);
    // The digits run up to the next CR, so "startxref\r\n1234\r\n" yields 1234.
    const qint64 x = pdf.mid(nStart + 11).split('\r').first().toLongLong();
    // The section must open with one subsection from object 0 counting nObjects + 1 entries, entry
    // 0 being the free-list head.
    ASSERT_TRUE(pdf.mid(static_cast<int>(x)).startsWith(QStringLiteral("xref\r\n0 %1\r\n").arg(nObjects + 1).toLatin1()));
    // The search finds the CRLF before the "0 N" header line, so nEntries lands on that header;
    // nFirst then skips the header line to the first entry.
    const int nEntries = static_cast<int>(x) + pdf.mid(static_cast<int>(x)).indexOf("\r\n0 ") + 2;
    const int nFirst = pdf.indexOf("\r\n", nEntries) + 2;
    // Every entry is exactly 20 bytes including its CRLF, which is why entry n sits at nFirst + 20
    // * n; entry 0 is the free head with generation 65535.
    EXPECT_EQ(pdf.mid(nFirst, 20), QByteArray("0000000000 65535 f\r\n"));
    for (int n = 1; n <= nObjects; ++n) {
        const QByteArray entry = pdf.mid(nFirst + 20 * n, 20);
        ASSERT_TRUE(entry.endsWith(" 00000 n\r\n")) << entry.constData();
        // The first ten digits are a byte offset: "0000000015 00000 n\r\n" says object n must
        // start at byte 15 of the file.
        const int nOffset = entry.left(10).toInt();
        EXPECT_TRUE(pdf.mid(nOffset).startsWith(QStringLiteral("%1 0 obj\r\n").arg(n).toLatin1())) << "object " << n;
    }
}

// A4 at 300 dpi is 2480 by 3508 pixels; the document is checked as text first, then by external
// PDF tools.
TEST_F(PdfWriterTest, OneA4PageAt300DpiOpensInPdfTools)
{
    const QString strPdf = Path("one.pdf");
    QString strJpeg;
    const QByteArray pdf = OnePagePdf(strPdf, 2480, 3508, 300, COLORMODE_COLOR, &strJpeg);
    EXPECT_TRUE(pdf.startsWith(QByteArray("%PDF-1.3\r\n%\xff---\xff\r\n")));
    EXPECT_TRUE(pdf.endsWith("%%EOF\r\n"));
    // Page size in points is pixels / dpi * 72: 2480 / 300 * 72 = 595.2 and 3508 / 300 * 72 =
    // 841.92, truncated to 595 and 841 here, while the content stream below scales by the
    // unrounded values to two decimals.
    EXPECT_TRUE(pdf.contains("/MediaBox[0 0 595 841]"));
    EXPECT_TRUE(pdf.contains("q\r\n 595.20 0 0 841.92 0 0 cm \r\n/I0 Do\r\nQ\r\n"));
    EXPECT_TRUE(pdf.contains("/ColorSpace/DeviceRGB"));
    EXPECT_TRUE(pdf.contains("/ProcSet[/PDF/ImageC]"));
    // Root is the last of the seven objects, and /Size counts object 0 too, hence 8.
    EXPECT_TRUE(pdf.contains("trailer\r\n<</Root 7 0 R /Size 8>>"));
    ExpectXrefMatches(pdf, 7);

    QByteArray out;
    // RunTool gives the tool's exit code; the captured output is printed only on failure.
    EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), strPdf}, &out), 0) << out.constData();
    ASSERT_EQ(RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), strPdf}, &out), 0);
    // The listed image must be 2480 by 3508, rgb with 3 components of 8 bits, stored as jpeg.
    EXPECT_TRUE(QString::fromLatin1(out).contains(QRegularExpression(QStringLiteral("image\\s+2480\\s+3508\\s+rgb\\s+3\\s+8\\s+jpeg"))))
        << out.constData();
    // The image stream is the JPEG file, byte for byte.
    ASSERT_EQ(RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-all"), strPdf, Path("out")}), 0);
    // Extraction with the prefix "out" names the first image out-000.jpg.
    QFile extracted(Path("out-000.jpg"));
    QFile original(strJpeg);
    ASSERT_TRUE(extracted.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
    // Byte equality shows the JPEG is copied into the stream without being decoded or re-encoded.
    EXPECT_EQ(extracted.readAll(), original.readAll());
}

TEST_F(PdfWriterTest, ColourModeNamesColourSpaceAndProcSet)
{
    // The colour mode alone decides both the colour space and the ImageC or ImageB procedure set.
    const struct { int nMode; const char *space; const char *procset; } cases[] = {
        {COLORMODE_COLOR, "/ColorSpace/DeviceRGB", "/ProcSet[/PDF/ImageC]"},
        {COLORMODE_GRAY, "/ColorSpace/DeviceGray", "/ProcSet[/PDF/ImageB]"},
    };
    for (const auto &c : cases) {
        // Both modes write to the same file and reuse page.jpeg; each pass overwrites the previous
        // one.
        const QString strPdf = Path("mode.pdf");
        const QByteArray pdf = OnePagePdf(strPdf, 200, 100, 150, c.nMode);
        EXPECT_TRUE(pdf.contains(c.space)) << c.space;
        EXPECT_TRUE(pdf.contains(c.procset)) << c.procset;
        EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), strPdf}), 0);
    }
}

// The document holds 1000 pages; the 1001st add is refused and the document can still be ended and
// written.
TEST_F(PdfWriterTest, ThousandPagesAtMostAndTheFirstThousandStayIntact)
{
    const QString strJpeg = Path("small.jpeg");
    // One tiny grey JPEG, added 1000 times from the same path, keeps the file small.
    const qint64 nLength = MakeJpeg(strJpeg, 16, 16, true);
    const QByteArray path = QFile::encodeName(strJpeg);
    _ST_PDF *pDoc = PDF_BeginDocument(16, 16);
    for (int k = 0; k < 1000; ++k)
        ASSERT_EQ(PDF_AddJpeg(pDoc, 16, 16, 72, static_cast<uint64_t>(nLength), path.constData(), COLORMODE_GRAY), 0);
    // A refused add leaves nPages at 1000, as the next line checks.
    EXPECT_EQ(PDF_AddJpeg(pDoc, 16, 16, 72, static_cast<uint64_t>(nLength), path.constData(), COLORMODE_GRAY), PDF_ERROR_FAIL);
    EXPECT_EQ(pDoc->nPages, 1000u);
    uint64_t nSize = 0;
    ASSERT_EQ(PDF_EndDocument(pDoc, &nSize), 0);
    const QString strPdf = Path("thousand.pdf");
    ASSERT_EQ(PDF_ToFile(pDoc, nSize, QFile::encodeName(strPdf).constData()), 0);
    QByteArray out;
    // The tool prints the page count followed by a newline, hence the trim.
    ASSERT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), strPdf}, &out), 0);
    EXPECT_EQ(out.trimmed(), QByteArray("1000"));
    EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), strPdf}), 0);
}

TEST_F(PdfWriterTest, RefusalsAndFailedWrites)
{
    const QString strJpeg = Path("p.jpeg");
    const qint64 nLength = MakeJpeg(strJpeg, 32, 32, false);
    const QByteArray path = QFile::encodeName(strJpeg);

    // A null document is answered with PDF_ERROR_FAIL by both the add and the end call.
    EXPECT_EQ(PDF_AddJpeg(nullptr, 32, 32, 300, 10, path.constData(), 0), PDF_ERROR_FAIL);
    uint64_t nSize = 0;
    EXPECT_EQ(PDF_EndDocument(nullptr, &nSize), PDF_ERROR_FAIL);

    // No pages: the end fails.
    _ST_PDF *pEmpty = PDF_BeginDocument(1, 1);
    // A begun document with no pages cannot be ended, and writing it with size 0 fails as well.
    EXPECT_EQ(PDF_EndDocument(pEmpty, &nSize), PDF_ERROR_FAIL);
    EXPECT_EQ(PDF_ToFile(pEmpty, 0, QFile::encodeName(Path("empty.pdf")).constData()), PDF_ERROR_FAIL);

    // A path that does not fit the page record is refused, not cut.
    _ST_PDF *pDoc = PDF_BeginDocument(32, 32);
    // After this refusal the same document still takes a valid page, so the refusal leaves no page
    // record behind.
    const std::string longPath(300, 'a');
    EXPECT_EQ(PDF_AddJpeg(pDoc, 32, 32, 300, 10, longPath.c_str(), 0), PDF_ERROR_FAIL);
    EXPECT_EQ(pDoc->nPages, 0u);
    // Here the length is the real file size; the refused call's 10 was never used.
    ASSERT_EQ(PDF_AddJpeg(pDoc, 32, 32, 300, static_cast<uint64_t>(nLength), path.constData(), 0), 0);
    ASSERT_EQ(PDF_EndDocument(pDoc, &nSize), 0);
    // The output folder does not exist.
    EXPECT_EQ(PDF_ToFile(pDoc, nSize, QFile::encodeName(Path("missing/x.pdf")).constData()), PDF_ERROR_FILE);

    // A JPEG that changed length after it was added: no short document is left.
    for (const char *change : {"shorter", "removed", "longer"}) {
        // A fresh document per change, with the JPEG's length recorded as nLength when it is
        // added.
        _ST_PDF *pChanged = PDF_BeginDocument(32, 32);
        ASSERT_EQ(PDF_AddJpeg(pChanged, 32, 32, 300, static_cast<uint64_t>(nLength), path.constData(), 0), 0);
        ASSERT_EQ(PDF_EndDocument(pChanged, &nSize), 0);
        QFile jpeg(strJpeg);
        // "removed" deletes the file; the other two cut it to half its length or extend it by 7
        // bytes.
        if (QByteArray(change) == "removed") {
            ASSERT_TRUE(jpeg.remove());
        } else {
            ASSERT_TRUE(jpeg.open(QIODevice::ReadWrite));
            ASSERT_TRUE(jpeg.resize(QByteArray(change) == "shorter" ? nLength / 2 : nLength + 7));
            jpeg.close();
        }
        const QString strPdf = Path("changed.pdf");
        // Every change must make the write return PDF_ERROR_FILE, and no output file may remain.
        EXPECT_EQ(PDF_ToFile(pChanged, nSize, QFile::encodeName(strPdf).constData()), PDF_ERROR_FILE) << change;
        EXPECT_FALSE(QFile::exists(strPdf)) << change;
        // Rewrites the JPEG from the same image and settings, so the next change starts from the
        // original file.
        MakeJpeg(strJpeg, 32, 32, false);
    }
}

// Records the bytes written at chosen offsets of a stream that is otherwise
// thrown away, so that a document of several gigabytes needs no disk.
struct OffsetProbe {
    // Count of bytes passed through so far, which is the offset of the next byte written.
    uint64_t nPos = 0;
    // Keys are set before writing; each string fills up as bytes at its offset pass.
    std::map<uint64_t, std::string> seen;   // offset -> first 12 bytes there
};

// Write callback for fopencookie; it returns the full size so stdio treats every byte as written.
ssize_t ProbeWrite(void *cookie, const char *buf, size_t size)
{
    auto *probe = static_cast<OffsetProbe *>(cookie);
    // Each probe wants the window [offset, offset + 12); from skips bytes already captured and to
    // stops at 12 or the buffer's end. Probe at 100 with 4 bytes kept and a buffer covering
    // 102..110: from = max(104, 102) = 104, to = min(112, 110) = 110, so 6 bytes are appended from
    // buf + 2.
    const uint64_t nEnd = probe->nPos + size;
    for (auto &entry : probe->seen) {
        const uint64_t from = std::max(entry.first + entry.second.size(), probe->nPos);
        const uint64_t to = std::min(entry.first + 12, nEnd);
        // The range is empty when the window lies outside this buffer or is already full.
        if (from < to)
            entry.second.append(buf + (from - probe->nPos), to - from);
    }
    // Advanced only after all probes, so they measure against this buffer's start.
    probe->nPos = nEnd;
    return static_cast<ssize_t>(size);
}

TEST_F(PdfWriterTest, OffsetsPastFourGigabytesAreWrittenInFull)
{
    // A sparse 4.5 GB "JPEG" on the first page pushes everything after it
    // beyond 32-bit offsets; the writer copies bytes without decoding.
    const QString strBig = Path("big.jpeg");
    // 4.5e9 bytes is above 2^32 = 4294967296, so any offset after this stream needs more than 32
    // bits.
    const uint64_t nBig = 4500ULL * 1000 * 1000;
    {
        QFile big(strBig);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // Resizing extends the file to nBig bytes without writing data; the content is not a valid
        // JPEG, which the writer never checks.
        ASSERT_TRUE(big.resize(static_cast<qint64>(nBig)));
    }
    const QString strSmall = Path("small.jpeg");
    const qint64 nSmall = MakeJpeg(strSmall, 40, 40, false);
    _ST_PDF *pDoc = PDF_BeginDocument(40, 40);
    ASSERT_EQ(PDF_AddJpeg(pDoc, 40, 40, 300, nBig, QFile::encodeName(strBig).constData(), 0), 0);
    ASSERT_EQ(PDF_AddJpeg(pDoc, 40, 40, 300, static_cast<uint64_t>(nSmall), QFile::encodeName(strSmall).constData(), 0), 0);
    uint64_t nSize = 0;
    ASSERT_EQ(PDF_EndDocument(pDoc, &nSize), 0);
    // The total must exceed the big stream alone.
    EXPECT_GT(nSize, nBig);
    // The length appears in full with all ten digits in the first page's image header.
    EXPECT_TRUE(QByteArray(pDoc->pFirst->szImageHead).contains("/Length 4500000000>>"));

    // Every entry has ten digits and points at its object in the stream.
    OffsetProbe probe;
    std::map<uint64_t, int> objectAt;
    // Two pages give twelve objects here, against seven for one page in the tests above.
    for (int n = 1; n <= 12; ++n) {
        const QByteArray entry(pDoc->szXref[n], 20);
        ASSERT_TRUE(entry.endsWith(" 00000 n\r\n")) << entry.constData();
        objectAt[entry.left(10).toULongLong()] = n;
        // Registering each offset makes the probe capture the bytes written there.
        probe.seen[entry.left(10).toULongLong()] = std::string();
    }
    // Object 7 follows the big stream, so its offset must lie past 4 GiB.
    EXPECT_GT(QByteArray(pDoc->szXref[7], 10).toULongLong(), 1ULL << 32);
    const QByteArray closing(pDoc->szText + PDF_HEAD_SIZE);
    const int nStart = closing.indexOf("startxref\r\n");
    // The closing text is the tail of the file, so startxref must equal nSize - closing.size() +
    // its "xref" position: with nSize 1000, a 200-byte tail and xref at 0 in it, the value must be
    // 800.
    EXPECT_EQ(closing.mid(nStart + 11).split('\r').first().toULongLong(), nSize - closing.size() + closing.indexOf("xref\r\n"));

    // Only a write callback is given; read, seek and close are absent, so fclose just flushes into
    // the probe.
    cookie_io_functions_t io = {nullptr, ProbeWrite, nullptr, nullptr};
    FILE *stream = fopencookie(&probe, "w", io);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(PDF_OutDocBufferAndCleanup(pDoc, 0, 0, stream), 0);
    fclose(stream);
    // The probe must have counted exactly the size PDF_EndDocument predicted.
    EXPECT_EQ(probe.nPos, nSize);
    for (const auto &entry : probe.seen) {
        // Each captured window must begin with "n 0 obj" for the object the cross reference names
        // at that offset.
        const std::string expected = std::to_string(objectAt[entry.first]) + " 0 obj";
        EXPECT_EQ(entry.second.substr(0, expected.size()), expected) << entry.first;
    }
    PDF_ToFile(pDoc, 0, nullptr);
}

} // namespace
