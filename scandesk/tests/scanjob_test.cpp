// Scan jobs driven over real sockets against the scanner simulator: how a
// job ends when its family is missing, when the device cannot be reached or
// goes away, and when the disk is full.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QtEndian>

#include <sys/resource.h>

#include <csignal>
#include <functional>

#include "scanner_sim.h"
#include "scanobj.h"
#include "sim_connection.h"
#include "scanjob_fixture.h"
#include "uitext.h"

namespace {
constexpr int kPageBytes = 256 * 1024;

// A minimal page protocol for exercising the job toolkit: the host says
// "SCAN", the device answers with a 32-bit big-endian length and that many
// bytes of page data.
class ProbeFamily : public ScanFamily {
public:
    explicit ProbeFamily(std::atomic<int> &result) : m_result(result) {}

    void Run(ScanObj &scan) override
    {
        const int r = Page(scan);
        if (scan.m_CurSaveFile.isOpen())
            scan.CloseDataFile();
        m_result = r;
        if (r != ScanStatus_Error_Socket)   // a socket error was reported already
            scan.ReportStatus(r);
        scan.CloseScanHandle();
    }

private:
    static int Page(ScanObj &scan)
    {
        static const unsigned char kHello[4] = {'S', 'C', 'A', 'N'};
        if (scan.Write(kHello, 4) != 4)
            return ScanStatus_Error_Interrupt;
        QByteArray head;
        int r = scan.Read(head, 4);
        if (r != ScanStatus_OK)
            return r;
        const int nTotal = qFromBigEndian<qint32>(head.constData());
        scan.scanInfo.nBytesPerPixel = 1;
        scan.scanInfo.nReportWidth = 1024;
        scan.scanInfo.nReportHeight = nTotal / 1024;
        r = scan.CreateDataFile();
        if (r != ScanStatus_OK)
            return r;
        QByteArray chunk;
        for (int nGot = 0; nGot < nTotal; nGot += chunk.size()) {
            r = scan.Read(chunk, qMin(4096, nTotal - nGot));
            if (r == ScanStatus_OK)
                r = scan.SaveDatatoFile(reinterpret_cast<const unsigned char *>(chunk.constData()), chunk.size());
            if (r != ScanStatus_OK)
                return r;
        }
        scan.CloseDataFile();
        scan.DataHandle();
        return ScanStatus_OK;
    }

    std::atomic<int> &m_result;
};

// The device side: sends `nSend` of the page's bytes, then goes away when
// that is less than the page.
class ProbeDevice : public SimFamily {
public:
    explicit ProbeDevice(int nSend) : m_nSend(nSend) {}

    void Serve(SimConnection &conn, const SimDevice &) override
    {
        char hello[4];
        if (!conn.ReadExact(hello, 4))
            return;
        unsigned char head[4];
        qToBigEndian<qint32>(kPageBytes, head);
        std::vector<uint8_t> data(static_cast<size_t>(m_nSend));
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(i * 7);
        if (!conn.WriteAll(head, 4) || !conn.WriteAll(data))
            return;
        if (m_nSend < kPageBytes) {
            conn.Drop();
            return;
        }
        char rest[64];
        while (conn.ReadSome(rest, sizeof(rest)) > 0) {
        }
    }

private:
    int m_nSend;
};

class ScanJobTest : public ScanJobFixture {
protected:
    void StartJob(const QString &strModel, const QString &strAddr, quint16 nPort)
    {
        ScanJobFixture::StartJob(strModel, strAddr, nPort, FlatbedGreyA4());
    }

    void RegisterProbe()
    {
        m_pScan->RegisterFamily(ScanDriver::M, [this] { return std::make_unique<ProbeFamily>(m_result); });
    }

    std::atomic<int> m_result{-1};
};
} // namespace

TEST_F(ScanJobTest, FamilyNotInThisBuildEndsWithAClearStatus)
{
    StartSim();
    m_pScan->RegisterFamily(ScanDriver::jotta, nullptr);   // a build without the jotta family
    StartJob(QStringLiteral("Kest JT-1140"), QStringLiteral("127.0.0.1"), static_cast<quint16>(m_pSim->TcpPort()));
    ASSERT_TRUE(WaitForEnd(20000));
    EXPECT_EQ(m_codes, std::vector<int>{ScanStatus_Error_Param});
    QElapsedTimer timer;   // the simulator may accept after the job has ended
    timer.start();
    while (m_pSim->Connections() == 0 && timer.elapsed() < 5000)
        QThread::msleep(10);
    EXPECT_EQ(m_pSim->Connections(), 1);
    EXPECT_TRUE(ReadLog().contains(QStringLiteral("Scan_jotta: no driver for family 11 in this build")));
}

TEST_F(ScanJobTest, UsbScannerThatIsNotAttachedReportsNotConnected)
{
    StartJob(QStringLiteral("Kest SC-210"), QStringLiteral("USB"), 9200);
    ASSERT_TRUE(WaitForEnd(20000));
    EXPECT_EQ(m_codes, std::vector<int>{ScanStatus_Error_NotConnect});
    EXPECT_FALSE(g_bUSBScanning);
}

TEST_F(ScanJobTest, UnreachableDeviceReportsInterrupt)
{
    StartSim();
    const quint16 nPort = static_cast<quint16>(m_pSim->TcpPort());
    m_pSim->Stop();   // nothing listens there any more
    StartJob(QStringLiteral("Kest MF-312"), QStringLiteral("127.0.0.1"), nPort);
    ASSERT_TRUE(WaitForEnd(20000));
    EXPECT_EQ(m_codes, std::vector<int>{ScanStatus_Error_Interrupt});
}

TEST_F(ScanJobTest, PageIsStoredAndHandedOver)
{
    RegisterProbe();
    StartSim([] { return std::make_unique<ProbeDevice>(kPageBytes); });
    StartJob(QStringLiteral("Kest MF-312"), QStringLiteral("127.0.0.1"), static_cast<quint16>(m_pSim->TcpPort()));
    ASSERT_TRUE(WaitForEnd(20000));
    EXPECT_EQ(m_result, ScanStatus_OK);
    EXPECT_EQ(m_codes.front(), ScanStatus_NewPage);
    EXPECT_EQ(m_codes.back(), ScanStatus_OK);
    EXPECT_GT(std::count(m_codes.begin(), m_codes.end(), int(ScanStatus_Progress)), 1);
    QCoreApplication::processEvents();
    ASSERT_EQ(m_pages.size(), 1u);
    QFile page(m_pages[0].scanInfo.strFile);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QByteArray data = page.readAll();
    ASSERT_EQ(data.size(), kPageBytes);
    EXPECT_EQ(static_cast<unsigned char>(data[1000]), static_cast<unsigned char>(1000 * 7));
    EXPECT_EQ(m_pages[0].nDataSize, kPageBytes);
}

TEST_F(ScanJobTest, DeviceThatGoesAwayIsReported)
{
    RegisterProbe();
    StartSim([] { return std::make_unique<ProbeDevice>(kPageBytes / 4); });
    StartJob(QStringLiteral("Kest MF-312"), QStringLiteral("127.0.0.1"), static_cast<quint16>(m_pSim->TcpPort()));
    ASSERT_TRUE(WaitForEnd(40000));
    EXPECT_EQ(m_codes.back(), ScanStatus_Error_Interrupt);
    EXPECT_EQ(std::count(m_codes.begin(), m_codes.end(), int(ScanStatus_Error_Interrupt)), 1);
    // The read that was waiting ends quietly: the socket error was the report.
    QElapsedTimer timer;
    timer.start();
    while (m_result == -1 && timer.elapsed() < 10000)
        QThread::msleep(20);
    EXPECT_EQ(m_result, ScanStatus_Error_Socket);
    EXPECT_TRUE(m_pages.empty());
}

TEST_F(ScanJobTest, FullDiskEndsTheJobWithNoDisk)
{
    RegisterProbe();
    StartSim([] { return std::make_unique<ProbeDevice>(kPageBytes); });
    // Files may not grow past 64 KiB for the length of the job: writes then
    // fail as on a full disk.
    struct rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    StartJob(QStringLiteral("Kest MF-312"), QStringLiteral("127.0.0.1"), static_cast<quint16>(m_pSim->TcpPort()));
    const bool bEnded = WaitForEnd(20000);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(bEnded);
    EXPECT_EQ(m_codes.back(), ScanStatus_Error_NoDisk);
    EXPECT_TRUE(m_pages.empty());
}
