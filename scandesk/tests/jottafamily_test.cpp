// jotta jobs against the simulated device over loopback: the JPEG pages of
// every source in reading order (manual duplex interleaves the backs with
// the fronts), the turn-over prompt and a stop given there, and the status
// and clean-up of every fault the device can play.
#include <QFileInfo>
#include <QImage>

#include <algorithm>

#include "appglobals.h"
#include "scanjob_fixture.h"
#include "sim_chart.h"
#include "uitext.h"

namespace {
const QString kModel = QStringLiteral("Kest JT-1140");
constexpr int kFamily = 11;

class JottaFamilyTest : public ScanJobFixture {
protected:
    // Decodes a grey JPEG page file and samples cell centres against the chart.
    static void ExpectJpegChart(const QString &strFile, int nChartPage, int nDpi)
    {
        QImage image;
        ASSERT_TRUE(image.load(strFile, "JPEG")) << strFile.toStdString();
        image = image.convertToFormat(QImage::Format_Grayscale8);
        // Centres of the quarter-inch cells, away from the page edges; the
        // chart's greys lie far enough apart to tell pages by them.
        const double fCell = nDpi / 4.0;
        for (int y = int(1.5 * fCell); y < image.height() - fCell; y = int((y / fCell + 1) * fCell)) {
            for (int x = int(1.5 * fCell); x < image.width() - fCell; x = int((x / fCell + 1) * fCell)) {
                const uchar p = image.constScanLine(y)[x];
                ASSERT_NEAR(p, SimChartGrey(SimChartPixel(nChartPage, x, y, nDpi)), 24)
                    << strFile.toStdString() << " " << x << "," << y;
            }
        }
    }

    // Page numbers of the handed-over pages, in the order they arrived.
    std::vector<int> PageNumbers() const
    {
        std::vector<int> numbers;
        for (const tagDataHandleInfo &page : m_pages)
            numbers.push_back(PageNumber(page.scanInfo.strFile));
        return numbers;
    }
};
} // namespace

TEST_F(JottaFamilyTest, EverySourceDeliversItsPagesInReadingOrder)
{
    struct Case {
        int nSource;
        int nSheets;
        std::vector<int> chartPages;   // chart page of each page, in arrival order
    };
    const Case cases[] = {
        {11, 3, {0}},            // flatbed: one page whatever the feeder holds
        {12, 3, {0, 1, 2}},      // feeder
        {13, 2, {0, 1, 2, 3}},   // two-sided: front, back of each sheet
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nSource);
        m_codes.clear();
        m_pages.clear();
        g_nFileIndex = 1;
        SimPlay play;
        play.nSheets = c.nSheets;
        Run(kModel, kFamily, play, Preset(c.nSource, 15, 17, 22));
        EXPECT_EQ(FinalStatus(), ScanStatus_OK);
        ASSERT_EQ(m_pages.size(), c.chartPages.size());
        for (size_t i = 0; i < m_pages.size(); ++i) {
            EXPECT_EQ(m_pages[i].nDataType, 2);
            EXPECT_EQ(m_pages[i].scanInfo.nImageWidth % 32, 0);
            ExpectJpegChart(m_pages[i].scanInfo.strFile, c.chartPages[i], 75);
        }
        for (const tagDataHandleInfo &page : m_pages)
            RemoveFile(page.scanInfo.strFile);
    }
}

TEST_F(JottaFamilyTest, ManualDuplexInterleavesTheBacksWithTheFronts)
{
    int nShown = 0, nHidden = 0;
    QObject::connect(m_pScan, &ScanObj::ShowDuplexWaitDlg_sig, &m_context, [&] { ++nShown; });
    QObject::connect(m_pScan, &ScanObj::HideDuplexWaitDlg_sig, &m_context, [&] { ++nHidden; });
    g_nFileIndex = 1;
    SimPlay play;
    play.nSheets = 3;
    Run(kModel, kFamily, play, Preset(38, 15, 17, 22));
    EXPECT_EQ(FinalStatus(), ScanStatus_OK);
    EXPECT_EQ(nShown, 1);
    EXPECT_EQ(nHidden, 1);
    EXPECT_EQ(PageNumbers(), (std::vector<int>{1, 3, 5, 6, 4, 2}));
    // File number n holds the (n-1)th page in reading order.
    for (const tagDataHandleInfo &page : m_pages)
        ExpectJpegChart(page.scanInfo.strFile, PageNumber(page.scanInfo.strFile) - 1, 75);
    EXPECT_EQ(g_nFileIndex, 7);   // numbering goes on after the highest page
}

TEST_F(JottaFamilyTest, StopAtTheTurnOverPromptKeepsTheFronts)
{
    QObject::connect(m_pScan, &ScanObj::ShowDuplexWaitDlg_sig, &m_context, [this] { m_pScan->RequestCancel(); });
    g_nFileIndex = 1;
    SimPlay play;
    play.nSheets = 2;
    Run(kModel, kFamily, play, Preset(38, 15, 17, 22));
    EXPECT_EQ(FinalStatus(), ScanStatus_Error_Cancel);
    EXPECT_EQ(PageNumbers(), (std::vector<int>{1, 3}));
    EXPECT_EQ(DataFiles().size(), 2);   // the stopped back page is gone
}

TEST_F(JottaFamilyTest, FaultsEndWithTheirStatusAndKeepFinishedPages)
{
    // The device reports its status at once, and the job again at its end.
    ExpectFaults(kModel, kFamily,
                 {
                     {SimFault::Busy, 1, 12, ScanStatus_Error_Busy, 0},
                     {SimFault::NoPaper, 1, 12, ScanStatus_Error_CheckAdf, 0},
                     {SimFault::Jam, 2, 12, ScanStatus_Error_AdfJam, 1},
                     {SimFault::CoverOpen, 2, 12, ScanStatus_Error_AdfCoverOpen, 1},
                     {SimFault::Drop, 2, 12, ScanStatus_Error_Interrupt, 1},
                     {SimFault::AbsurdLength, 2, 12, ScanStatus_Error_Interrupt, 1},
                 },
                 false);
}

TEST_F(JottaFamilyTest, DevicesThatLeaveControlValuesZeroOrEndAStoppedJob)
{
    // Control events with 0 as their value carry no data: the job runs.
    SimPlay zero;
    zero.nSheets = 2;
    zero.bZeroEventValues = true;
    Run(kModel, kFamily, zero, Preset(12, 15, 17, 22));
    EXPECT_EQ(FinalStatus(), ScanStatus_OK);
    EXPECT_EQ(m_pages.size(), 2u);
    for (const tagDataHandleInfo &page : m_pages)
        RemoveFile(page.scanInfo.strFile);

    // A stop at the turn-over prompt that the device answers by ending the
    // page and the job: the stop is reported at once, the stopped back page
    // is gone, and the job ends as the device ended it.
    m_codes.clear();
    m_pages.clear();
    g_nFileIndex = 1;
    QObject::connect(m_pScan, &ScanObj::ShowDuplexWaitDlg_sig, &m_context, [this] { m_pScan->RequestCancel(); });
    SimPlay stop;
    stop.nSheets = 2;
    stop.bCancelEndsJob = true;
    Run(kModel, kFamily, stop, Preset(38, 15, 17, 22));
    EXPECT_NE(std::find(m_codes.begin(), m_codes.end(), ScanStatus_Error_Cancel), m_codes.end());
    EXPECT_EQ(FinalStatus(), ScanStatus_OK);
    EXPECT_EQ(PageNumbers(), (std::vector<int>{1, 3}));
    EXPECT_EQ(DataFiles().size(), 2);
}
