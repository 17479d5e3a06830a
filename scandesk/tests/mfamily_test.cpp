// M and A3 auto-duplex jobs against the simulated device over loopback, as
// the data files and page records the engine hands to the converter: page
// order of every source, the chart the device scanned in each file, and the
// status and clean-up of every fault the device can play.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>

#include "appglobals.h"
#include "scanjob_fixture.h"
#include "sim_chart.h"
#include "uitext.h"

namespace {
class MFamilyTest : public ScanJobFixture {};
} // namespace

TEST_F(MFamilyTest, FlatbedPageHoldsTheChartWithWhiteMargins)
{
    // Run takes the model, the family number, the simulated device's play and the preset.
    Run(QStringLiteral("Kest MF-312"), 1, SimPlay(), Preset(11, 14, 18, 29));
    EXPECT_EQ(FinalStatus(), ScanStatus_OK);
    ASSERT_EQ(m_pages.size(), 1u);
    const tagDataHandleInfo &page = m_pages[0];
    EXPECT_EQ(page.nDataType, 1);
    // The expected width is 150 * 4960 / 1200, which is 620 pixels.
    EXPECT_EQ(page.scanInfo.nImageWidth, 150 * 4960 / 1200);
    // The report width is a multiple of 8 and at most 8 below the image width, so for 620 pixels
    // either 616 or 624 passes.
    EXPECT_EQ(page.scanInfo.nReportWidth % 8, 0);
    EXPECT_GE(page.scanInfo.nReportWidth, page.scanInfo.nImageWidth - 8);
    ExpectChart(page.scanInfo.strFile, page.scanInfo, page.scanInfo.nReportHeight, 0, false);
    QFile file(page.scanInfo.strFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // One row is the report width times three bytes. A row made entirely of 0xff bytes is white.
    const QByteArray firstRow = file.read(page.scanInfo.nReportWidth * 3);
    EXPECT_EQ(firstRow.count('\xff'), firstRow.size());   // top margin
}

TEST_F(MFamilyTest, TwoHundredDpiIsSentAsThreeHundred)
{
    Run(QStringLiteral("Kest MF-312"), 1, SimPlay(), Preset(11, 15, 176, 29));
    ASSERT_EQ(m_pages.size(), 1u);
    // The 200 dpi preset keeps 200 in nDpi but is scanned as 300. The width is therefore 300 *
    // 4960 / 1200, which is 1240, and the text shown is string 19.
    EXPECT_EQ(m_pages[0].scanInfo.nDpi, 200);
    EXPECT_EQ(m_pages[0].scanInfo.strResolution, GetString(19));
    EXPECT_EQ(m_pages[0].scanInfo.nImageWidth, 300 * 4960 / 1200);
}

TEST_F(MFamilyTest, PagesOfEverySourceComeInReadingOrder)
{
    struct Case {
        const char *pszModel;
        int nFamily;
        int nSource;
        int nSheets;
        bool bJpeg;
        bool bBackFirst;
        int nSides;
    } const cases[] = {
        {"Kest MF-312", 1, 12, 5, false, false, 5},   // feeder
        {"Kest MF-318", 1, 13, 2, false, false, 4},   // two-sided: front and back file per page
        {"Kest MF-715", 7, 13, 2, false, false, 4},   // family 7 two-sided: a page per side
        {"Kest MF-312", 1, 38, 3, false, false, 6},   // manual duplex: backs come last, in reverse
        {"Kest FA-830", 8, 13, 2, true, true, 4},     // A3 auto-duplex, back pages end first
        {"Kest FA-830", 8, 12, 2, false, false, 2},   // A3 one-sided feeder
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pszModel) + " source " + std::to_string(c.nSource));
        // The fixture outlives the loop, so records from the previous case are cleared first.
        m_codes.clear();
        m_pages.clear();
        SimPlay play;
        play.nSheets = c.nSheets;
        play.bJpeg = c.bJpeg;
        play.bBackFirst = c.bBackFirst;
        Run(QString::fromLatin1(c.pszModel), c.nFamily, play, Preset(c.nSource, 15, 17, 29));
        EXPECT_EQ(FinalStatus(), ScanStatus_OK);
        // Every side with its rows, named so that its number gives its place.
        struct SideFile {
            QString strFile;
            TScanInfo info;
            int nRows;
        };
        std::vector<SideFile> sides;
        for (const tagDataHandleInfo &page : m_pages) {
            // A duplex page carries its back side in a second file, strFileR, with its own row
            // count nReportHeightR.
            sides.push_back({page.scanInfo.strFile, page.scanInfo, page.scanInfo.nReportHeight});
            if (page.bDuplex)
                sides.push_back({page.scanInfo.strFileR, page.scanInfo, page.scanInfo.nReportHeightR});
        }
        ASSERT_EQ(int(sides.size()), c.nSides);
        // After sorting by the number in each file name, index i is the side's reading position.
        // ExpectChart checks that the chart for position i is in that file, and its last argument
        // marks family 8.
        std::sort(sides.begin(), sides.end(),
                  [](const SideFile &a, const SideFile &b) { return PageNumber(a.strFile) < PageNumber(b.strFile); });
        for (int i = 0; i < c.nSides; ++i) {
            if (c.bJpeg) {
                QFile jpeg(sides[i].strFile);
                ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
                // JPEG sides are checked only for the FF D8 start marker and a positive row count.
                EXPECT_TRUE(jpeg.read(2) == QByteArray("\xff\xd8", 2));
                EXPECT_GT(sides[i].nRows, 0);
            } else {
                ExpectChart(sides[i].strFile, sides[i].info, sides[i].nRows, i, c.nFamily == 8);
            }
        }
        // Removing the data files keeps the next case's file numbers from mixing with this one's.
        for (const QString &strFile : DataFiles())
            QFile::remove(DataFolder() + QLatin1Char('/') + strFile);
    }
}

TEST_F(MFamilyTest, AutoDuplexBackPageEndingFirstIsHandedOverFirst)
{
    SimPlay play;
    play.bBackFirst = true;
    Run(QStringLiteral("Kest FA-830"), 8, play, Preset(13, 15, 17, 29));
    ASSERT_EQ(m_pages.size(), 2u);
    // The back side ends first and receives the lower file number. m_pages[0] therefore holds
    // chart position 1 and m_pages[1] holds position 0.
    EXPECT_LT(PageNumber(m_pages[0].scanInfo.strFile), PageNumber(m_pages[1].scanInfo.strFile));
    ExpectChart(m_pages[0].scanInfo.strFile, m_pages[0].scanInfo, m_pages[0].scanInfo.nReportHeight, 1, true);
    ExpectChart(m_pages[1].scanInfo.strFile, m_pages[1].scanInfo, m_pages[1].scanInfo.nReportHeight, 0, true);
    // No FennoA3AutoDuplex-* files may remain in the data folder once the job ends.
    EXPECT_TRUE(QDir(DataFolder()).entryList({QStringLiteral("FennoA3AutoDuplex-*")}).isEmpty());
}

TEST_F(MFamilyTest, DeviceAskingForJobInformationGetsItFirst)
{
    // The user is the one running the job, whatever the environment says.
    const QByteArray user = qgetenv("USER");
    // USER is overridden so that the user name can only come from the account (getpwuid), and it
    // is restored right after Run.
    qputenv("USER", "someone-else");
    SimPlay play;
    play.bAskJobInfo = true;
    Run(QStringLiteral("Kest MF-312"), 1, play, Preset(11, 15, 17, 29));
    qputenv("USER", user);
    EXPECT_EQ(FinalStatus(), ScanStatus_OK);
    EXPECT_EQ(m_pages.size(), 1u);
    const QString strLog = ReadLog();
    EXPECT_TRUE(strLog.contains(QStringLiteral("SendMsg: nMsg = Msg_SetJobInformation, nDataLength = 100, nRet = 132")));
    const passwd *pEntry = ::getpwuid(::getuid());
    ASSERT_NE(pEntry, nullptr);
    EXPECT_TRUE(strLog.contains(QStringLiteral("Username: %1;").arg(QString::fromLocal8Bit(pEntry->pw_name))));
    EXPECT_FALSE(strLog.contains(QStringLiteral("someone-else")));
}

TEST_F(MFamilyTest, FaultsEndWithTheirStatusKeepFinishedPagesAndLeaveNoHalfPage)
{
    // Each row gives the fault, a count, the source, the expected status and a second count, and
    // in every row the second count is one below the first. NoPaper yields FeedNoDoc on source 12
    // but NoOriginal on source 11.
    ExpectFaults(QStringLiteral("Kest MF-312"), 1,
                 {
                     {SimFault::Busy, 1, 12, ScanStatus_Error_Busy, 0},
                     {SimFault::NoPaper, 1, 12, ScanStatus_Error_FeedNoDoc, 0},
                     {SimFault::NoPaper, 1, 11, ScanStatus_Error_NoOriginal, 0},
                     {SimFault::Jam, 2, 12, ScanStatus_Error_AdfJam, 1},
                     {SimFault::CoverOpen, 3, 12, ScanStatus_Error_AdfCoverOpen, 2},
                     {SimFault::Drop, 2, 12, ScanStatus_Error_Interrupt, 1},
                     {SimFault::AbsurdLength, 2, 12, ScanStatus_Error_Interrupt, 1},
                 },
                 true);
}
