// Raw rows of the M, C, jotta and A3 families to BMP, read back with QImage.
#include "conversion_fixture.h"
#include "scandesk_test_env.h"

#include "uitext.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QThread>

namespace {

// The test chart: a distinct colour per position.
int Blue(int x, int y) { return (x * 7 + y) & 0xFF; }
// Each value is masked to a byte. For example, Red(30, 30) = 300 & 0xFF = 44.
int Green(int, int y) { return (y * 11) & 0xFF; }
int Red(int x, int y) { return ((x + y) * 5) & 0xFF; }
int Grey(int x, int y) { return (x * 9 + y * 3) & 0xFF; }

// Rows of w x h pixels as the device sends them: bytes per pixel in the
// order given (for BMP-ordered families blue, green, red).
QByteArray ColourRows(int w, int h, bool bBgr = true)
{
    // Three bytes per pixel and no padding between rows. By default blue comes first and red last;
    // with bBgr false, red comes first, as family 8 sends it.
    QByteArray rows;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int first = bBgr ? Blue(x, y) : Red(x, y);
            const int last = bBgr ? Red(x, y) : Blue(x, y);
            rows.append(char(first)).append(char(Green(x, y))).append(char(last));
        }
    return rows;
}

// A captureless lambda can be passed here because it converts to this function pointer.
QByteArray GreyRows(int w, int h, int (*value)(int, int) = Grey)
{
    QByteArray rows;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rows.append(char(value(x, y)));
    return rows;
}

// What every received pixel must read as once converted, whatever order its bytes came in.
QRgb Chart(int x, int y)
{
    return qRgb(Red(x, y), Green(x, y), Blue(x, y));
}

// Each byte is cast to uchar before shifting so that bytes of 0x80 and above are not
// sign-extended.
quint32 Le32(const QByteArray &b, int at)
{
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 | quint32(uchar(b[at + 2])) << 16
           | quint32(uchar(b[at + 3])) << 24;
}

} // namespace

TEST_F(ConversionTest, ColourRowsKeepTheirPixelsAndMissingRowsStayWhite)
{
    // A small page, and one read in several blocks whose data file ends in
    // the middle of a row of its third block.
    const struct {
        int w, h, nReported, nBytes;
    } cases[] = {{37, 20, 15, 37 * 3 * 15}, {1000, 800, 800, 1000 * 3 * 700 + 1500}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.w);
        tagDataHandleInfo info = Page(0, 14, c.w, c.h);
        info.scanInfo.nReportHeight = c.nReported;
        info.scanInfo.strFile = WriteData(ColourRows(c.w, c.nReported).left(c.nBytes));
        const Converted out = Convert(info);
        ASSERT_EQ(out.pages.size(), 1u);
        EXPECT_EQ(Files(), QStringList{QStringLiteral("page_001.bmp")});   // the data file is gone
        const tagTImageInfo &page = out.pages[0];
        EXPECT_EQ(page.strPath, m_dir.filePath(QStringLiteral("page_001.bmp")));
        EXPECT_EQ(page.nWidth, c.w);
        EXPECT_EQ(page.nHeight, c.h);
        EXPECT_EQ(page.bKeep, 1);
        EXPECT_EQ(page.nDpi, 300u);
        EXPECT_EQ(page.strColor, GetString(14));
        const QImage image = LoadPage(page);
        ASSERT_EQ(image.size(), QSize(c.w, c.h));
        // Only whole rows are drawn. In the second case, (1000·3·700 + 1500) / 3000 gives 700, so
        // row 700, of which 500 pixels arrived, must stay white along with rows 701–799.
        const int nWholeRows = c.nBytes / (3 * c.w);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                ASSERT_EQ(image.pixel(x, y), y < nWholeRows ? Chart(x, y) : qRgb(255, 255, 255)) << x << "," << y;
        // Removing the bitmap lets the next case's Files() check see only its own page.
        QFile::remove(page.strPath);
    }
}

TEST_F(ConversionTest, FamilyEightDeliversRedFirst)
{
    // Bytes arrive red first, yet the bitmap must still read as the same chart.
    tagDataHandleInfo info = Page(8, 14, 16, 4);
    info.scanInfo.strFile = WriteData(ColourRows(16, 4, false));
    const QImage image = LoadPage(Convert(info).pages.at(0));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(image.pixel(x, y), Chart(x, y));
}

TEST_F(ConversionTest, HeadersFollowTheDepth)
{
    struct Case { int nColour; int nBits; quint32 nOffset; quint32 nStride; };
    // For 37 pixels: 111 bytes of 24-bit rows pad to 112; 37 grey bytes pad to 40 behind a
    // 1078-byte header (54 + 256 palette entries × 4); 37 bits take 5 bytes, padded to 8, behind
    // 54 + 2 × 4.
    const Case cases[] = {{14, 24, 54, 112}, {15, 8, 1078, 40}, {16, 1, 62, 8}};   // 37 pixels wide
    for (const Case &c : cases) {
        tagDataHandleInfo info = Page(0, c.nColour, 37, 5);
        // Grey and black-and-white pages take one grey byte per pixel.
        info.scanInfo.strFile = WriteData(c.nColour == 14 ? ColourRows(37, 5) : GreyRows(37, 5));
        const Converted out = Convert(info);
        QFile file(out.pages.at(0).strPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The file holds nothing past the pixel array, e.g. 54 + 112 × 5 = 614 for 24 bits.
        EXPECT_EQ(quint32(bytes.size()), c.nOffset + c.nStride * 5);
        EXPECT_EQ(Le32(bytes, 2), c.nStride * 5);   // the pixel array, as the editing code reads it
        EXPECT_EQ(Le32(bytes, 10), c.nOffset);
        EXPECT_EQ(uchar(bytes[28]), c.nBits);
        EXPECT_EQ(Le32(bytes, 34), c.nStride * 5);
        // Byte 38 holds pixels per metre: 300 / 0.0254 ≈ 11811.
        EXPECT_EQ(Le32(bytes, 38), 11811u);   // 300 dpi
    }
}

TEST_F(ConversionTest, GreyRowsBecomeGreyLevels)
{
    tagDataHandleInfo info = Page(0, 15, 33, 9);
    info.scanInfo.strFile = WriteData(GreyRows(33, 9));
    const QImage image = LoadPage(Convert(info).pages.at(0));
    // A grey page is a palette image, and each palette entry is its own grey level.
    ASSERT_EQ(image.format(), QImage::Format_Indexed8);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 33; ++x)
            ASSERT_EQ(image.pixel(x, y), qRgb(Grey(x, y), Grey(x, y), Grey(x, y)));
}

TEST_F(ConversionTest, BlackAndWhiteUsesTheThreshold)
{
    // 300 is no threshold: 72 is used instead.
    for (const int nThreshold : {128, 300, 20}) {
        // t is the level the page must have used; a pixel at or above it is white.
        const int t = nThreshold < 256 ? nThreshold : 72;
        tagDataHandleInfo info = Page(0, 16, 45, 7);
        info.nThreshold = nThreshold;
        info.scanInfo.strFile = WriteData(GreyRows(45, 7));
        const QImage image = LoadPage(Convert(info).pages.at(0));
        ASSERT_EQ(image.depth(), 1);
        // Whole bytes only: the last five pixels of a row are not written.
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(qGray(image.pixel(x, y)), Grey(x, y) >= t ? 255 : 0) << nThreshold << " " << x;
    }
}

TEST_F(ConversionTest, HalftoneBelow300DpiPassesTheToneCurve)
{
    // Mid grey dithers to about half white at 300 dpi; the curve darkens it
    // at 200 dpi.
    struct Case { int nResolutionText; double fLow, fHigh; };
    // The resolutions are chosen by their UI text. Mid grey 128 stays near half white at 300 dpi
    // and drops to about a quarter at 200 dpi.
    for (const Case &c : {Case{19, 0.45, 0.55}, Case{176, 0.22, 0.32}}) {
        tagDataHandleInfo info = Page(0, 16, 256, 128);
        info.bHalftone = true;
        info.scanInfo.strResolution = GetString(c.nResolutionText);
        info.scanInfo.strFile = WriteData(GreyRows(256, 128, [](int, int) { return 128; }));
        const QImage image = LoadPage(Convert(info).pages.at(0));
        int nWhite = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 256; ++x)
                nWhite += qGray(image.pixel(x, y)) == 255;
        // The fraction of white among all 32768 pixels.
        const double f = nWhite / (256.0 * 128);
        EXPECT_GT(f, c.fLow) << c.nResolutionText;
        EXPECT_LT(f, c.fHigh) << c.nResolutionText;
    }
}

TEST_F(ConversionTest, TurnByHalfPutsTheFirstRowAtTheBottomMirrored)
{
    // Rows never received are white at the top of a turned page.
    tagDataHandleInfo info = Page(0, 14, 21, 12);
    info.scanInfo.bRotate180 = true;
    info.scanInfo.nReportHeight = 10;
    info.scanInfo.strFile = WriteData(ColourRows(21, 10));
    const QImage image = LoadPage(Convert(info).pages.at(0));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 21; ++x)
            ASSERT_EQ(image.pixel(x, y), y < 2 ? qRgb(255, 255, 255) : Chart(20 - x, 11 - y)) << x << "," << y;

    // Sixteen pixels fill exactly two bytes, so every column is written, and the one black pixel
    // at (0, 0) must land at (15, 2).
    tagDataHandleInfo bw = Page(0, 16, 16, 3);
    bw.scanInfo.bRotate180 = true;
    bw.scanInfo.strFile = WriteData(GreyRows(16, 3, [](int x, int y) { return x == 0 && y == 0 ? 0 : 255; }));
    const QImage bwImage = LoadPage(Convert(bw).pages.at(0));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(qGray(bwImage.pixel(x, y)), x == 15 && y == 2 ? 0 : 255);
}

TEST_F(ConversionTest, RequestedRotationTurnsThePage)
{
    const int w = 13;
    const int h = 6;
    struct Case { int nRotate; QSize size; std::function<QPoint(int, int)> source; };
    const Case cases[] = {
        {1, QSize(h, w), [&](int X, int Y) { return QPoint(w - 1 - Y, X); }},
        {2, QSize(h, w), [&](int X, int Y) { return QPoint(Y, h - 1 - X); }},
        {3, QSize(w, h), [&](int X, int Y) { return QPoint(w - 1 - X, h - 1 - Y); }},
    };
    for (const Case &c : cases) {
        for (const int nColour : {14, 16}) {
            tagDataHandleInfo info = Page(0, nColour, w, h);
            info.scanInfo.nRotate = c.nRotate;
            info.scanInfo.strFile = WriteData(nColour == 14 ? ColourRows(w, h)
                                                            : GreyRows(w, h, [](int x, int y) { return (x + y) % 3 ? 255 : 0; }));
            const Converted out = Convert(info);
            const QImage image = LoadPage(out.pages.at(0));
            ASSERT_EQ(image.size(), c.size);
            EXPECT_EQ(QSize(out.pages[0].nWidth, out.pages[0].nHeight), c.size);
            // 1-bit rows keep whole bytes only: compare the first 8 columns.
            for (int Y = 0; Y < c.size.height(); ++Y)
                for (int X = 0; X < c.size.width(); ++X) {
                    const QPoint s = c.source(X, Y);
                    if (nColour == 14) {
                        ASSERT_EQ(image.pixel(X, Y), Chart(s.x(), s.y())) << c.nRotate;
                    } else if (s.x() < 8) {
                        ASSERT_EQ(qGray(image.pixel(X, Y)), (s.x() + s.y()) % 3 ? 255 : 0) << c.nRotate;
                    }
                }
        }
    }
}

TEST_F(ConversionTest, BlankPagesAreMarkedOnlyWhenAsked)
{
    struct Case { bool bSkip; bool bInk; int nKeep; int nEmpty; };
    // Only a skip request together with a page of near-white 250 gives bKeep 0 and counts one
    // empty page. Ink lines, or no request, keep the page. Either way the page is still delivered.
    for (const Case &c : {Case{true, false, 0, 1}, Case{true, true, 1, 0}, Case{false, false, 1, 0}}) {
        tagDataHandleInfo info = Page(0, 15, 200, 200);
        info.bSkipBlank = c.bSkip;
        // The ink is a black run from x = 51 to 149 on every tenth row.
        info.scanInfo.strFile = WriteData(GreyRows(200, 200, c.bInk ? [](int x, int y) { return x > 50 && x < 150 && y % 10 == 0 ? 0 : 255; }
                                                                   : [](int, int) { return 250; }));
        const Converted out = Convert(info);
        ASSERT_EQ(out.pages.size(), 1u);
        EXPECT_EQ(out.pages[0].bKeep, c.nKeep);
        EXPECT_EQ(out.nEmpty, c.nEmpty);
    }
}

TEST_F(ConversionTest, BackSideFollowsTheFront)
{
    tagDataHandleInfo info = Page(0, 15, 8, 2);
    info.bDuplex = true;
    info.scanInfo.strFile = WriteData(GreyRows(8, 2), QStringLiteral("front"));
    info.scanInfo.strFileR = WriteData(GreyRows(8, 1), QStringLiteral("back"));
    info.scanInfo.nReportHeightR = 1;
    const Converted out = Convert(info);
    ASSERT_EQ(out.pages.size(), 2u);
    EXPECT_TRUE(out.pages[0].strPath.endsWith(QLatin1String("front.bmp")));
    EXPECT_TRUE(out.pages[1].strPath.endsWith(QLatin1String("back.bmp")));
    // The back reports one row, so its second row stays white.
    EXPECT_EQ(qGray(LoadPage(out.pages[1]).pixel(3, 1)), 255);   // not received
    // Both data files are gone; the listing is sorted, so back comes first.
    EXPECT_EQ(Files(), (QStringList{QStringLiteral("back.bmp"), QStringLiteral("front.bmp")}));
}

TEST_F(ConversionTest, UnsoundPagesAreDroppedWithoutLeftovers)
{
    struct Case { const char *name; std::function<void(tagDataHandleInfo &)> spoil; };
    const Case cases[] = {
        {"huge width", [](tagDataHandleInfo &i) { i.scanInfo.nImageWidth = 1 << 30; }},
        {"huge height", [](tagDataHandleInfo &i) { i.scanInfo.nImageHeight = 0x7FFFFFFF; }},
        {"negative width", [](tagDataHandleInfo &i) { i.scanInfo.nImageWidth = -8; }},
        {"huge row", [](tagDataHandleInfo &i) { i.scanInfo.nReportWidth = 1 << 29; }},
        {"huge row count", [](tagDataHandleInfo &i) { i.scanInfo.nReportHeight = 1 << 30; }},
        {"zero size", [](tagDataHandleInfo &i) { i.scanInfo.nImageHeight = 0; }},
    };
    for (const Case &c : cases) {
        tagDataHandleInfo info = Page(0, 14, 10, 10);
        info.scanInfo.strFile = WriteData(ColourRows(10, 10));
        c.spoil(info);
        const Converted out = Convert(info);
        EXPECT_TRUE(out.pages.empty()) << c.name;
        // The dropped page is reported by its data file's path, and that file is removed too, so
        // the folder ends empty.
        EXPECT_EQ(out.failed, QStringList{info.scanInfo.strFile}) << c.name;
        EXPECT_TRUE(Files().isEmpty()) << c.name;
    }

    // A data file that is missing or shorter than announced.
    tagDataHandleInfo missing = Page(0, 15, 10, 10);
    missing.scanInfo.strFile = m_dir.filePath(QStringLiteral("gone.dat"));
    EXPECT_EQ(Convert(missing).failed.size(), 1);
    tagDataHandleInfo shortFile = Page(0, 15, 10, 10);
    // 35 bytes are three rows of 10 and five more bytes; row 3 stays white at x = 0 even though
    // its byte arrived.
    shortFile.scanInfo.strFile = WriteData(GreyRows(10, 3).left(35));
    const Converted out = Convert(shortFile);
    ASSERT_EQ(out.pages.size(), 1u);
    EXPECT_EQ(qGray(LoadPage(out.pages[0]).pixel(0, 3)), 255);

    // A bitmap that cannot be written leaves neither a part of it nor the data.
    tagDataHandleInfo blocked = Page(0, 15, 10, 10);
    blocked.scanInfo.strFile = WriteData(GreyRows(10, 10), QStringLiteral("blocked"));
    // A folder with the bitmap's name makes writing it fail.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("blocked.bmp")));
    const Converted none = Convert(blocked);
    EXPECT_TRUE(none.pages.empty());
    EXPECT_EQ(none.failed.size(), 1);
    EXPECT_FALSE(QFile::exists(blocked.scanInfo.strFile));
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("blocked.bmp.part"))));

    // Anything but a page record converts nothing.
    DataObj obj;
    QSignalSpy added(&obj, &DataObj::AddImage_sig);
    obj.DataHandle(QVariant(42));
    EXPECT_EQ(added.count(), 0);
}

TEST_F(ConversionTest, RunsOnItsOwnThread)
{
    // Called before any queued call, which has to carry the page record across threads.
    DataObj::RegisterTypes();
    QThread thread;
    auto *obj = new DataObj;
    obj->moveToThread(&thread);
    // The object is deleted after the thread's loop ends, on the thread it lives in.
    QObject::connect(&thread, &QThread::finished, obj, &QObject::deleteLater);
    thread.start();
    // The spy is set up before the call is queued, so a page finished at once is still counted.
    QSignalSpy added(obj, &DataObj::AddImage_sig);

    tagDataHandleInfo info = Page(0, 15, 8, 8);
    info.scanInfo.strFile = WriteData(GreyRows(8, 8));
    QMetaObject::invokeMethod(obj, "DataHandle", Qt::QueuedConnection,
                              Q_ARG(QVariant, QVariant::fromValue(info)));
    // The page may be done before the wait starts, so the count is what is waited on.
    ASSERT_TRUE(WaitForSignals(added, 1, 10000));
    EXPECT_EQ(added.at(0).at(0).value<tagTImageInfo>().nWidth, 8);
    thread.quit();
    // Waiting means the QThread is not destroyed while it still runs.
    thread.wait();
}
