// L jobs over HTTP against the simulated device over loopback: the status
// and start requests, the page stream the device pushes to the port this
// host listens on (and only from the device's address), and the status and
// clean-up of every fault the device plays.
#include <QFileInfo>
#include <QTcpServer>

#include "appglobals.h"
#include "family_net_l_a4.h"
#include "scanjob_fixture.h"
#include "uitext.h"

namespace {
const QString kModel = QStringLiteral("Kest LX-450C");
constexpr int kFamily = 5;

class NetLFamilyTest : public ScanJobFixture {
protected:
    void SetUp() override
    {
        ScanJobFixture::SetUp();
        g_L_A4_nPort = 0;   // any free port; the start request names it
    }
    void TearDown() override
    {
        g_L_A4_nPort = 9201;
        ScanJobFixture::TearDown();
    }

    // Every page holds the chart rows as the device sent them.
    void ExpectPages(size_t nPages)
    {
        ASSERT_EQ(m_pages.size(), nPages);
        for (size_t i = 0; i < nPages; ++i) {
            const tagDataHandleInfo &page = m_pages[i];
            EXPECT_EQ(page.nDataType, 1);
            ExpectChart(page.scanInfo.strFile, page.scanInfo, page.scanInfo.nReportHeight, static_cast<int>(i), true);
        }
    }
};
} // namespace

TEST_F(NetLFamilyTest, StartedJobsReceiveThePushedPages)
{
    struct Case {
        int nSource, nColour, nSheets;
        size_t nPages;
    };
    for (const Case &c : {Case{11, 15, 2, 1}, Case{12, 14, 2, 2}, Case{13, 15, 1, 2}}) {
        SCOPED_TRACE(c.nSource);
        m_codes.clear();
        m_pages.clear();
        SimPlay play;
        play.nSheets = c.nSheets;
        Run(kModel, kFamily, play, Preset(c.nSource, c.nColour, 17, 22));
        EXPECT_EQ(FinalStatus(), ScanStatus_OK);
        ExpectPages(c.nPages);
        for (const tagDataHandleInfo &page : m_pages)
            RemoveFile(page.scanInfo.strFile);
    }
}

TEST_F(NetLFamilyTest, AStreamFromAnotherAddressIsRefused)
{
    SimPlay play;
    play.strIntruder = "127.0.0.2";   // pushes black pages before the device connects
    Run(kModel, kFamily, play, Preset(11, 15, 17, 22));
    EXPECT_EQ(FinalStatus(), ScanStatus_OK);
    ExpectPages(1);
}

TEST_F(NetLFamilyTest, TheListeningPortClosesWithTheJob)
{
    // A port free right now: a fixed one may be some other connection's own.
    quint16 nPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        nPort = probe.serverPort();
    }
    g_L_A4_nPort = nPort;
    Run(kModel, kFamily, SimPlay(), Preset(11, 15, 17, 22));
    EXPECT_EQ(FinalStatus(), ScanStatus_OK);
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost, nPort)) << "the page port is still open";
}

TEST_F(NetLFamilyTest, StartRequestHoldsTheMembersInTheDeviceOrder)
{
    ScanObj scan;
    scan.SetScanParam(kModel, QStringLiteral("192.0.2.7"), Preset(13, 14, 21, 22));
    const QByteArray json = ScanFamilyNetLA4::StartJson(scan, QStringLiteral("192.0.2.1"), 9201);
    EXPECT_TRUE(json.startsWith("{\n    \"shortcutId\": \"NextAvailable\",\n    \"name\": \"\",\n"
                                "    \"ipAddress\": \"192.0.2.1\",\n    \"tcpPort\": \"9201\",\n"
                                "    \"fileFormat\": \"PXM\",\n    \"autoColor\": \"0\",\n"
                                "    \"imageComposition\": \"RGB24BIT\",\n"));
    EXPECT_TRUE(json.contains("\"xres\": 600,"));   // 1200 dpi is sent as 600
    EXPECT_TRUE(json.contains("\"ScanDuplex\": \"longedge\",\n    \"scanSource\": 0,"));
    EXPECT_TRUE(json.endsWith("\"blankpagesuppress\": 0\n}\n"));
    EXPECT_EQ(scan.scanInfo.nDpi, 1200);
}

TEST_F(NetLFamilyTest, FaultsEndWithTheirStatusAndKeepFinishedPages)
{
    ExpectFaults(kModel, kFamily,
                 {
                     {SimFault::Busy, 1, 11, ScanStatus_Error_Busy, 0},
                     {SimFault::NoPaper, 1, 12, ScanStatus_Error_FeedNoDoc, 0},
                     {SimFault::Jam, 1, 12, ScanStatus_Error_AdfJam, 0},
                     {SimFault::Drop, 2, 12, ScanStatus_Error_Interrupt, 1},
                     {SimFault::Malformed, 1, 11, ScanStatus_Error_Interrupt, 0},
                     {SimFault::Http500, 1, 11, ScanStatus_Error_Interrupt, 0},
                 },
                 true);
}

TEST_F(NetLFamilyTest, AStreamClosedBeforeItsFirstByteStartsTheJobAgain)
{
    SimPlay play;
    play.nSheets = 2;
    play.bEmptyPush = true;
    Run(kModel, kFamily, play, Preset(12, 15, 18, 29));
    EXPECT_EQ(FinalStatus(), ScanStatus_OK) << ReadLog().right(3000).toStdString();
    ExpectPages(2);
    const QString strLog = ReadLog();
    EXPECT_EQ(strLog.count(QStringLiteral("GetScannerStatus_Net_L_A4()<------")), 2);
}
