// Command-line page edits: option values and their effect on a page.
#include "bmpfixture.h"
#include "pageedit.h"
#include "pageeditplan.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTransform>

#include <gtest/gtest.h>

namespace {
TEST(PageEditPlanTest, OptionValues)
{
    // Each case gives an option, its text value and whether parsing must succeed. On failure an
    // error text is set; on success it stays empty.
    const struct {
        const char *pszOption;
        const char *pszValue;
        bool bOk;
    } cases[] = {
        {"rotate", "90", true},           {"rotate", "270", true},         {"rotate", "45", false},
        {"rotate", "x", false},           {"straighten", "-45", true},     {"straighten", "46", false},  {"straighten", "nan", false},
        {"straighten", "2.5", true},     {"crop", "10,20,100,150", true}, {"crop", "10,20,100", false},
        {"crop", "-1,0,10,10", false},    {"crop", "0,0,0,10", false},     {"crop", "0,0,nan,10", false},
        {"wipe-border", "3.5", true},     {"wipe-border", "0", false},     {"wipe-border", "inf", false},
        {"sharpen", "1", false},
    };
    for (const auto &c : cases) {
        TPageEditPlan plan;
        QString strError;
        EXPECT_EQ(ParsePageEditOption(QString::fromLatin1(c.pszOption), QString::fromLatin1(c.pszValue), plan, &strError), c.bOk)
            << c.pszOption << " " << c.pszValue;
        EXPECT_EQ(strError.isEmpty(), c.bOk);
    }
}

TEST(PageEditPlanTest, RotateCropAndBorderInOrder)
{
    QTemporaryDir dir;
    TImageInfo info;
    info.strPath = dir.path() + QStringLiteral("/page.bmp");
    // 254 dpi: 10 pixels to the millimetre.
    ASSERT_TRUE(WritePageBmp(info.strPath, 24, 301, 201, 5));
    const QImage source = LoadRgb(info.strPath);
    TPageEditPlan plan;
    // The options are applied in a fixed order: rotate, then crop, then border.
    ASSERT_TRUE(ParsePageEditOption(QStringLiteral("rotate"), QStringLiteral("90"), plan, nullptr));
    ASSERT_TRUE(ParsePageEditOption(QStringLiteral("crop"), QStringLiteral("2,3,15,20"), plan, nullptr));
    ASSERT_TRUE(ParsePageEditOption(QStringLiteral("wipe-border"), QStringLiteral("1"), plan, nullptr));
    // At 254 dpi the crop of 2,3,15,20 millimetres becomes 20,30,150,200 pixels on the page after
    // it is turned to 201 x 301. The 1 millimetre border whitens a 10-pixel frame inside it.
    ASSERT_TRUE(ApplyPageEditPlan(info, plan, 254));
    EXPECT_EQ(QSize(info.nWidth, info.nHeight), QSize(150, 200));
    QImage expected = source.transformed(QTransform().rotate(90)).copy(20, 30, 150, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 150; ++x)
            if (x < 10 || y < 10 || x >= 140 || y >= 190)
                expected.setPixel(x, y, qRgb(255, 255, 255));
    EXPECT_EQ(LoadRgb(info.strPath), expected);
    // Only the page itself is left, with no temporaries and no wipe backup.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("page.bmp")});
}

TEST(PageEditPlanTest, CropOutsideThePageFails)
{
    QTemporaryDir dir;
    TImageInfo info;
    info.strPath = dir.path() + QStringLiteral("/page.bmp");
    ASSERT_TRUE(WritePageBmp(info.strPath, 8, 100, 100, 5));
    TPageEditPlan plan;
    // The crop parses, since 50,0,10,10 is well formed, but 50 mm is 500 pixels at 254 dpi, past
    // the 100-pixel page, so applying it fails.
    ASSERT_TRUE(ParsePageEditOption(QStringLiteral("crop"), QStringLiteral("50,0,10,10"), plan, nullptr));
    EXPECT_FALSE(ApplyPageEditPlan(info, plan, 254));
}
} // namespace
