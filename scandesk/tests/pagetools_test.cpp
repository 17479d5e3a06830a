// Raw-row treatment, the space rule and the page names of a job.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <vector>

#include "adjustcolor.h"
#include "bytelookup.h"
#include "diskspace.h"
#include "scanobj.h"
#include "scandesk_test_env.h"
#include "uitext.h"

TEST(DiskSpace, Rule)
{
    constexpr unsigned long long MiB = 1ull << 20;
    const struct {
        unsigned long long nBlocks, nFree;
        float fNeed;
        bool bOk;
    } cases[] = {
        {0, 0, 500, true},                 // no blocks: not a real file system
        {100, 2048 * MiB, 5000, true},     // above 1 GiB the estimate is not consulted
        {100, MiB, 0, false},              // 1 MiB or less never suffices
        {100, 512 * 1024, 0, false},
        {100, 100 * MiB, 49, true},
        {100, 100 * MiB, 50, false},       // must exceed twice the need
    };
    for (const auto &c : cases)
        EXPECT_EQ(DiskSpaceSuffices(c.nBlocks, c.nFree, c.fNeed), c.bOk) << c.nFree << " " << c.fNeed;
}

TEST(AdjustColor, Gamma)
{
    std::vector<unsigned char> row = {0, 40, 128, 200, 255, 9, 9, 9};
    const std::vector<unsigned char> orig = row;
    const ST_Img grey = {1, 8, 5, 8};
    EXPECT_EQ(AdjustColor().adjustgamma(grey, row.data(), 1.0), 0);
    EXPECT_EQ(row, orig);
    EXPECT_EQ(AdjustColor().adjustgamma(grey, row.data(), 2.2), 0);
    EXPECT_EQ(row[0], 0);
    EXPECT_GT(row[2], orig[2]);                                        // gamma above 1 lifts mid tones
    EXPECT_EQ(std::vector<unsigned char>(row.begin() + 5, row.end()), std::vector<unsigned char>(3, 9));   // past the width
    EXPECT_EQ(AdjustColor().adjustgamma(grey, nullptr, 2.2), 1);
    EXPECT_EQ(AdjustColor().adjustgamma(grey, row.data(), 0), 1);
    EXPECT_EQ(AdjustColor().adjustgamma({1, 4, 5, 8}, row.data(), 2.2), 1);   // row shorter than width
    EXPECT_EQ(AdjustColor().adjustgamma({1, 8, 2, 16}, row.data(), 2.2), 1);
}

TEST(AdjustColor, AnObjectUsedAgainGivesWhatAFreshOneGives)
{
    // Its tables are kept for the next call of the same curve only.
    const struct {
        int nBits;
        double g;
    } calls[] = {{8, 2.2}, {8, 2.2}, {24, 2.2}, {8, 0.3}, {24, 1.8}, {8, 2.2}};
    std::vector<unsigned char> row(256 * 3);
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<unsigned char>(i);
    AdjustColor kept;
    for (const auto &c : calls) {
        const ST_Img img = {1, 768, 768 * 8 / c.nBits, c.nBits};
        std::vector<unsigned char> once = row;
        std::vector<unsigned char> again = row;
        EXPECT_EQ(AdjustColor().adjustgamma(img, once.data(), c.g), 0);
        EXPECT_EQ(kept.adjustgamma(img, again.data(), c.g), 0);
        EXPECT_EQ(again, once) << c.nBits << " " << c.g;
    }
}

TEST(AdjustColor, BytesTakeTheirTableEntryAtEveryLengthAndOffset)
{
    // Every byte value, in runs that start and end inside and across the
    // 64-byte steps of the vector path.
    unsigned char table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<unsigned char>(255 - (i * 37) % 256);
    std::vector<unsigned char> data(1000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 101 + i / 256);
    for (const size_t nAt : {0, 1, 63}) {
        for (const size_t n : {0, 1, 63, 64, 65, 128, 700, 937}) {
            std::vector<unsigned char> bytes = data;
            LookUpBytes(table, bytes.data() + nAt, n);
            for (size_t i = 0; i < bytes.size(); ++i) {
                const bool bInside = i >= nAt && i < nAt + n;
                ASSERT_EQ(bytes[i], bInside ? table[data[i]] : data[i]) << nAt << " " << n << " " << i;
            }
        }
    }
}

using PageTest = TempHomeTest;

TEST_F(PageTest, MarginsAreWhitened)
{
    ScanObj scan;
    scan.scanInfo.nBytesPerPixel = 1;
    scan.scanInfo.nReportWidth = 8;
    scan.scanInfo.nImageWidth = 6;
    scan.scanInfo.nImageHeight = 6;
    scan.scanInfo.nSharpLeftLen = 1;
    scan.scanInfo.nSharpRightLen = 2;
    scan.scanInfo.nSharpTopLen = 1;
    scan.scanInfo.nSharpBottomLen = 2;
    std::vector<unsigned char> rows(8 * 4, 0);
    scan.ImgSharp(4, rows.data(), 2);   // rows 2..5 of the page
    const std::vector<unsigned char> inner = {255, 0, 0, 0, 255, 255, 255, 255};
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(std::vector<unsigned char>(rows.begin() + r * 8, rows.begin() + r * 8 + 8), inner) << r;
    for (int r = 2; r < 4; ++r)   // row 5 > 6 - 2: bottom margin; row 4 is not
        EXPECT_EQ(std::vector<unsigned char>(rows.begin() + r * 8, rows.begin() + r * 8 + 8),
                  r == 3 ? std::vector<unsigned char>(8, 255) : inner)
            << r;
}

TEST_F(PageTest, PageNamesAreUniqueAndSkipTakenNames)
{
    ScanObj scan;
    QSignalSpy newPage(&scan, &ScanObj::ScanStatus_sig);
    g_nFileIndex = 1;
    const QString first = scan.GetValidFileName();
    const QRegularExpression form(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(DataFolder()) + QStringLiteral("/\\d{4}-\\d\\d-\\d\\d-\\d\\d:\\d\\d:\\d\\d_001")));
    EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();

    // Names taken by an earlier page under any of its extensions are
    // skipped: number 2 is taken as a JPEG in each of the next minutes'
    // seconds, whenever the next name is made.
    const QDateTime now = QDateTime::currentDateTime();
    for (int nSecond = 0; nSecond < 60; ++nSecond) {
        QFile taken(DataFolder() + now.addSecs(nSecond).toString(QStringLiteral("/yyyy-MM-dd-HH:mm:ss_")) +
                    QStringLiteral("002.jpg"));
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    }
    const QString second = scan.GetValidFileName();
    EXPECT_TRUE(second.endsWith(QStringLiteral("_003"))) << second.toStdString();
    EXPECT_EQ(newPage.count(), 2);
    EXPECT_EQ(newPage.at(0).at(0).toInt(), ScanStatus_NewPage);
}

TEST_F(PageTest, ManualDuplexBacksSortBetweenFronts)
{
    ScanObj scan;
    g_nFileIndex = 1;
    scan.nManualDuplexPages = 0;
    QStringList numbers;
    auto number = [](const QString &name) { return name.right(3); };
    for (int i = 0; i < 3; ++i)
        numbers << number(scan.GetValidFileNameMannalDuplex());
    scan.nManualDuplexPages = g_nFileIndex - 1;   // the back-side pass starts
    for (int i = 0; i < 3; ++i)
        numbers << number(scan.GetValidFileNameMannalDuplex());
    EXPECT_EQ(numbers, QStringList({QStringLiteral("001"), QStringLiteral("003"), QStringLiteral("005"),
                                    QStringLiteral("006"), QStringLiteral("004"), QStringLiteral("002")}));
}

TEST_F(PageTest, HandOverCarriesTheJob)
{
    ScanObj scan;
    TPreSetPara para;
    para.strSource = GetString(11);
    para.strColor = GetString(15);
    para.strResolution = GetString(19);
    para.strArea = GetString(22);
    para.nGamma = 100;
    para.bSkipBlank = true;
    scan.SetScanParam(QStringLiteral("Kest MF-1030"), QStringLiteral("USB"), para);
    EXPECT_TRUE(scan.bUsb);
    EXPECT_EQ(scan.nFamily, 10);
    EXPECT_FALSE(scan.bSkipBlank);   // family-10 model without blank-page removal
    scan.SetScanParam(QStringLiteral("Kest MF-1025"), QStringLiteral("10.0.0.7"), para);
    EXPECT_TRUE(scan.bSkipBlank);
    EXPECT_TRUE(scan.bLowGammaBw);
    EXPECT_FALSE(scan.bUsb);
    // The model that answers "busy" on a second read time-out and scans
    // legal pages at 300 dpi at most is an L model, where those rules live.
    scan.SetScanParam(QStringLiteral("Kest MF-318"), QStringLiteral("USB"), para);
    EXPECT_FALSE(scan.bBusyOnTimeout);
    scan.SetScanParam(QStringLiteral("Kest LX-440C"), QStringLiteral("USB"), para);
    EXPECT_TRUE(scan.bBusyOnTimeout);
    scan.SetScanParam(QStringLiteral("Kest MF-318"), QStringLiteral("USB"), para);
    // A4 grey at 300 dpi: 3508 rows of 2480 bytes.
    EXPECT_EQ(scan.nNeedMB, (3508ll * 2480) >> 20);

    QSignalSpy handed(&scan, &ScanObj::DataHandle_sig);
    g_nHasScanImageIndex = 0;
    scan.m_nDataSize = 1234;
    scan.DataHandle();
    ASSERT_EQ(handed.count(), 1);
    const QVariant v = handed.at(0).at(0).value<QVariant>();
    EXPECT_STREQ(v.typeName(), "tagDataHandleInfo");
    EXPECT_EQ(QMetaType::type("DataHandleInfo"), v.userType());
    const auto info = v.value<tagDataHandleInfo>();
    EXPECT_EQ(info.nGamma, 18);
    EXPECT_EQ(info.nDataSize, 1234);
    EXPECT_EQ(info.nFamily, 1);
    EXPECT_EQ(g_nHasScanImageIndex, 1);
}

TEST(ScanNames, MessageAndStatusVocabulary)
{
    EXPECT_EQ(ScanObj::MsgNameOfFamily(1, 5), QStringLiteral("Msg_ScanImageData"));
    EXPECT_EQ(ScanObj::MsgNameOfFamily(4, 0xFFF6), QStringLiteral("Msg_ReleaseScanResource_L"));
    EXPECT_EQ(ScanObj::MsgNameOfFamily(3, 255), QStringLiteral("Msg_RequestImage_K"));
    EXPECT_EQ(ScanObj::MsgNameOfFamily(3, 5), QStringLiteral("Msg = 5"));
    EXPECT_EQ(ScanObj::MsgNameOfFamily(0, 84), QStringLiteral("Msg_ScanImageData_C"));
    EXPECT_EQ(ScanObj::GetStatusName(7), QStringLiteral("e_AdfJam"));
    EXPECT_EQ(ScanObj::GetStatusName(9), QStringLiteral("Status = 9"));
}
