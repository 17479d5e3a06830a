// JPEG pages: decoded from memory, margins, gamma, centring, and damaged data.
#include "conversion_fixture.h"

#include "uitext.h"

#include <QBuffer>
#include <QPainter>

#include <cstdlib>

namespace {

// A smooth chart (JPEG keeps it within a few levels).
QImage Chart(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(40 + x * 150 / w, 60 + y * 150 / h, 200 - x * 100 / w));
    return image;
}

QByteArray Jpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "JPG", 98));
    return bytes;
}

bool Near(QRgb a, QRgb b, int nTolerance = 10)
{
    return std::abs(qRed(a) - qRed(b)) <= nTolerance && std::abs(qGreen(a) - qGreen(b)) <= nTolerance
           && std::abs(qBlue(a) - qBlue(b)) <= nTolerance;
}

} // namespace

TEST_F(ConversionTest, ColourJpegPagesMatchTheChart)
{
    // A device codes its JPEG samples in the order of its raw rows: family 8
    // in red-green-blue (its rows are turned round on the way into the
    // bitmap), the others in the bitmap's blue-green-red.
    const QImage chart = Chart(64, 48);
    for (const int nFamily : {1, 8, 11}) {
        tagDataHandleInfo info = Page(nFamily, 14, 64, 48);
        info.nDataType = 2;
        info.scanInfo.strFile = WriteData(Jpeg(nFamily == 8 ? chart : chart.rgbSwapped()));
        const Converted out = Convert(info);
        ASSERT_EQ(out.pages.size(), 1u) << nFamily;
        EXPECT_EQ(Files(), QStringList{QStringLiteral("page_001.bmp")});
        const QImage image = LoadPage(out.pages[0]);
        ASSERT_EQ(image.size(), chart.size());
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_TRUE(Near(image.pixel(x, y), chart.pixel(x, y))) << nFamily << " " << x << "," << y;
    }
}

TEST_F(ConversionTest, JpegGammaFollowsTheCurvesAndMarginsAreWhite)
{
    // Flat 16-pixel bands of three greys (JPEG keeps flat blocks), passed
    // through the base curve of the page's depth and the gamma: values of
    // the curves at these points, gamma 1.8 (18) and 1.0 (10, no change).
    const int kLevels[3] = {30, 100, 200};
    struct Case { int nColour; int nGamma; int expected[3]; };
    const Case cases[] = {
        {15, 18, {97, 176, 248}},   // grey: the 8-bit curve
        {14, 18, {89, 166, 242}},   // true colour: the 24-bit curve, each channel
        {15, 10, {30, 100, 200}},
        {16, 18, {0, 0, 255}},      // black and white: the neutral curve, then threshold 128
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.nColour) + " gamma " + std::to_string(c.nGamma));
        QImage bands(64, 32, QImage::Format_RGB32);
        for (int x = 0; x < 64; ++x) {
            const int v = x < 16 ? 255 : kLevels[x / 16 - 1];
            for (int y = 0; y < 32; ++y)
                bands.setPixel(x, y, qRgb(v, v, v));
        }
        tagDataHandleInfo info = Page(0, c.nColour, 64, 32);
        info.nDataType = 2;
        info.nGamma = c.nGamma;
        info.nThreshold = 128;
        info.scanInfo.nSharpLeftLen = 4;
        info.scanInfo.nSharpTopLen = 3;
        info.scanInfo.nSharpRightLen = 0;
        info.scanInfo.strFile = WriteData(Jpeg(bands));
        const QImage image = LoadPage(Convert(info).pages.at(0));
        for (int i = 0; i < 3; ++i) {
            const QRgb p = image.pixel(16 * i + 24, 16);
            EXPECT_NEAR(qRed(p), c.expected[i], 1) << kLevels[i];
            EXPECT_NEAR(qGreen(p), c.expected[i], 1) << kLevels[i];
            EXPECT_NEAR(qBlue(p), c.expected[i], 1) << kLevels[i];
        }
        EXPECT_EQ(qGray(image.pixel(2, 15)), 255);   // left margin
        EXPECT_EQ(qGray(image.pixel(40, 1)), 255);   // top margin
    }
}

TEST_F(ConversionTest, SplitPagesAreCentredAndClipped)
{
    const QImage chart = Chart(20, 10);
    // Split pages come from the A3 family, whose samples are red-green-blue.
    tagDataHandleInfo info = Page(8, 14, 40, 30);
    info.nDataType = 2;
    info.bSplit = true;
    info.scanInfo.strFile = WriteData(Jpeg(chart));
    QImage image = LoadPage(Convert(info).pages.at(0));
    ASSERT_EQ(image.size(), QSize(40, 30));
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_TRUE(Near(image.pixel(10 + 7, 10 + 4), chart.pixel(7, 4)));
    EXPECT_EQ(image.pixel(35, 25), qRgb(255, 255, 255));

    // A decoded picture larger than the page is cut, not overrun.
    const QImage big = Chart(60, 50);
    info.scanInfo.nImageWidth = 24;
    info.scanInfo.nImageHeight = 16;
    info.scanInfo.strFile = WriteData(Jpeg(big));
    image = LoadPage(Convert(info).pages.at(0));
    ASSERT_EQ(image.size(), QSize(24, 16));
    EXPECT_TRUE(Near(image.pixel(23, 15), big.pixel(23, 15)));
}

TEST_F(ConversionTest, DamagedOrOversizedJpegIsDropped)
{
    const QByteArray good = Jpeg(Chart(32, 32));
    struct Case { const char *name; QByteArray data; int nResolutionText; };
    const Case cases[] = {
        {"not a JPEG", QByteArray(500, 'x'), 19},
        {"cut short", good.left(good.size() / 3), 19},
        {"empty", QByteArray(), 19},
        {"wider than any page at 75 dpi", Jpeg(Chart(1400, 8)), 17},
    };
    for (const Case &c : cases) {
        tagDataHandleInfo info = Page(0, 14, 32, 32);
        info.nDataType = 2;
        info.scanInfo.strResolution = GetString(c.nResolutionText);
        info.scanInfo.strFile = WriteData(c.data);
        const Converted out = Convert(info);
        // A truncated stream may still decode (the library pads it); anything
        // else must be refused. Either way nothing is left but a whole BMP.
        if (std::string(c.name) == "cut short") {
            EXPECT_EQ(out.pages.size() + size_t(out.failed.size()), 1u);
        } else {
            EXPECT_TRUE(out.pages.empty()) << c.name;
            EXPECT_EQ(out.failed.size(), 1) << c.name;
        }
        EXPECT_FALSE(Files().contains(QStringLiteral("page_001.dat"))) << c.name;
        EXPECT_EQ(Files().size(), int(out.pages.size())) << c.name;
        QFile::remove(m_dir.filePath(QStringLiteral("page_001.bmp")));
    }
}
