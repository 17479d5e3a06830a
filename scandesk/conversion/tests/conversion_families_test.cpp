// The L families' and the K family's raw rows.
#include "conversion_fixture.h"

#include "uitext.h"

namespace {

QRgb Chart(int x, int y)
{
    // Each channel wraps at 256, so x = 20 gives red 260 & 0xFF = 4; neighbouring pixels differ,
    // so a misplaced one shows.
    return qRgb((x * 13) & 0xFF, (y * 7) & 0xFF, (x * 3 + y * 5) & 0xFF);
}

// Rows with red first, as these families deliver them.
QByteArray RgbRows(int w, int h)
{
    // Rows go top down, three bytes a pixel, w * h * 3 bytes in all.
    QByteArray rows;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rows.append(char(qRed(Chart(x, y)))).append(char(qGreen(Chart(x, y)))).append(char(qBlue(Chart(x, y))));
    return rows;
}

const QRgb kWhite = qRgb(255, 255, 255);

} // namespace

TEST_F(ConversionTest, LRowsAreSwappedAndTheirMarginsWhitened)
{
    // A family 2 colour page of 30 x 20 with margins of 3 left, 2 right and 1 top, so columns 0-2,
    // columns 28-29 and row 0 must come out white.
    tagDataHandleInfo info = Page(2, 14, 30, 20);
    info.scanInfo.nSharpLeftLen = 3;
    info.scanInfo.nSharpRightLen = 2;
    info.scanInfo.nSharpTopLen = 1;
    info.scanInfo.nSharpBottomLen = 0;
    info.scanInfo.strFile = WriteData(RgbRows(30, 20));
    const Converted out = Convert(info);
    ASSERT_EQ(out.pages.size(), 1u);
    // Only the bitmap remains in the folder: the data file is gone after the conversion.
    EXPECT_EQ(Files(), QStringList{QStringLiteral("page_001.bmp")});
    const QImage image = LoadPage(out.pages[0]);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            // Every other pixel must match Chart exactly, so the red-first rows reach the picture
            // in their own colours.
            const bool bMargin = y < 1 || x < 3 || x >= 28;
            ASSERT_EQ(image.pixel(x, y), bMargin ? kWhite : Chart(x, y)) << x << "," << y;
        }
}

TEST_F(ConversionTest, LGreyRowsKeepTheirBytes)
{
    // Only colour pixels change their byte order.
    tagDataHandleInfo info = Page(6, 15, 31, 4);
    // Each byte is twice its index, wrapping past 255; the odd width of 31 puts padding at each
    // row's end.
    QByteArray rows;
    for (int i = 0; i < 31 * 4; ++i)
        rows.append(char(i * 2));
    info.scanInfo.strFile = WriteData(rows);
    const QImage image = LoadPage(Convert(info).pages.at(0));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 31; ++x)
            ASSERT_EQ(qGray(image.pixel(x, y)), uchar((y * 31 + x) * 2)) << x << "," << y;
}

TEST_F(ConversionTest, LBlackAndWhiteIgnoresHalftone)
{
    // Colour text 16 gives a one-bit page; the data is 2 rows of 16 bytes.
    tagDataHandleInfo info = Page(5, 16, 16, 2);
    info.bHalftone = true;
    info.nThreshold = 100;
    QByteArray rows;
    // Greys 99 and 100 sit on either side of threshold 100, so plain thresholding makes the left
    // half black and the right half white even though bHalftone is set.
    for (int i = 0; i < 32; ++i)
        rows.append(char(i % 16 < 8 ? 99 : 100));
    info.scanInfo.strFile = WriteData(rows);
    const QImage image = LoadPage(Convert(info).pages.at(0));
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(qGray(image.pixel(x, 1)), x < 8 ? 0 : 255);
}

TEST_F(ConversionTest, LHalfSizeLegalPagesAreDoubled)
{
    // 29 x 21 delivered pixels on a 60 x 44 page: doubled they cover 58 x 42, and the last two
    // columns and the last two rows stay white.
    tagDataHandleInfo info = Page(4, 14, 60, 44);
    info.scanInfo.strSource = GetString(12);
    info.scanInfo.strResolution = GetString(20);
    info.scanInfo.strArea = GetString(27);
    info.scanInfo.nReportWidth = 29;
    info.scanInfo.nReportHeight = 21;
    info.scanInfo.strFile = WriteData(RgbRows(29, 21));
    const QImage image = LoadPage(Convert(info).pages.at(0));
    ASSERT_EQ(image.size(), QSize(60, 44));
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ(image.pixel(x, y), x < 58 && y < 42 ? Chart(x / 2, y / 2) : kWhite) << x << "," << y;

    // Another area is placed as delivered.
    info.scanInfo.strArea = GetString(22);
    info.scanInfo.strFile = WriteData(RgbRows(29, 21));
    const QImage plain = LoadPage(Convert(info).pages.at(0));
    // Undoubled, delivered pixel (28, 20) stays in place, and column 40, past the 29 delivered, is
    // white.
    EXPECT_EQ(plain.pixel(28, 20), Chart(28, 20));
    EXPECT_EQ(plain.pixel(40, 20), kWhite);
}

TEST_F(ConversionTest, KPagesAreCentredWithAWhiteBorder)
{
    // 300 dpi: a border of 12 pixels.
    tagDataHandleInfo info = Page(3, 14, 60, 50);
    info.scanInfo.nReportWidth = 40;
    info.scanInfo.nReportHeight = 30;
    info.scanInfo.nRotate = 1;          // not applied to K pages
    info.scanInfo.strFile = WriteData(RgbRows(40, 30));
    const Converted out = Convert(info);
    ASSERT_EQ(out.pages.size(), 1u);
    const QImage image = LoadPage(out.pages[0]);
    ASSERT_EQ(image.size(), QSize(60, 50));
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x) {
            // The 40 x 30 delivery sits at offset (60 - 40) / 2 = 10 and (50 - 30) / 2 = 10;
            // inside it only columns 12..27 and rows 12..17 keep their pixels.
            const int sx = x - 10;
            const int sy = y - 10;
            const bool bInside = sx >= 12 && sx < 28 && sy >= 12 && sy < 18;
            ASSERT_EQ(image.pixel(x, y), bInside ? Chart(sx, sy) : kWhite) << x << "," << y;
        }

    // Auto-detect: the page takes the delivered size.
    info.scanInfo.strArea = GetString(139);
    info.scanInfo.strFile = WriteData(RgbRows(40, 30));
    const Converted detected = Convert(info);
    ASSERT_EQ(detected.pages.size(), 1u);
    // With area text 139 the page takes the delivered 40 x 30, and pixel (15, 14) keeps its
    // colour.
    EXPECT_EQ(detected.pages[0].nWidth, 40);
    EXPECT_EQ(detected.pages[0].nHeight, 30);
    EXPECT_EQ(LoadPage(detected.pages[0]).pixel(15, 14), Chart(15, 14));
}
