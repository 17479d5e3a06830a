// SOAP family jobs against the simulated web service over loopback: pages
// as JPEG (a job started through StartScan) and as single-strip TIFF, the
// scan ticket, and the status and clean-up of every fault the device plays.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include "appglobals.h"
#include "family_soap.h"
#include "scanjob_fixture.h"
#include "sim_family_soap.h"
#include "uitext.h"

namespace {
const QString kModel = QStringLiteral("Kest LX-440C");
constexpr int kFamily = 4;

class SoapFamilyTest : public ScanJobFixture {
protected:
    // A job that bypasses StartScan, as the push scan does: pages as TIFF.
    void RunTiff(const SimPlay &play, const TPreSetPara &para)
    {
        StartSim(nullptr, kFamily, play);
        m_pScan->SetScanParam(kModel, QStringLiteral("127.0.0.1"), para);
        m_pScan->SetScanPort(SimPort());
        QMetaObject::invokeMethod(m_pScan, &ScanObj::Scan_Net_L, Qt::QueuedConnection);
        ASSERT_TRUE(WaitForEnd(120000));
    }

    void ExpectPages(const std::vector<int> &chartPages, double fTolerance)
    {
        ASSERT_EQ(m_pages.size(), chartPages.size());
        for (size_t i = 0; i < m_pages.size(); ++i) {
            const tagDataHandleInfo &page = m_pages[i];
            EXPECT_EQ(page.nDataType, 1);
            if (fTolerance == 0)
                ExpectChart(page.scanInfo.strFile, page.scanInfo, page.scanInfo.nReportHeight, chartPages[i], true);
            EXPECT_EQ(QFileInfo(page.scanInfo.strFile).size(),
                      qint64(page.scanInfo.nReportWidth) * page.scanInfo.nReportHeight * page.scanInfo.nBytesPerPixel);
        }
    }
};
} // namespace

TEST_F(SoapFamilyTest, JpegJobsDeliverRawRowsOfEveryPage)
{
    SimPlay play;
    play.nSheets = 2;
    Run(kModel, kFamily, play, Preset(12, 14, 17, 22));
    EXPECT_EQ(FinalStatus(), ScanStatus_OK);
    ExpectPages({0, 1}, 1);
    ASSERT_EQ(m_pages.size(), 2u);
    EXPECT_EQ(m_pages[0].scanInfo.nReportWidth, 8265 * 75 / 1000);
    EXPECT_EQ(m_pages[0].scanInfo.nBytesPerPixel, 3);
}

TEST_F(SoapFamilyTest, TiffJobsDeliverTheStripAsIs)
{
    SimPlay play;
    play.nSheets = 2;
    RunTiff(play, Preset(12, 15, 17, 22));
    EXPECT_EQ(FinalStatus(), ScanStatus_OK);
    ExpectPages({0, 1}, 0);
}

TEST_F(SoapFamilyTest, LandscapeTicketExchangesWidthAndHeight)
{
    ScanObj scan;
    TPreSetPara para = Preset(11, 15, 19, 22);
    para.bLandscape = true;
    scan.SetScanParam(kModel, QStringLiteral("192.0.2.7"), para);
    const QString strTicket = QString::fromUtf8(ScanFamilySoap::CreateJobEnvelope(scan, true));
    EXPECT_TRUE(strTicket.contains(QStringLiteral("<sca:ScanRegionWidth>11690</sca:ScanRegionWidth>")));
    EXPECT_TRUE(strTicket.contains(QStringLiteral("<sca:ScanRegionHeight>8265</sca:ScanRegionHeight>")));
    EXPECT_TRUE(strTicket.contains(QStringLiteral("http://192.0.2.7:65004/Scanner1/WebServices")));
    EXPECT_TRUE(strTicket.contains(QStringLiteral(">Platen<")));
    EXPECT_TRUE(strTicket.contains(QStringLiteral(">jfif<")));
    EXPECT_TRUE(ScanFamilySoap::ParseReply(strTicket.toUtf8()).bValid);
}

TEST_F(SoapFamilyTest, FaultsEndWithTheirStatusAndKeepFinishedPages)
{
    ExpectFaults(kModel, kFamily,
                 {
                     {SimFault::NoPaper, 1, 12, ScanStatus_Error_FeedNoDoc, 0},
                     {SimFault::Jam, 2, 12, ScanStatus_OK, 1},   // the device ends the job: its pages so far
                     {SimFault::Drop, 2, 12, ScanStatus_Error_Interrupt, 1},
                     {SimFault::Malformed, 1, 11, ScanStatus_Error_Interrupt, 0},
                     {SimFault::Truncated, 2, 12, ScanStatus_Error_Interrupt, 1},
                     {SimFault::Http500, 1, 11, ScanStatus_Error_Interrupt, 0},
                     {SimFault::Busy, 1, 11, ScanStatus_Error_Busy, 0},   // five polls, two seconds apart
                 },
                 true);
}

TEST_F(SoapFamilyTest, StopsEndTheJobAndLeaveTheDeviceWithoutOne)
{
    // The device's own state, to see the jobs it holds afterwards.
    struct Case {
        const char *pszName;
        int nBusyPolls;
        bool bCancelFails;
        int nStopAt;      // stop at this status (14: while the state is asked) or at the first page (-1)
        int nStatus;
        size_t nPages;
    } const cases[] = {
        {"while the state is asked", 2, false, ScanStatus_Busy, ScanStatus_Error_Cancel, 0},
        {"after the first page", 0, false, -1, ScanStatus_OK, 1},
        {"after the first page, the cancel failing", 0, true, -1, ScanStatus_OK, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszName);
        m_codes.clear();
        m_pages.clear();
        auto pState = std::make_shared<SimSoapState>();
        SimPlay play;
        play.nSheets = 20;
        play.nBusyPolls = c.nBusyPolls;
        play.bCancelFails = c.bCancelFails;
        StartSim([pState] { return std::make_unique<SimFamilySoap>(pState); }, kFamily, play);
        QObject stopper;
        if (c.nStopAt >= 0) {
            QObject::connect(m_pScan, &ScanObj::ScanStatus_sig, &stopper, [this, &c](int nCode, int) {
                if (nCode == c.nStopAt)
                    m_pScan->RequestCancel();
            });
        } else {
            QObject::connect(m_pScan, &ScanObj::DataHandle_sig, &stopper, [this] { m_pScan->RequestCancel(); });
        }
        StartJob(kModel, JobAddress(), SimPort(), Preset(12, 15, 17, 29));
        ASSERT_TRUE(WaitForEnd(60000));
        // A stop while the state is asked ends the job inside that request's
        // wait: the driver returns when the request is done.
        QElapsedTimer clock;
        clock.start();
        const auto asking = [this] {
            const QString strLog = ReadLog();
            return strLog.count(QStringLiteral("GetScannerStatus_Net_L_Sync()<------")) !=
                   strLog.count(QStringLiteral("GetScannerStatus_Net_L_Sync()------>"));
        };
        while (asking() && clock.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(FinalStatus(), c.nStatus);
        EXPECT_EQ(m_pages.size(), c.nPages);
        EXPECT_LT(m_pages.size(), 20u);
        m_pSim->Stop();   // every request the host sent has been answered
        if (!c.bCancelFails) {
            EXPECT_TRUE(pState->jobs.empty());
        }
        if (c.nBusyPolls > 0) {
            EXPECT_FALSE(ReadLog().contains(QStringLiteral("CreateScanJob()<------")));
        }
    }
}

TEST_F(SoapFamilyTest, RepliesOfRealDevicesEndAsTheyShould)
{
    // A create-job reply that is no XML names no job: the device is busy.
    SimPlay play;
    play.bMalformedJob = true;
    Run(kModel, kFamily, play, Preset(11, 15, 17, 29));
    EXPECT_EQ(FinalStatus(), ScanStatus_Error_Busy);
    EXPECT_TRUE(m_pages.empty());
}
