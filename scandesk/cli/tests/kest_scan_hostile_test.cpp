// kest-scan against hostile scanners: the simulator behind a proxy that
// cuts, empties, duplicates, trickles, enlarges, reorders or changes one
// reply. Every job ends with a true status within a bound, keeps the whole
// pages that came before the fault (and only whole pages) and leaves no work
// file behind, here or in the temporary folder.
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "hostile_proxy.h"
#include "scanner_sim.h"
#include "sim_chart.h"

namespace {
// Offsets in an M image block message: its header, then the block header.
constexpr size_t kMStatus = 16;
constexpr size_t kMDataLength = 20;
constexpr size_t kMBlockWidth = 32 + 20;
// The length of what follows a jotta message's 12-byte header.
constexpr size_t kJottaValue = 8;
// A length far past an A6 or A5 page at 75 dpi, and far below 64 MiB.
constexpr uint32_t kPastThePage = 8u << 20;

void PutBig32(std::string &msg, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        msg[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

void PutLittle32(std::string &msg, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        msg[at + i] = static_cast<char>(v >> (8 * i));
}

// A SOAP page whose JPEG loses half its scan data but still ends in FF D9.
void CutJpegKeepingItsEnd(std::string &reply)
{
    const size_t nHead = reply.find("\r\n\r\n") + 4;
    const size_t nStart = reply.find("\xFF\xD8", nHead);
    const size_t nEnd = reply.rfind("\xFF\xD9");
    if (nStart == std::string::npos || nEnd == std::string::npos || nEnd <= nStart)
        return;
    const size_t nCut = (nEnd - nStart) / 2;
    reply.erase(nStart + nCut, nEnd - nStart - nCut);
    const std::string strBody = reply.substr(nHead);
    reply = "HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml\r\nContent-Length: " +
            std::to_string(strBody.size()) + "\r\nConnection: close\r\n\r\n" + strBody;
}

struct Family {
    const char *pszModel;
    int nFamily;
    MessageLayout (*layout)();
    int nDpi;
    const char *pszArea;   // an M page of A6 at 75 dpi comes in two blocks
    int nTolerance;        // grey levels JPEG coding may move a cell
    const char *pszSource = "feeder";
};
const Family kM = {"Kest MF-312", 1, MFamilyLayout, 75, "A6", 0};
// Two-sided: each side of A6 at 150 dpi comes in five blocks, the front's
// and the back's interleaved.
const Family kFennoDuplex = {"Kest FA-830", 8, MFamilyLayout, 150, "A6", 0, "duplex"};
const Family kJotta = {"Kest JT-1140", 11, JottaFamilyLayout, 75, "A5", 24};
const Family kSoap = {"Kest LX-440C", 4, HttpLayout, 150, "A5", 24};
// Its pages come in a stream the device opens to the host: an A4 page at
// 150 dpi in 34 blocks ("BLOCK").
const Family kHttpL = {"Kest LX-450C", 5, HttpLLayout, 150, "A5", 0};

struct Case {
    const char *pszName;
    const Family *pFamily;
    HostilePlan plan;
    int nStatus;        // kest-scan's exit status
    int nKept;          // whole pages in the output folder
    int nWithinSec;     // the job ends within this time
    bool bAskJobInfo = false;
};

class KestScanHostileTest : public ::testing::Test {
protected:
    // Runs the case; kest-scan's exit status, its run time in seconds.
    int Scan(const Case &c, double &fSeconds)
    {
        ScannerSimOptions options = ScannerSimOptions::ForTests();
        options.nFamily = c.pFamily->nFamily;
        options.strModel = c.pFamily->pszModel;
        options.play.nSheets = 3;
        options.play.bAskJobInfo = c.bAskJobInfo;
        ScannerSim sim(options);
        std::string strError;
        EXPECT_TRUE(sim.Start(strError)) << strError;
        HostileProxy proxy(sim.TcpPort(), c.pFamily->layout(), c.plan);
        EXPECT_TRUE(proxy.Start());

        QDir(m_out.path()).removeRecursively();
        QDir(m_tmp.path()).removeRecursively();
        QDir().mkpath(m_tmp.path());
        QProcess scan;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), m_tmp.path());
        scan.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        scan.start(QStringLiteral(KEST_SCAN_BIN),
                   {QStringLiteral("--model"), QLatin1String(c.pFamily->pszModel), QStringLiteral("--device"),
                    QStringLiteral("127.0.0.1:%1").arg(proxy.Port()), QStringLiteral("--source"),
                    QLatin1String(c.pFamily->pszSource), QStringLiteral("--mode"), QStringLiteral("grey"),
                    QStringLiteral("--resolution"), QString::number(c.pFamily->nDpi), QStringLiteral("--area"),
                    QLatin1String(c.pFamily->pszArea), QStringLiteral("--gamma"), QStringLiteral("1.0"), QStringLiteral("--page-port=0"),
                    QStringLiteral("--output"), m_out.path()});
        EXPECT_TRUE(scan.waitForFinished(300000));
        fSeconds = clock.elapsed() / 1000.0;
        m_strErr = QString::fromUtf8(scan.readAllStandardError());
        if (c.plan.what != Hostility::None) {
            EXPECT_TRUE(proxy.Spoiled()) << "the reply to spoil never came";
        }
        return scan.exitStatus() == QProcess::NormalExit ? scan.exitCode() : -1;
    }

    // Exactly pages 1 to nKept, each the chart page the device scanned.
    void ExpectWholePages(int nKept, const Family &family)
    {
        QStringList expected;
        for (int i = 1; i <= nKept; ++i)
            expected << QStringLiteral("page-%1.bmp").arg(i, 3, 10, QLatin1Char('0'));
        const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot;
        EXPECT_EQ(QDir(m_out.path()).entryList(all, QDir::Name), expected);
        EXPECT_TRUE(QDir(m_tmp.path()).entryList(all).isEmpty()) << QDir(m_tmp.path()).entryList(all).join(QLatin1Char(' ')).toStdString();
        const int nCell = family.nDpi / 4;
        for (int i = 0; i < nKept; ++i) {
            const QImage page(m_out.path() + QLatin1Char('/') + expected[i]);
            ASSERT_FALSE(page.isNull()) << expected[i].toStdString();
            int nChecked = 0;
            for (int y = nCell + nCell / 2; y < page.height() - nCell; y += nCell) {
                for (int x = nCell + nCell / 2; x < page.width() - nCell; x += nCell, ++nChecked) {
                    ASSERT_NEAR(qGray(page.pixel(x, y)), SimChartGrey(SimChartPixel(i, x, y, family.nDpi)),
                                family.nTolerance)
                        << expected[i].toStdString() << " at " << x << "," << y;
                }
            }
            EXPECT_GT(nChecked, 4);
        }
    }

    void Run(const std::vector<Case> &cases)
    {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.pszName);
            double fSeconds = 0;
            const int nExit = Scan(c, fSeconds);
            EXPECT_EQ(nExit, c.nStatus) << m_strErr.toStdString();
            EXPECT_LT(fSeconds, c.nWithinSec);
            ExpectWholePages(c.nKept, *c.pFamily);
        }
    }

    QTemporaryDir m_out;
    QTemporaryDir m_tmp;
    QString m_strErr;
};

HostilePlan Plan(Hostility what, const char *pszKind, int nOccurrence = 1)
{
    HostilePlan plan;
    plan.what = what;
    plan.strKind = pszKind;
    plan.nOccurrence = nOccurrence;
    return plan;
}

HostilePlan Patched(const char *pszKind, int nOccurrence, std::function<void(std::string &)> patch)
{
    HostilePlan plan = Plan(Hostility::Patch, pszKind, nOccurrence);
    plan.patch = std::move(patch);
    return plan;
}

HostilePlan Enlarged(const char *pszKind, int nOccurrence, size_t nBytes)
{
    HostilePlan plan = Plan(Hostility::Enlarge, pszKind, nOccurrence);
    plan.nEnlargeBytes = nBytes;
    return plan;
}
} // namespace

// The M family: 32-byte headers; a page of the job is two image blocks
// (kind "5"), announced by Msg_StartPage ("11") and ended by Msg_EndPage ("14").
TEST_F(KestScanHostileTest, MessageStreamFamilies)
{
    Run({
        // Asking for the job information is no end, in the lock's answer or elsewhere.
        {"jotta asks for the job information", &kJotta, HostilePlan{}, 0, 3, 60, true},
        {"M asks for it in a later answer", &kM,
         Patched("8", 1, [](std::string &m) { PutBig32(m, kMStatus, 33); }), 0, 3, 60},
        // Blocks that contradict the page are a device error.
        {"M block sent twice", &kM, Plan(Hostility::Duplicate, "5", 3), 5, 1, 60},
        {"M last block of width 0", &kM,
         Patched("5", 4, [](std::string &m) { PutBig32(m, kMBlockWidth, 0); }), 5, 1, 60},
        {"M block before its page", &kM, Plan(Hostility::Reorder, "11", 2), 5, 1, 60},
        {"M block left out", &kM, Plan(Hostility::Empty, "5", 3), 5, 1, 60},
        {"A3 back block sent twice", &kFennoDuplex, Plan(Hostility::Duplicate, "5", 14), 5, 2, 60},
        // Data past the page's size is refused as announced, not waited for.
        {"M block past the page's size", &kM,
         Patched("5", 3, [](std::string &m) { PutBig32(m, kMDataLength, kPastThePage); }), 5, 1, 10},
        {"jotta image data past the page's size", &kJotta,
         Patched("event 0", 2, [](std::string &m) { PutLittle32(m, kJottaValue, kPastThePage); }), 5, 1, 10},
        // A closed connection is known at once.
        {"M closes halfway through a header", &kM, Plan(Hostility::Cut, "14", 2), 5, 1, 10},
        {"M resets halfway through the block after a page", &kM, Plan(Hostility::Reset, "5", 3), 5, 1, 10},
        {"jotta closes halfway through image data", &kJotta, Plan(Hostility::Cut, "event 0", 2), 5, 1, 10},
        // A byte a second is no progress: the read ends at its time-out.
        {"M trickles a header", &kM, Plan(Hostility::Trickle, "11", 2), 5, 1, 75},
        {"jotta trickles the start of a page", &kJotta, Plan(Hostility::Trickle, "event 16", 2), 5, 1, 75},
    });
}

// SOAP and HTTP L: one reply per request ("RetrieveImage" a page,
// "GetScannerElements" and "scannerstatus" the device's state).
TEST_F(KestScanHostileTest, HttpFamilies)
{
    Run({
        {"SOAP page reply empty", &kSoap, Plan(Hostility::Empty, "RetrieveImage", 2), 5, 1, 60},
        {"SOAP page reply cut", &kSoap, Plan(Hostility::Cut, "RetrieveImage", 2), 5, 1, 60},
        {"SOAP page cut short before its end marker", &kSoap, Patched("RetrieveImage", 2, CutJpegKeepingItsEnd), 5, 1,
         60},
        // Replies past their bound are refused as they come, not stored.
        {"SOAP state of 300 MB", &kSoap, Enlarged("GetScannerElements", 1, 300u << 20), 5, 0, 60},
        {"SOAP page of 300 MB", &kSoap, Enlarged("RetrieveImage", 2, 300u << 20), 5, 1, 60},
        {"HTTP L state of 300 MB", &kHttpL, Enlarged("scannerstatus", 1, 300u << 20), 5, 0, 60},
        // A closed connection is known at once.
        {"HTTP L resets halfway through page 2", &kHttpL, Plan(Hostility::Reset, "BLOCK", 40), 5, 1, 10},
    });
}

// The port an HTTP L scanner pushes its pages to, taken by another job.
TEST_F(KestScanHostileTest, PagePortInUseSaysSo)
{
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost));
    ScannerSimOptions options = ScannerSimOptions::ForTests();
    options.nFamily = kHttpL.nFamily;
    options.strModel = kHttpL.pszModel;
    ScannerSim sim(options);
    std::string strError;
    ASSERT_TRUE(sim.Start(strError)) << strError;
    QProcess scan;
    scan.start(QStringLiteral(KEST_SCAN_BIN),
               {QStringLiteral("--model"), QLatin1String(kHttpL.pszModel), QStringLiteral("--device"),
                QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort()), QStringLiteral("--source"), QStringLiteral("flatbed"),
                QStringLiteral("--page-port"), QString::number(other.serverPort()), QStringLiteral("--output"),
                m_out.path()});
    ASSERT_TRUE(scan.waitForFinished(120000));
    const QString strErr = QString::fromUtf8(scan.readAllStandardError());
    EXPECT_EQ(scan.exitCode(), 52) << strErr.toStdString();
    EXPECT_TRUE(strErr.contains(QStringLiteral("in use"))) << strErr.toStdString();
}
