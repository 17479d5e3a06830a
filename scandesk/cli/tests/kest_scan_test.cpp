// kest-scan run as a user runs it, against the simulated scanner over
// loopback: pages in reading order for every source, every colour mode from
// 75 to 1200 dpi with the pixels of the chart the device scanned, and the
// exit status, the kept pages and the clean folder after every fault, over
// the network and over the USB test socket; the corner squares of colour
// JPEG pages of every family, and what real devices do within their
// protocols beyond what this host asks.
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtEndian>
#include <QThread>

#include <sys/mount.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "scanner_sim.h"
#include "sim_chart.h"
#include "sim_connection.h"
#include "sim_family_soap.h"
#include "scandesk_test_env.h"
#include "scoped_env.h"

namespace {
// How long a signal may take to end kest-scan: its two seconds, and room
// for a loaded machine and the sanitizer's checks at exit.
constexpr qint64 kStopBoundMs = 2000 + 4000;

struct Job {
    const char *pszModel = "Kest MF-312";
    int nFamily = 1;
    SimPlay play;
    QStringList args;
    bool bStream = false;   // --stream, with the job's data below the output folder
    bool bUsb = false;      // --device usb, through the USB transport's test socket
    QString strOutput;      // --output of a test that keeps its folder (empty: a fresh folder)
};

class KestScanTest : public ::testing::Test {
protected:
    // Runs kest-scan for the job against a fresh simulator; the exit code.
    int Scan(const Job &job)
    {
        const std::unique_ptr<ScannerSim> pSim = StartSim(job);
        QProcess scan;
        StartScan(scan, job, *pSim);
        EXPECT_TRUE(scan.waitForFinished(300000));
        m_strErr = QString::fromUtf8(scan.readAllStandardError());
        m_stdout = scan.readAllStandardOutput();
        return scan.exitStatus() == QProcess::NormalExit ? scan.exitCode() : -1;
    }

    // A started simulator playing the job's device.
    static std::unique_ptr<ScannerSim> StartSim(const Job &job)
    {
        ScannerSimOptions options = ScannerSimOptions::ForTests();
        options.nFamily = job.nFamily;
        options.strModel = job.pszModel;
        options.play = job.play;
        options.bUsb = job.bUsb;
        auto pSim = std::make_unique<ScannerSim>(options);
        std::string strError;
        EXPECT_TRUE(pSim->Start(strError)) << strError;
        return pSim;
    }

    // Starts kest-scan for the job against the simulator, into a fresh output folder.
    void StartScan(QProcess &scan, const Job &job, const ScannerSim &sim)
    {
        if (job.strOutput.isEmpty())
            QDir(m_out.path()).removeRecursively();
        QStringList target{QStringLiteral("--output"), job.strOutput.isEmpty() ? m_out.path() : job.strOutput};
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (job.bStream) {
            env.insert(QStringLiteral("TMPDIR"), m_out.path());
            target = QStringList{QStringLiteral("--stream")};
        }
        const QString strSimAddress = QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort());
        if (job.bUsb)
            env.insert(QStringLiteral("KEST_SCAN_USB_SOCKET"), strSimAddress);
        scan.setProcessEnvironment(env);
        scan.start(QStringLiteral(KEST_SCAN_BIN),
                   QStringList{QStringLiteral("--model"), QString::fromLatin1(job.pszModel), QStringLiteral("--device"),
                               job.bUsb ? QStringLiteral("usb") : strSimAddress, QStringLiteral("--gamma"),
                               QStringLiteral("1.0")} +
                       target + job.args);
    }

    // Standard error of a started kest-scan (read channel standard error)
    // up to and with the text, or all it wrote when it ended first.
    static QByteArray ErrorsUntil(QProcess &scan, const char *pszText)
    {
        QByteArray err;
        while (!err.contains(pszText) && scan.waitForReadyRead(60000))
            err += scan.readAllStandardError();
        return err;
    }

    // Sends the signal to a running kest-scan, which must end with 17 within
    // the stop bound; the rest of its standard error.
    static QString ExpectPromptStop(QProcess &scan, int nSignal)
    {
        QElapsedTimer stop;
        stop.start();
        ::kill(static_cast<pid_t>(scan.processId()), nSignal);
        EXPECT_TRUE(scan.waitForFinished(120000));
        const qint64 nStopMs = stop.elapsed();
        const QString strErr = QString::fromUtf8(scan.readAllStandardError());
        EXPECT_EQ(scan.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(scan.exitCode(), 17) << strErr.toStdString();
        EXPECT_LT(nStopMs, kStopBoundMs);
        return strErr;
    }

    // Everything in the folder (the output folder when none is given), hidden entries too.
    QStringList Pages(const QString &strFolder = QString()) const
    {
        return QDir(strFolder.isEmpty() ? m_out.path() : strFolder)
            .entryList({QStringLiteral("*")}, QDir::Files | QDir::Hidden | QDir::AllDirs | QDir::NoDotAndDotDot, QDir::Name);
    }

    // The files the closing line names after "LABEL FOLDER: ", up to the next "; " or ")".
    static QStringList NamedFiles(const QString &strErr, const QString &strLabel, const QString &strFolder)
    {
        const QString strAt = strLabel + QLatin1Char(' ') + strFolder + QStringLiteral(": ");
        const int nAt = strErr.lastIndexOf(strAt);
        if (nAt < 0)
            return {};
        const QString strList = strErr.mid(nAt + strAt.size()).section(QLatin1Char('\n'), 0, 0);
        return strList.section(QRegularExpression(QStringLiteral("[;)]")), 0, 0).split(QStringLiteral(", "));
    }

    QImage Page(int n, const QString &strFolder = QString()) const
    {
        return QImage((strFolder.isEmpty() ? m_out.path() : strFolder) +
                      QStringLiteral("/page-%1.bmp").arg(n, 3, 10, QLatin1Char('0')));
    }

    // Compares page nPage of the output (or of strFolder) with chart page
    // nChart at the centres of the chart's cells (margins left out), in its
    // first nRows rows (all when negative).
    void ExpectChart(int nPage, int nChart, int nDpi, const char *pszMode, int nTolerance = 0,
                     const QString &strFolder = QString(), int nRows = -1)
    {
        const QImage image = Page(nPage, strFolder);
        ASSERT_FALSE(image.isNull()) << "page " << nPage;
        const int nCell = nDpi / 4;
        const QString strMode = QLatin1String(pszMode);
        const int nCheckedRows = nRows < 0 ? image.height() : std::min(nRows, image.height());
        int nChecked = 0;
        for (int y = nCell + nCell / 2; y < nCheckedRows - nCell; y += nCell) {
            for (int x = nCell + nCell / 2; x < image.width() - nCell; x += nCell) {
                const SimRgb c = SimChartPixel(nChart, x, y, nDpi);
                const int nGrey = SimChartGrey(c);
                const QRgb p = image.pixel(x, y);
                if (strMode == QLatin1String("colour")) {
                    ASSERT_NEAR(qRed(p), c.r, nTolerance) << "page " << nPage << " at " << x << "," << y;
                    ASSERT_NEAR(qGreen(p), c.g, nTolerance);
                    ASSERT_NEAR(qBlue(p), c.b, nTolerance);
                } else if (strMode == QLatin1String("grey")) {
                    ASSERT_NEAR(qGray(p), nGrey, nTolerance) << "page " << nPage << " at " << x << "," << y;
                } else if (strMode == QLatin1String("bw")) {
                    ASSERT_EQ(qGray(p), nGrey >= 128 ? 255 : 0) << "page " << nPage << " at " << x << "," << y;
                } else {
                    // Halftone: the share of white dots around the cell's centre follows its grey.
                    int nWhite = 0, nAll = 0;
                    for (int dy = -nCell / 4; dy < nCell / 4; ++dy) {
                        for (int dx = -nCell / 4; dx < nCell / 4; ++dx, ++nAll)
                            nWhite += qGray(image.pixel(x + dx, y + dy)) > 128;
                    }
                    ASSERT_NEAR(nWhite * 255.0 / nAll, nGrey, 40) << "page " << nPage << " at " << x << "," << y;
                }
                ++nChecked;
            }
        }
        EXPECT_GT(nChecked, 4);
    }

    // A job that ended with a fault: its status, and exactly the grey chart
    // pages finished before it (no half page, no raw data, no work folder).
    void ExpectFaultEnd(int nExit, int nStatus, int nKept, int nDpi, int nTolerance)
    {
        EXPECT_EQ(nExit, nStatus) << m_strErr.toStdString();
        EXPECT_TRUE(m_strErr.contains(QStringLiteral("kest-scan: status %1: ").arg(nStatus))) << m_strErr.toStdString();
        QStringList expected;
        for (int i = 1; i <= nKept; ++i)
            expected << QStringLiteral("page-%1.bmp").arg(i, 3, 10, QLatin1Char('0'));
        EXPECT_EQ(Pages(), expected);
        for (int i = 1; i <= nKept; ++i)
            ExpectChart(i, i - 1, nDpi, "grey", nTolerance);
    }

    QTemporaryDir m_out;
    QString m_strErr;
    QByteArray m_stdout;
};

// A child process of nParent running the named program, 0 when there is none.
pid_t ChildNamed(pid_t nParent, const char *pszName)
{
    for (const QString &strPid : QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(strPid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ..."; the name may hold blanks.
        const QByteArray line = stat.readAll();
        const int nClose = line.lastIndexOf(')');
        const QList<QByteArray> rest = line.mid(nClose + 2).split(' ');
        if (nClose > 0 && rest.size() > 1 && line.mid(line.indexOf('(') + 1, nClose - line.indexOf('(') - 1) == pszName &&
            rest[1].toInt() == nParent)
            return static_cast<pid_t>(strPid.toInt());
    }
    return 0;
}

// Whether the process is gone (or a zombie) within the bound.
bool ProcessEnds(pid_t nPid, int nBoundMs)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(nPid));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray line = stat.readAll();
        if (line.mid(line.lastIndexOf(')') + 2, 1) == "Z")
            return true;
        QThread::msleep(20);
    } while (timer.elapsed() < nBoundMs);
    return false;
}

// The device side of a family that goes silent after sending nLimit bytes,
// with the connection left open: a device hung in the middle of a page.
class HungConnection : public SimConnection {
public:
    HungConnection(SimConnection &inner, size_t nLimit, std::atomic<bool> &bHung)
        : SimConnection(-1), m_inner(inner), m_nLeft(nLimit), m_bHung(bHung)
    {
    }
    size_t ReadSome(void *pData, size_t n) override { return m_inner.ReadSome(pData, n); }
    bool HasInput() override { return m_inner.HasInput(); }
    bool WriteAll(const void *pData, size_t n) override
    {
        if (n <= m_nLeft) {
            m_nLeft -= n;
            return m_inner.WriteAll(pData, n);
        }
        m_inner.WriteAll(pData, m_nLeft);
        m_bHung = true;
        // Whatever the host says is read and left unanswered until it goes.
        char buf[4096];
        while (m_inner.ReadSome(buf, sizeof(buf)) > 0) {
        }
        return false;
    }

private:
    SimConnection &m_inner;
    size_t m_nLeft;
    std::atomic<bool> &m_bHung;
};

class HungFamily : public SimFamily {
public:
    HungFamily(std::unique_ptr<SimFamily> pInner, size_t nLimit, std::atomic<bool> &bHung)
        : m_pInner(std::move(pInner)), m_nLimit(nLimit), m_bHung(bHung)
    {
    }
    void Serve(SimConnection &conn, const SimDevice &device) override
    {
        HungConnection hung(conn, m_nLimit, m_bHung);
        m_pInner->Serve(hung, device);
    }

private:
    std::unique_ptr<SimFamily> m_pInner;
    size_t m_nLimit;
    std::atomic<bool> &m_bHung;
};

QStringList Names(std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *pszName : names)
        list << QLatin1String(pszName);
    return list;
}

QStringList Args(const char *pszSource, const char *pszMode, int nDpi, const char *pszArea = "A6")
{
    return {QStringLiteral("--source"), QLatin1String(pszSource), QStringLiteral("--mode"), QLatin1String(pszMode),
            QStringLiteral("--resolution"), QString::number(nDpi), QStringLiteral("--area"), QLatin1String(pszArea),
            QStringLiteral("--threshold"), QStringLiteral("128")};
}
} // namespace

TEST_F(KestScanTest, FlatbedPageIsTheChart)
{
    Job job;
    job.args = Args("flatbed", "colour", 150);
    ASSERT_EQ(Scan(job), 0) << m_strErr.toStdString();
    EXPECT_EQ(Pages(), QStringList{QStringLiteral("page-001.bmp")});
    EXPECT_EQ(Page(1).width(), 150 * 4960 / 1200);
    ExpectChart(1, 0, 150, "colour");
    // Percent lines on a pipe, then the summary.
    EXPECT_TRUE(m_strErr.contains(QStringLiteral("kest-scan: page 1: 0%\n"))) << m_strErr.toStdString();
    EXPECT_TRUE(m_strErr.endsWith(QStringLiteral("kest-scan: 1 file written to %1: page-001.bmp\n").arg(m_out.path())));
}

TEST_F(KestScanTest, EveryModeFrom75To1200Dpi)
{
    struct Case {
        const char *pszMode;
        int nDpi;
        bool bJpeg;
        int nTolerance;
    } const cases[] = {
        {"colour", 75, false, 0}, {"grey", 150, false, 0},  {"bw", 300, false, 0},  {"halftone", 600, false, 0},
        {"bw", 1200, false, 0},   {"colour", 300, true, 12}, {"grey", 600, true, 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pszMode) + " " + std::to_string(c.nDpi) + (c.bJpeg ? " jpeg" : " raw"));
        Job job;
        job.play.bJpeg = c.bJpeg;
        job.args = Args("flatbed", c.pszMode, c.nDpi);
        ASSERT_EQ(Scan(job), 0) << m_strErr.toStdString();
        ASSERT_EQ(Pages().size(), 1);
        const int nExpectedDepth = QLatin1String(c.pszMode) == QLatin1String("colour") ? 24 : QLatin1String(c.pszMode) == QLatin1String("grey") ? 8 : 1;
        EXPECT_EQ(Page(1).depth() == 1 ? 1 : Page(1).format() == QImage::Format_Indexed8 ? 8 : 24, nExpectedDepth);
        ExpectChart(1, 0, c.nDpi, c.pszMode, c.nTolerance);
    }
}

TEST_F(KestScanTest, PagesOfEverySourceComeOutInReadingOrder)
{
    struct Case {
        const char *pszModel;
        int nFamily;
        const char *pszSource;
        int nSheets;
        int nPages;
        bool bJpeg;
    } const cases[] = {
        {"Kest MF-312", 1, "feeder", 5, 5, false},
        {"Kest MF-318", 1, "duplex", 2, 4, false},
        {"Kest MF-312", 1, "manual-duplex", 3, 6, false},
        {"Kest FA-830", 8, "duplex", 2, 4, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pszModel) + " " + c.pszSource);
        Job job;
        job.pszModel = c.pszModel;
        job.nFamily = c.nFamily;
        job.play.nSheets = c.nSheets;
        job.play.bJpeg = c.bJpeg;
        const int nDpi = c.bJpeg ? 150 : 75;   // JPEG keeps the cell centres clean at 150 dpi
        job.args = Args(c.pszSource, "colour", nDpi, "A5");   // every model here offers A5
        ASSERT_EQ(Scan(job), 0) << m_strErr.toStdString();
        ASSERT_EQ(Pages().size(), c.nPages) << Pages().join(QLatin1Char(' ')).toStdString();
        for (int i = 0; i < c.nPages; ++i)
            ExpectChart(i + 1, i, nDpi, "colour", c.bJpeg ? 12 : 0);
    }
}

TEST_F(KestScanTest, FaultsEndWithTheirStatusAndKeepTheFinishedPages)
{
    struct Case {
        const char *pszModel;
        int nFamily;
        bool bUsb;
        SimFault fault;
        int nPage;
        const char *pszSource;
        int nDpi;
        int nStatus;
        int nKept;
    } const cases[] = {
        // M family over the network.
        {"Kest MF-312", 1, false, SimFault::Busy, 1, "feeder", 75, 6, 0},
        {"Kest MF-312", 1, false, SimFault::NoPaper, 1, "feeder", 75, 7, 0},
        {"Kest MF-312", 1, false, SimFault::NoPaper, 1, "flatbed", 75, 39, 0},
        {"Kest MF-312", 1, false, SimFault::Jam, 3, "feeder", 75, 8, 2},
        {"Kest MF-312", 1, false, SimFault::CoverOpen, 2, "feeder", 75, 9, 1},
        {"Kest MF-312", 1, false, SimFault::Drop, 2, "feeder", 75, 5, 1},
        {"Kest MF-312", 1, false, SimFault::AbsurdLength, 1, "feeder", 75, 5, 0},
        {"Kest MF-312", 1, true, SimFault::Drop, 2, "feeder", 75, 4, 1},           // over USB: a device gone
        // Compact L messages over USB.
        {"Kest LX-420", 2, true, SimFault::Busy, 1, "feeder", 75, 6, 0},
        {"Kest LX-420", 2, true, SimFault::NoPaper, 1, "feeder", 75, 7, 0},
        {"Kest LX-420", 2, true, SimFault::CoverOpen, 1, "flatbed", 75, 9, 0},
        {"Kest LX-420", 2, true, SimFault::Jam, 3, "feeder", 75, 8, 2},
        {"Kest LX-420", 2, true, SimFault::Drop, 2, "feeder", 75, 4, 1},
        {"Kest LX-420", 2, true, SimFault::Truncated, 2, "feeder", 75, 4, 1},      // a reply cut short, then the device is gone
        {"Kest LX-420", 2, true, SimFault::Malformed, 1, "feeder", 75, 5, 0},      // the settings answered with another message
        {"Kest LX-420", 2, true, SimFault::AbsurdLength, 2, "feeder", 75, 5, 1},   // a page longer than the job's
        // L RGB frames and their PXM stream over USB.
        {"Kest LX-440C", 4, true, SimFault::Busy, 1, "feeder", 75, 6, 0},          // five busy answers, two seconds apart
        {"Kest LX-440C", 4, true, SimFault::NoPaper, 1, "feeder", 75, 7, 0},
        {"Kest LX-440C", 4, true, SimFault::Jam, 1, "feeder", 75, 8, 0},
        {"Kest LX-440C", 4, true, SimFault::CoverOpen, 1, "feeder", 75, 9, 0},
        {"Kest LX-440C", 4, true, SimFault::Drop, 2, "feeder", 75, 4, 1},
        {"Kest LX-440C", 4, true, SimFault::Malformed, 2, "feeder", 75, 5, 1},
        {"Kest LX-440C", 4, true, SimFault::AbsurdLength, 2, "feeder", 75, 5, 1},
        // HTTP L and SOAP over the network.
        {"Kest LX-450C", 5, false, SimFault::Busy, 1, "flatbed", 150, 6, 0},
        {"Kest LX-450C", 5, false, SimFault::NoPaper, 1, "feeder", 150, 7, 0},
        {"Kest LX-450C", 5, false, SimFault::Jam, 1, "feeder", 150, 8, 0},
        {"Kest LX-450C", 5, false, SimFault::Drop, 2, "feeder", 150, 5, 1},
        {"Kest LX-450C", 5, false, SimFault::Malformed, 1, "flatbed", 150, 5, 0},
        {"Kest LX-450C", 5, false, SimFault::Http500, 1, "flatbed", 150, 5, 0},
        {"Kest LX-440C", 4, false, SimFault::NoPaper, 1, "feeder", 150, 7, 0},
        {"Kest LX-440C", 4, false, SimFault::Drop, 2, "feeder", 150, 5, 1},
        {"Kest LX-440C", 4, false, SimFault::Malformed, 1, "flatbed", 150, 5, 0},
        {"Kest LX-440C", 4, false, SimFault::Truncated, 2, "feeder", 150, 5, 1},
        {"Kest LX-440C", 4, false, SimFault::Http500, 1, "flatbed", 150, 5, 0},
        {"Kest LX-440C", 4, false, SimFault::Busy, 1, "flatbed", 150, 6, 0},   // five polls, two seconds apart
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pszModel) + " fault " + std::to_string(static_cast<int>(c.fault)));
        Job job;
        job.pszModel = c.pszModel;
        job.nFamily = c.nFamily;
        job.bUsb = c.bUsb;
        job.play.nSheets = 4;
        job.play.fault = c.fault;
        job.play.nFaultPage = c.nPage;
        job.args = Args(c.pszSource, "grey", c.nDpi, "A5");   // every model here offers A5
        if (!c.bUsb)
            job.args << QStringLiteral("--page-port=0");   // HTTP L pushes its pages to a free port
        // SOAP pages come as JPEG.
        ExpectFaultEnd(Scan(job), c.nStatus, c.nKept, c.nDpi, !c.bUsb && c.nFamily == 4 ? 24 : 0);
    }
}

TEST_F(KestScanTest, FamiliesDeliverEveryPage)
{
    // Each USB family's device side over the USB frames, and the HTTP
    // families over the network: every page of the job in order, its size
    // and colour mode, each the chart page the device scanned. The compact L
    // protocol (family 2) sends the backs of a two-sided job upside down; the
    // host turns them. The RGB L variants (families 4 to 6) send a PXM stream
    // over USB. HTTP L pushes raw rows to the page port (a free one here);
    // SOAP pages come as JPEG, or as TIFF for a scan started at the device.
    struct Case {
        const char *pszModel;
        int nFamily;
        bool bUsb;
        const char *pszSource;
        const char *pszMode;
        int nDpi;
        const char *pszArea;
        const char *pszExtra;
        int nSheets, nPages, nWidth, nHeight;
        int nTolerance;
    } const cases[] = {
        {"Kest MF-312", 1, true, "feeder", "grey", 75, "A6", nullptr, 2, 2, 310, 437, 0},
        {"Kest SC-220", 0, true, "flatbed", "colour", 75, "A6", nullptr, 2, 1, 637, 877, 0},   // no A6: the whole bed
        {"Kest KB-530", 3, true, "feeder", "grey", 75, "A6", nullptr, 2, 2, 310, 437, 12},     // JPEG pages
        {"Kest KB-530", 3, true, "feeder", "bw", 75, "A6", nullptr, 2, 2, 310, 437, 0},        // packed bits
        {"Kest JT-1150", 11, true, "feeder", "grey", 75, "A6", nullptr, 2, 2, 320, 437, 12},   // rows of whole 32 pixels
        {"Kest LX-420", 2, true, "flatbed", "colour", 75, "A5", nullptr, 1, 1, 437, 620, 0},
        {"Kest LX-420", 2, true, "duplex", "grey", 75, "A5", nullptr, 2, 4, 437, 620, 0},
        {"Kest LX-420", 2, true, "feeder", "bw", 150, "A5", nullptr, 2, 2, 874, 1240, 0},
        {"Kest LX-450C", 5, true, "duplex", "colour", 75, "A4", nullptr, 2, 4, 620, 877, 0},
        {"Kest LX-450C", 5, true, "feeder", "grey", 75, "A4", nullptr, 3, 3, 620, 877, 0},
        {"Kest LX-460C", 6, true, "flatbed", "bw", 150, "A4", nullptr, 1, 1, 1240, 1754, 0},
        {"Kest LX-450C", 5, false, "feeder", "grey", 150, "A5", "--page-port=0", 2, 2, 874, 1240, 0},
        {"Kest LX-450C", 5, false, "flatbed", "colour", 150, "A5", "--page-port=0", 2, 1, 874, 1240, 0},
        {"Kest LX-440C", 4, false, "feeder", "grey", 150, "A5", nullptr, 2, 2, 874, 1240, 24},
        {"Kest LX-440C", 4, false, "flatbed", "colour", 150, "A5", nullptr, 2, 1, 874, 1240, 24},
        {"Kest LX-440C", 4, false, "feeder", "grey", 150, "A5", "--soap-tiff", 2, 2, 874, 1240, 0},
        {"Kest LX-440C", 4, false, "flatbed", "colour", 150, "A5", "--soap-tiff", 2, 1, 874, 1240, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pszModel) + (c.bUsb ? " usb " : " network ") + c.pszSource + " " + c.pszMode + " "
                     + (c.pszExtra ? c.pszExtra : ""));
        Job job;
        job.bUsb = c.bUsb;
        job.pszModel = c.pszModel;
        job.nFamily = c.nFamily;
        job.play.nSheets = c.nSheets;
        job.args = Args(c.pszSource, c.pszMode, c.nDpi, c.pszArea);
        if (c.pszExtra)
            job.args << QLatin1String(c.pszExtra);
        ASSERT_EQ(Scan(job), 0) << m_strErr.toStdString();
        ASSERT_EQ(Pages().size(), c.nPages) << Pages().join(QLatin1Char(' ')).toStdString();
        const QString strMode = QLatin1String(c.pszMode);
        const int nDepth = strMode == QLatin1String("colour") ? 24 : strMode == QLatin1String("grey") ? 8 : 1;
        for (int i = 1; i <= c.nPages; ++i) {
            const QImage page = Page(i);
            EXPECT_EQ(page.width(), c.nWidth);
            EXPECT_EQ(page.height(), c.nHeight);
            EXPECT_EQ(page.depth() == 1 ? 1 : page.format() == QImage::Format_Indexed8 ? 8 : 24, nDepth);
            ExpectChart(i, i - 1, c.nDpi, c.pszMode, c.nTolerance);
        }
    }
}

TEST_F(KestScanTest, UsbWithoutDeviceEndsWithNotConnected)
{
    // libusb finds no scanner here; a test socket nobody listens on is the
    // same to the job.
    for (const char *pszSocket : {"", "127.0.0.1:1"}) {
        SCOPED_TRACE(pszSocket);
        QProcess scan;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("KEST_SCAN_USB_SOCKET"));
        if (*pszSocket)
            env.insert(QStringLiteral("KEST_SCAN_USB_SOCKET"), QLatin1String(pszSocket));
        scan.setProcessEnvironment(env);
        scan.start(QStringLiteral(KEST_SCAN_BIN), QStringList{QStringLiteral("--model"), QStringLiteral("Kest MF-312"),
                                                             QStringLiteral("--device"), QStringLiteral("usb"),
                                                             QStringLiteral("--output"), m_out.path()});
        ASSERT_TRUE(scan.waitForFinished(60000));
        EXPECT_EQ(scan.exitCode(), 4);
        EXPECT_TRUE(scan.readAllStandardError().contains("kest-scan: status 4: "));
        EXPECT_TRUE(Pages().isEmpty());
    }
}

TEST_F(KestScanTest, SignalsStopTheJobPromptlyAndKeepTheFinishedPages)
{
    // Ctrl-C, a kill and a closed terminal in the middle of page 2: the job
    // ends with 17 within the stop bound and keeps the finished pages, page 1
    // the chart's first; no work folder, partial page or raw data is left,
    // also of a stream in TMPDIR.
    struct Case {
        const char *pszModel;
        int nFamily;
        bool bUsb;
        int nSignal;
        bool bStream;
        bool bCancelEndsJob = false;   // the device ends the page and the job instead of aborting
        int nTolerance = 0;            // JPEG pages keep the chart within a few levels
    } const cases[] = {
        {"Kest MF-312", 1, false, SIGINT, false}, {"Kest LX-420", 2, true, SIGTERM, false},
        {"Kest LX-440C", 4, true, SIGHUP, false}, {"Kest MF-312", 1, false, SIGHUP, false},
        {"Kest MF-312", 1, false, SIGHUP, true},  {"Kest JT-1140", 11, false, SIGINT, false, true, 24},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pszModel) + " signal " + std::to_string(c.nSignal) + (c.bStream ? " stream" : ""));
        Job job;
        job.pszModel = c.pszModel;
        job.nFamily = c.nFamily;
        job.bUsb = c.bUsb;
        job.bStream = c.bStream;
        job.play.nSheets = 50;
        job.play.bCancelEndsJob = c.bCancelEndsJob;
        job.args = Args("feeder", "grey", 300, "A4");
        const std::unique_ptr<ScannerSim> pSim = StartSim(job);
        QProcess scan;
        scan.setReadChannel(QProcess::StandardError);
        StartScan(scan, job, *pSim);
        const QByteArray err = ErrorsUntil(scan, "kest-scan: page 2:");
        const QString strErr = QString::fromUtf8(err) + ExpectPromptStop(scan, c.nSignal);
        const QStringList pages = Pages();
        if (c.bStream) {
            EXPECT_EQ(pages, QStringList()) << "left in TMPDIR";
            EXPECT_TRUE(scan.readAllStandardOutput().startsWith("kest-page "));
            continue;
        }
        ASSERT_GE(pages.size(), 1);
        EXPECT_LT(pages.size(), 50);
        for (int i = 0; i < pages.size(); ++i)
            EXPECT_EQ(pages[i], QStringLiteral("page-%1.bmp").arg(i + 1, 3, 10, QLatin1Char('0')));
        EXPECT_EQ(NamedFiles(strErr, QStringLiteral("kept as BMP in"), m_out.path()), pages) << strErr.toStdString();
        ExpectChart(1, 0, 300, "grey", c.nTolerance);
    }
}

TEST_F(KestScanTest, ASignalEndsAJobWhoseDeviceHangsMidPage)
{
    // The device stops sending halfway through page 2 and keeps the
    // connection open: a closed terminal still ends kest-scan within the stop
    // bound with 17, page 1 kept and nothing else left behind.
    std::atomic<bool> bHung{false};
    Job job;
    job.play.nSheets = 4;
    job.args = Args("feeder", "grey", 150);
    ScannerSimOptions options = ScannerSimOptions::ForTests();
    options.play = job.play;
    ScannerSim sim(options);
    const SimFamilyFactory family = SimFamilyFactoryOf(1);
    // A6 grey at 150 dpi: pages of 620 x 874 bytes.
    sim.SetFamily([&] { return std::make_unique<HungFamily>(family(), 620 * 874 * 3 / 2, bHung); });
    std::string strError;
    ASSERT_TRUE(sim.Start(strError)) << strError;
    QProcess scan;
    StartScan(scan, job, sim);
    QElapsedTimer wait;
    wait.start();
    while (!bHung && scan.state() != QProcess::NotRunning && wait.elapsed() < 120000)
        scan.waitForFinished(20);
    ASSERT_TRUE(bHung) << scan.readAllStandardError().toStdString();
    const QString strErr = ExpectPromptStop(scan, SIGHUP);
    EXPECT_EQ(Pages(), QStringList{QStringLiteral("page-001.bmp")}) << strErr.toStdString();
    ExpectChart(1, 0, 150, "grey");
}

TEST_F(KestScanTest, TermDuringAnOcrSaveEndsItPromptlyAndKeepsEveryPage)
{
    QTemporaryDir stage;
    ASSERT_TRUE(StageOcrProgram(stage.path()));
    constexpr int kPages = 20;
    Job job;
    job.play.nSheets = kPages;
    job.args = Args("feeder", "grey", 150) + QStringList{QStringLiteral("--format"), QStringLiteral("pdf"),
                                                         QStringLiteral("--merge"), QStringLiteral("--ocr"), QStringLiteral("eng")};
    const std::unique_ptr<ScannerSim> pSim = StartSim(job);
    QProcess scan;
    StartScan(scan, job, *pSim);
    ASSERT_TRUE(scan.waitForStarted());
    const pid_t nScan = static_cast<pid_t>(scan.processId());
    // The save has reached the OCR program once kest-scan runs it.
    QElapsedTimer wait;
    wait.start();
    pid_t nOcr = 0;
    while (nOcr == 0 && scan.state() == QProcess::Running && wait.elapsed() < 300000) {
        nOcr = ChildNamed(nScan, "tesseract");
        if (nOcr == 0)
            scan.waitForFinished(50);
    }
    unsetenv("KEST_STAGING_ROOT");
    ASSERT_NE(nOcr, 0) << scan.readAllStandardError().toStdString();
    const QString strErr = ExpectPromptStop(scan, SIGTERM);
    EXPECT_TRUE(ProcessEnds(nOcr, 10000)) << "the OCR program still runs";
    // Every page as scanned, named in the closing line, and nothing else:
    // no document, no partial file, no work folder.
    QStringList expected;
    for (int i = 1; i <= kPages; ++i)
        expected << QStringLiteral("page-%1.bmp").arg(i, 3, 10, QLatin1Char('0'));
    EXPECT_EQ(Pages(), expected);
    EXPECT_EQ(NamedFiles(strErr, QStringLiteral("kept as BMP in"), m_out.path()), expected) << strErr.toStdString();
    ExpectChart(1, 0, 150, "grey");
    ExpectChart(kPages, kPages - 1, 150, "grey");
}

TEST_F(KestScanTest, AFullDiskKeepsEveryScannedPageAndSaysWhere)
{
    // A small file system that holds the scanned pages but not their
    // documents: the save fails with 30, and every page is whole in the
    // output folder, saved as asked or kept as scanned, each named in the
    // closing line; nothing else is left.
    QTemporaryDir disk;
    ASSERT_TRUE(disk.isValid());
    const QByteArray diskPath = QFile::encodeName(disk.path());
    if (::mount("tmpfs", diskPath.constData(), "tmpfs", 0, "size=12m") != 0)
        GTEST_SKIP() << "a small file system is mounted only as root: " << std::strerror(errno);
    const std::unique_ptr<const char, void (*)(const char *)> unmount(diskPath.constData(),
                                                                      [](const char *p) { ::umount2(p, MNT_DETACH); });
    QTemporaryDir stage;
    ASSERT_TRUE(StageOcrProgram(stage.path()));
    const struct {
        QStringList args;
        const char *pszExtension;
    } cases[] = {
        {{QStringLiteral("--format"), QStringLiteral("tiff"), QStringLiteral("--merge")}, "tiff"},
        {{QStringLiteral("--format"), QStringLiteral("pdf"), QStringLiteral("--merge"), QStringLiteral("--ocr"),
          QStringLiteral("eng")}, "pdf"},
        {{QStringLiteral("--format"), QStringLiteral("tiff")}, "tiff"},   // one file per page
    };
    constexpr int kPages = 3;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        for (const QString &strName : Pages(disk.path()))
            QFile::remove(disk.filePath(strName));
        Job job;
        job.play.nSheets = kPages;
        job.args = Args("feeder", "grey", 150, "A4") + c.args;
        job.strOutput = disk.path();
        EXPECT_EQ(Scan(job), 30) << m_strErr.toStdString();
        const QStringList kept = NamedFiles(m_strErr, QStringLiteral("kept as BMP in"), disk.path());
        const QStringList written = NamedFiles(m_strErr, QStringLiteral("written to"), disk.path());
        EXPECT_FALSE(kept.isEmpty()) << m_strErr.toStdString();
        QStringList named = kept + written;
        named.sort();
        EXPECT_EQ(Pages(disk.path()), named) << m_strErr.toStdString();
        for (int i = 1; i <= kPages; ++i) {
            const QString strPage = QStringLiteral("page-%1").arg(i, 3, 10, QLatin1Char('0'));
            const QString strSaved = strPage + QLatin1Char('.') + QLatin1String(c.pszExtension);
            if (kept.contains(strPage + QStringLiteral(".bmp"))) {
                ExpectChart(i, i - 1, 150, "grey", 0, disk.path());
                EXPECT_FALSE(written.contains(strSaved));
            } else {
                ASSERT_TRUE(written.contains(strSaved)) << "page " << i << " lost: " << m_strErr.toStdString();
                EXPECT_EQ(RunTool(QStringLiteral("tiffinfo"), {disk.filePath(strSaved)}), 0);
            }
        }
        if (written.isEmpty())
            EXPECT_TRUE(m_strErr.contains(QStringLiteral("could not be saved as %1").arg(QLatin1String(c.pszExtension))));
        else
            EXPECT_TRUE(m_strErr.contains(QRegularExpression(QStringLiteral("pages? [0-9, ]+ could not be saved as tiff"))));
    }
    unsetenv("KEST_STAGING_ROOT");
}

TEST_F(KestScanTest, JobsIntoOneFolderNeverReplaceAFile)
{
    // Each job writes names no file has, all with one job number, and its
    // closing line names exactly the files it wrote; no earlier file changes.
    const QString strOut = m_out.filePath(QStringLiteral("jobs"));
    const QString kDoc = QStringLiteral("--format"), kMerge = QStringLiteral("--merge");
    const struct {
        int nSheets;
        QStringList args;
        QStringList expected;
        bool bSlash;   // the folder given with a trailing slash
    } steps[] = {
        {3, {}, Names({"page-001.bmp", "page-002.bmp", "page-003.bmp"}), false},
        {1, {}, Names({"page-001-2.bmp"}), true},
        {2, {kDoc, QStringLiteral("pdf"), kMerge}, Names({"scan.pdf"}), false},
        {2, {kDoc, QStringLiteral("pdf"), kMerge}, Names({"scan-2.pdf"}), true},
        {2, {kDoc, QStringLiteral("png")}, Names({"page-001.png", "page-002.png"}), true},
        {2, {kDoc, QStringLiteral("png")}, Names({"page-001-2.png", "page-002-2.png"}), false},
        {4, {}, Names({"page-001-3.bmp", "page-002-3.bmp", "page-003-3.bmp", "page-004-3.bmp"}), false},
    };
    QMap<QString, QByteArray> before;   // file name and its bytes
    for (const auto &step : steps) {
        SCOPED_TRACE(step.expected.join(QLatin1Char(' ')).toStdString());
        Job job;
        job.play.nSheets = step.nSheets;
        job.args = Args("feeder", "grey", 75) + step.args;
        job.strOutput = step.bSlash ? strOut + QLatin1Char('/') : strOut;
        ASSERT_EQ(Scan(job), 0) << m_strErr.toStdString();
        EXPECT_EQ(NamedFiles(m_strErr, QStringLiteral("written to"), job.strOutput), step.expected) << m_strErr.toStdString();
        QStringList added = Pages(strOut);
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            EXPECT_TRUE(added.removeOne(it.key())) << it.key().toStdString() << " removed";
            QFile file(QDir(strOut).filePath(it.key()));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly) && file.readAll() == it.value()) << it.key().toStdString() << " changed";
        }
        QStringList expected = step.expected;
        expected.sort();
        EXPECT_EQ(added, expected);
        for (const QString &strName : added) {
            QFile file(QDir(strOut).filePath(strName));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            before.insert(strName, file.readAll());
        }
    }
}

TEST_F(KestScanTest, TwoScannersIntoOneFolderEachNameTheirOwnPages)
{
    const QString strOut = m_out.filePath(QStringLiteral("shared"));
    Job colour;
    colour.play.nSheets = 4;
    colour.args = Args("feeder", "colour", 75);
    colour.strOutput = strOut;
    Job grey = colour;
    grey.args = Args("feeder", "grey", 75);
    const std::unique_ptr<ScannerSim> pColourSim = StartSim(colour);
    const std::unique_ptr<ScannerSim> pGreySim = StartSim(grey);
    QProcess colourScan, greyScan;
    StartScan(colourScan, colour, *pColourSim);
    StartScan(greyScan, grey, *pGreySim);
    ASSERT_TRUE(colourScan.waitForFinished(300000));
    ASSERT_TRUE(greyScan.waitForFinished(300000));
    const QString strColourErr = QString::fromUtf8(colourScan.readAllStandardError());
    const QString strGreyErr = QString::fromUtf8(greyScan.readAllStandardError());
    ASSERT_EQ(colourScan.exitCode(), 0) << strColourErr.toStdString();
    ASSERT_EQ(greyScan.exitCode(), 0) << strGreyErr.toStdString();
    const QStringList colourFiles = NamedFiles(strColourErr, QStringLiteral("written to"), strOut);
    const QStringList greyFiles = NamedFiles(strGreyErr, QStringLiteral("written to"), strOut);
    ASSERT_EQ(colourFiles.size(), 4) << strColourErr.toStdString();
    ASSERT_EQ(greyFiles.size(), 4) << strGreyErr.toStdString();
    QStringList all = colourFiles + greyFiles;
    all.sort();
    EXPECT_EQ(Pages(strOut), all);   // eight files, each named by one job
    for (const QString &strName : colourFiles)
        EXPECT_FALSE(QImage(QDir(strOut).filePath(strName)).isGrayscale()) << strName.toStdString();
    for (const QString &strName : greyFiles)
        EXPECT_TRUE(QImage(QDir(strOut).filePath(strName)).isGrayscale()) << strName.toStdString();
}

TEST_F(KestScanTest, ListHelpAndBadOptions)
{
    QProcess list;
    list.start(QStringLiteral(KEST_SCAN_BIN), {QStringLiteral("--list")});
    ASSERT_TRUE(list.waitForFinished(60000));
    EXPECT_EQ(list.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(QStringLiteral("Kest MF-312\t1\tusb,network")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Kest KB-530\t3\tusb")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Kest SC-220\t0\tusb")));

    const QStringList bad[] = {
        {QStringLiteral("--model"), QStringLiteral("Kest XX-1"), QStringLiteral("--device"), QStringLiteral("usb"),
         QStringLiteral("--output"), QStringLiteral("/tmp")},
        {QStringLiteral("--model"), QStringLiteral("Kest MF-312"), QStringLiteral("--output"), QStringLiteral("/tmp")},
        {QStringLiteral("--resolution"), QStringLiteral("333")},
        {QStringLiteral("--device"), QStringLiteral("127.0.0.1:99999")},
        {QStringLiteral("--colour")},
    };
    for (const QStringList &args : bad) {
        QProcess scan;
        scan.start(QStringLiteral(KEST_SCAN_BIN), args);
        ASSERT_TRUE(scan.waitForFinished(60000));
        EXPECT_EQ(scan.exitCode(), 2) << args.join(QLatin1Char(' ')).toStdString();
        const QString strErr = QString::fromUtf8(scan.readAllStandardError());
        EXPECT_EQ(strErr.count(QLatin1Char('\n')), 1) << strErr.toStdString();
    }
    QProcess help;
    help.start(QStringLiteral(KEST_SCAN_BIN), {QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(60000));
    EXPECT_EQ(help.exitCode(), 0);
    const QByteArray helpText = help.readAllStandardOutput();
    EXPECT_TRUE(helpText.contains("--output FOLDER"));
    EXPECT_TRUE(helpText.contains("KEST_SCAN_USB_SOCKET=HOST:PORT"));
}

TEST_F(KestScanTest, NetworkFamiliesScanThroughTheSameCommand)
{
    // jotta manual duplex: the prompt on the terminal, backs between the fronts.
    Job jotta;
    jotta.pszModel = "Kest JT-1150";
    jotta.nFamily = 11;
    jotta.play.nSheets = 2;
    jotta.args = Args("manual-duplex", "grey", 150);
    ASSERT_EQ(Scan(jotta), 0) << m_strErr.toStdString();
    EXPECT_TRUE(m_strErr.contains(QStringLiteral("kest-scan: turn the stack over"))) << m_strErr.toStdString();
    EXPECT_EQ(Pages().size(), 4);
    for (int i = 1; i <= 4; ++i)
        ExpectChart(i, i - 1, 150, "grey", 24);
}

TEST_F(KestScanTest, ManualDuplexWaitsForTheTurnedStackOrAStop)
{
    // The user takes longer to turn the stack than a read waits
    // (shortened to 2 s here): the job waits for the backs and keeps every
    // page in reading order, or, stopped at the prompt, ends with 17 within
    // the stop bound with the fronts kept.
    struct Case {
        const char *pszModel;
        int nFamily;
        bool bUsb;
        bool bStop;
        int nTolerance;
    } const cases[] = {
        {"Kest JT-1150", 11, false, false, 24}, {"Kest MF-312", 1, false, false, 0},
        {"Kest JT-1150", 11, false, true, 24},  {"Kest MF-312", 1, false, true, 0},
        {"Kest JT-1150", 11, true, false, 24},  {"Kest MF-312", 1, true, false, 0},
        {"Kest JT-1150", 11, true, true, 24},   {"Kest MF-312", 1, true, true, 0},
    };
    const ScopedEnv shortReads("KEST_SCAN_READ_TIMEOUT_MS", "2000");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pszModel) + (c.bUsb ? " usb" : "") + (c.bStop ? " stopped" : ""));
        Job job;
        job.pszModel = c.pszModel;
        job.nFamily = c.nFamily;
        job.bUsb = c.bUsb;
        job.play.nSheets = 2;
        job.play.nTurnWaitMs = c.bStop ? 600000 : 6000;
        job.args = Args("manual-duplex", "grey", 150, "A5");
        if (!c.bStop) {
            EXPECT_EQ(Scan(job), 0) << m_strErr.toStdString();
            EXPECT_TRUE(m_strErr.contains(QStringLiteral("kest-scan: turn the stack over"))) << m_strErr.toStdString();
            ASSERT_EQ(Pages().size(), 4) << Pages().join(QLatin1Char(' ')).toStdString();
            for (int i = 1; i <= 4; ++i)
                ExpectChart(i, i - 1, 150, "grey", c.nTolerance);
            continue;
        }
        const std::unique_ptr<ScannerSim> pSim = StartSim(job);
        QProcess scan;
        scan.setReadChannel(QProcess::StandardError);
        StartScan(scan, job, *pSim);
        const QByteArray err = ErrorsUntil(scan, "kest-scan: turn the stack over");
        ASSERT_TRUE(err.contains("kest-scan: turn the stack over")) << err.toStdString();
        const QString strErr = QString::fromUtf8(err) + ExpectPromptStop(scan, SIGINT);
        ASSERT_EQ(Pages().size(), 2) << strErr.toStdString();
        ExpectChart(1, 0, 150, "grey", c.nTolerance);
        ExpectChart(2, 2, 150, "grey", c.nTolerance);
    }
}

TEST_F(KestScanTest, HttpLRefusesAStreamFromAnotherAddress)
{
    Job job;
    job.pszModel = "Kest LX-450C";
    job.nFamily = 5;
    job.play.nSheets = 2;
    job.play.strIntruder = "127.0.0.2";   // pushes black pages before the scanner connects
    job.args = Args("feeder", "grey", 150, "A5") + QStringList{QStringLiteral("--page-port"), QStringLiteral("0")};
    ASSERT_EQ(Scan(job), 0) << m_strErr.toStdString();
    ASSERT_EQ(Pages().size(), 2);
    for (int i = 1; i <= 2; ++i)
        ExpectChart(i, i - 1, 150, "grey");
}

namespace {
int Mm(double dMm, int nDpi)
{
    return static_cast<int>(std::lround(dMm * nDpi / 25.4));
}
} // namespace

TEST_F(KestScanTest, EditOptionsChangeEachPageBeforeItIsSaved)
{
    constexpr int kDpi = 150;
    Job plain;
    plain.args = Args("flatbed", "colour", kDpi);
    ASSERT_EQ(Scan(plain), 0) << m_strErr.toStdString();
    const QSize original = Page(1).size();
    ASSERT_FALSE(original.isEmpty());

    struct Case {
        QStringList args;
        QSize size;
    } const cases[] = {
        {{QStringLiteral("--rotate"), QStringLiteral("90")}, original.transposed()},
        {{QStringLiteral("--rotate"), QStringLiteral("180")}, original},
        {{QStringLiteral("--rotate=270")}, original.transposed()},
        {{QStringLiteral("--crop"), QStringLiteral("10,20,50,30")}, QSize(Mm(50, kDpi), Mm(30, kDpi))},
        {{QStringLiteral("--wipe-border"), QStringLiteral("5")}, original},
        // Rotated first, then cropped in the turned page's millimetres.
        {{QStringLiteral("--rotate"), QStringLiteral("90"), QStringLiteral("--crop"), QStringLiteral("0,0,140,20")},
         QSize(Mm(140, kDpi), Mm(20, kDpi))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        Job job;
        job.play.nSheets = 2;
        job.args = Args("feeder", "colour", kDpi) + c.args;
        ASSERT_EQ(Scan(job), 0) << m_strErr.toStdString();
        ASSERT_EQ(Pages().size(), 2) << Pages().join(QLatin1Char(' ')).toStdString();
        for (int n = 1; n <= 2; ++n)
            EXPECT_EQ(Page(n).size(), c.size) << "page " << n;
    }

    // The wiped border is white; the chart's dark cells inside it remain.
    Job wipe;
    wipe.args = Args("flatbed", "grey", kDpi) + QStringList{QStringLiteral("--wipe-border"), QStringLiteral("30")};
    ASSERT_EQ(Scan(wipe), 0) << m_strErr.toStdString();
    const QImage wiped = Page(1);
    const int nBorder = Mm(30, kDpi);
    int nDark = 0;
    for (int y = 0; y < wiped.height(); y += 3) {
        for (int x = 0; x < wiped.width(); x += 3) {
            const bool bBorder = x < nBorder - 1 || y < nBorder - 1 || x > wiped.width() - nBorder ||
                                 y > wiped.height() - nBorder;
            if (bBorder)
                ASSERT_EQ(qGray(wiped.pixel(x, y)), 255) << x << "," << y;
            else
                nDark += qGray(wiped.pixel(x, y)) < 128;
        }
    }
    EXPECT_GT(nDark, 0);

    // A crop beyond the page fails the save with its reason.
    Job outside;
    outside.args = Args("flatbed", "grey", kDpi) + QStringList{QStringLiteral("--crop"), QStringLiteral("500,500,10,10")};
    EXPECT_EQ(Scan(outside), 30) << m_strErr.toStdString();
    EXPECT_TRUE(m_strErr.contains(QStringLiteral("kest-scan: page 1 could not be edited"))) << m_strErr.toStdString();
}

TEST_F(KestScanTest, FormatsAreWrittenThroughTheSaveCode)
{
    constexpr int kPages = 3;
    Job job;
    job.play.nSheets = kPages;

    // One file per page in the format asked for, each the page's pixels.
    for (const char *pszFormat : {"png", "jpeg", "bmp"}) {
        SCOPED_TRACE(pszFormat);
        job.args = Args("feeder", "grey", 75) + QStringList{QStringLiteral("--format"), QLatin1String(pszFormat)};
        ASSERT_EQ(Scan(job), 0) << m_strErr.toStdString();
        QStringList expected;
        for (int i = 1; i <= kPages; ++i)
            expected << QStringLiteral("page-%1.%2").arg(i, 3, 10, QLatin1Char('0')).arg(QLatin1String(pszFormat));
        EXPECT_EQ(Pages(), expected);
        const QImage page(m_out.path() + QLatin1Char('/') + expected.last());
        EXPECT_EQ(page.width(), 75 * 4960 / 1200);
    }

    // A merged PDF holds every page.
    job.args = Args("feeder", "grey", 75) + QStringList{QStringLiteral("--format"), QStringLiteral("pdf"), QStringLiteral("--merge")};
    ASSERT_EQ(Scan(job), 0) << m_strErr.toStdString();
    ASSERT_EQ(Pages(), QStringList{QStringLiteral("scan.pdf")});
    QByteArray out;
    EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), m_out.filePath(QStringLiteral("scan.pdf"))}, &out), 0)
        << out.toStdString();
    EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), m_out.filePath(QStringLiteral("scan.pdf"))}, &out), 0);
    EXPECT_EQ(out.trimmed().toInt(), kPages);

    // A merged TIFF is one multi-page file; unmerged, one file per page.
    job.args = Args("feeder", "colour", 75) + QStringList{QStringLiteral("--format"), QStringLiteral("tiff"), QStringLiteral("--merge")};
    ASSERT_EQ(Scan(job), 0) << m_strErr.toStdString();
    ASSERT_EQ(Pages(), QStringList{QStringLiteral("scan.tiff")});
    ASSERT_EQ(RunTool(QStringLiteral("tiffinfo"), {m_out.filePath(QStringLiteral("scan.tiff"))}, &out), 0) << out.toStdString();
    EXPECT_EQ(out.count("TIFF Directory"), kPages) << out.toStdString();
    EXPECT_TRUE(out.contains("Image Width: " + QByteArray::number(75 * 4960 / 1200))) << out.toStdString();
    job.args = Args("feeder", "colour", 75) + QStringList{QStringLiteral("--format"), QStringLiteral("tiff")};
    ASSERT_EQ(Scan(job), 0) << m_strErr.toStdString();
    EXPECT_EQ(Pages().size(), kPages);
    ASSERT_EQ(RunTool(QStringLiteral("tiffinfo"), {m_out.filePath(QStringLiteral("page-002.tiff"))}, &out), 0);
    EXPECT_EQ(out.count("TIFF Directory"), 1);

    // XPS and OFD packages, merged.
    for (const char *pszFormat : {"xps", "ofd"}) {
        job.args = Args("feeder", "grey", 75) + QStringList{QStringLiteral("--format"), QLatin1String(pszFormat), QStringLiteral("--merge")};
        ASSERT_EQ(Scan(job), 0) << m_strErr.toStdString();
        EXPECT_EQ(Pages(), QStringList{QStringLiteral("scan.%1").arg(QLatin1String(pszFormat))});
    }
}

TEST_F(KestScanTest, BadEditAndSaveValuesAreRefusedBeforeTheScan)
{
    const struct {
        QStringList args;
        const char *pszError;
    } cases[] = {
        {{QStringLiteral("--rotate"), QStringLiteral("45")}, "bad value for --rotate: 45"},
        {{QStringLiteral("--straighten"), QStringLiteral("60")}, "bad value for --straighten: 60"},
        {{QStringLiteral("--crop"), QStringLiteral("1,2,3")}, "bad value for --crop: 1,2,3"},
        {{QStringLiteral("--crop"), QStringLiteral("0,0,0,10")}, "bad value for --crop: 0,0,0,10"},
        {{QStringLiteral("--wipe-border"), QStringLiteral("-2")}, "bad value for --wipe-border: -2"},
        {{QStringLiteral("--format"), QStringLiteral("gif")}, "bad value for --format: gif"},
        {{QStringLiteral("--ocr"), QStringLiteral("fra")}, "bad value for --ocr: fra"},
        {{QStringLiteral("--format"), QStringLiteral("txt")}, "--format txt needs --ocr"},
        {{QStringLiteral("--format"), QStringLiteral("png"), QStringLiteral("--ocr"), QStringLiteral("eng")}, "--ocr writes pdf or txt"},
        {{QStringLiteral("--merge")}, "--merge needs --format"},
        {{QStringLiteral("--format"), QStringLiteral("jpeg"), QStringLiteral("--merge")}, "--merge needs --format"},
        {{QStringLiteral("--page-port"), QStringLiteral("70000")}, "bad value for --page-port: 70000"},
        {{QStringLiteral("--soap-tiff")}, "--soap-tiff needs a network scanner of a SOAP family"},
        {{QStringLiteral("--gamma"), QStringLiteral("nan")}, "bad value for --gamma: nan"},
        {{QStringLiteral("--gamma"), QStringLiteral("-inf")}, "bad value for --gamma: -inf"},
        {{QStringLiteral("--gamma"), QStringLiteral("inf")}, "bad value for --gamma: inf"},
        {{QStringLiteral("--gamma"), QStringLiteral("0.05")}, "bad value for --gamma: 0.05"},
        {{QStringLiteral("--gamma"), QStringLiteral("10")}, "bad value for --gamma: 10"},
        {{QStringLiteral("--stream")}, "--stream writes to standard output: no --output"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        // Port 9 on loopback: a scan that got as far as the device would
        // end in a device status, not the command line's own code 2.
        QProcess scan;
        scan.start(QStringLiteral(KEST_SCAN_BIN),
                   QStringList{QStringLiteral("--model"), QStringLiteral("Kest MF-312"), QStringLiteral("--device"),
                               QStringLiteral("127.0.0.1:9"), QStringLiteral("--output"), m_out.filePath(QStringLiteral("new"))} +
                       c.args);
        ASSERT_TRUE(scan.waitForFinished(60000));
        EXPECT_EQ(scan.exitCode(), 2);
        const QString strErr = QString::fromUtf8(scan.readAllStandardError());
        EXPECT_EQ(strErr.count(QLatin1Char('\n')), 1) << strErr.toStdString();
        EXPECT_TRUE(strErr.startsWith(QStringLiteral("kest-scan: ") + QLatin1String(c.pszError))) << strErr.toStdString();
        EXPECT_FALSE(QDir(m_out.filePath(QStringLiteral("new"))).exists());
    }

    QProcess help;
    help.start(QStringLiteral(KEST_SCAN_BIN), {QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(60000));
    const QByteArray text = help.readAllStandardOutput();
    for (const char *pszOption : {"--rotate 90|180|270", "--straighten DEGREES", "--crop X,Y,W,H", "--wipe-border MM",
                                  "--format bmp|png|jpeg|tiff|pdf|xps|ofd|txt", "--merge", "--ocr eng|chi_sim|eng+chi_sim"})
        EXPECT_TRUE(text.contains(pszOption)) << pszOption;
}

TEST_F(KestScanTest, OcrFindsTheWordsOfATextChartInEnglishAndChinese)
{
    QTemporaryDir stage;
    ASSERT_TRUE(stage.isValid());
    ASSERT_TRUE(StageOcrProgram(stage.path()));   // kest-scan inherits the staging root
    // Two pages of the simulator's text chart, one merged file each time:
    // the text layer of the PDF (pdftotext) or the text file.
    const struct {
        const char *pszFormat;
        const char *pszLang;
        std::vector<const char *> words;
    } cases[] = {
        {"pdf", "eng", {"KEST", "SCANNER", "QUICK", "BROWN", "FOX", "LASER", "PRINTER"}},
        {"txt", "chi_sim", {"扫描仪", "打印机"}},
        {"pdf", "eng+chi_sim", {"SCANNER", "LASER", "扫描仪", "打印机"}},
        {"txt", "eng", {"KEST", "SCANNER", "BROWN", "PRINTER"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.pszFormat) + " " + c.pszLang);
        Job job;
        job.play.nSheets = 2;
        job.play.bTextChart = true;
        job.args = Args("feeder", "grey", 150) + QStringList{QStringLiteral("--format"), QLatin1String(c.pszFormat),
                                                             QStringLiteral("--ocr"), QLatin1String(c.pszLang),
                                                             QStringLiteral("--merge")};
        ASSERT_EQ(Scan(job), 0) << m_strErr.toStdString();
        const QString strFile = QStringLiteral("scan.%1").arg(QLatin1String(c.pszFormat));
        ASSERT_EQ(Pages(), QStringList{strFile});   // nothing else left in the folder
        QByteArray text;
        if (QLatin1String(c.pszFormat) == QLatin1String("pdf")) {
            ASSERT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), m_out.filePath(strFile)}, &text), 0)
                << text.toStdString();
            ASSERT_EQ(RunTool(QStringLiteral("pdftotext"), {m_out.filePath(strFile), QStringLiteral("-")}, &text), 0);
        } else {
            QFile file(m_out.filePath(strFile));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            text = file.readAll();
        }
        // Chinese words are whole in the text file and in the PDF's text layer.
        const QString strText = QString::fromUtf8(text);
        for (const char *pszWord : c.words)
            EXPECT_TRUE(strText.contains(QString::fromUtf8(pszWord))) << pszWord << " not in: " << strText.toStdString();
    }
    unsetenv("KEST_STAGING_ROOT");
}

TEST_F(KestScanTest, StreamCarriesEachPageAsHeaderAndRows)
{
    struct Case {
        const char *pszMode;
        int nDepth, nChannels;
    } const cases[] = {{"colour", 8, 3}, {"grey", 8, 1}, {"bw", 1, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszMode);
        Job job;
        job.bStream = true;
        job.play.nSheets = 2;
        job.args = Args("feeder", c.pszMode, 75);
        ASSERT_EQ(Scan(job), 0) << m_strErr.toStdString();
        EXPECT_EQ(Pages(), QStringList());   // no page file, no data folder left
        qsizetype nAt = 0;
        for (int nPage = 0; nPage < 2; ++nPage) {
            const qsizetype nEnd = m_stdout.indexOf('\n', nAt);
            ASSERT_GT(nEnd, nAt);
            const QList<QByteArray> fields = m_stdout.mid(nAt, nEnd - nAt).split(' ');
            ASSERT_EQ(fields.size(), 7);
            EXPECT_EQ(fields[0], "kest-page");
            const int nWidth = fields[1].toInt(), nHeight = fields[2].toInt(), nBpl = fields[5].toInt();
            EXPECT_EQ(nWidth, 75 * 4960 / 1200);
            EXPECT_EQ(fields[3].toInt(), c.nDepth);
            EXPECT_EQ(fields[4].toInt(), c.nChannels);
            EXPECT_EQ(nBpl, (nWidth * c.nDepth * c.nChannels + 7) / 8);
            EXPECT_EQ(fields[6].toInt(), 75);
            nAt = nEnd + 1;
            ASSERT_LE(nAt + qsizetype(nBpl) * nHeight, m_stdout.size());
            // The rows are the chart: one pixel in the middle of a cell.
            const int x = 75 / 4 * 3 / 2, y = 75 / 4 * 5 / 2;
            const SimRgb rgb = SimChartPixel(nPage, x, y, 75);
            const auto *pRow = reinterpret_cast<const uchar *>(m_stdout.constData() + nAt + qsizetype(y) * nBpl);
            if (c.nChannels == 3)
                EXPECT_EQ(QColor(pRow[x * 3], pRow[x * 3 + 1], pRow[x * 3 + 2]), QColor(rgb.r, rgb.g, rgb.b));
            else if (c.nDepth == 8)
                EXPECT_EQ(pRow[x], SimChartGrey(rgb));
            else
                EXPECT_EQ((pRow[x / 8] >> (7 - x % 8)) & 1, SimChartGrey(rgb) < 128 ? 1 : 0);
            nAt += qsizetype(nBpl) * nHeight;
        }
        EXPECT_EQ(nAt, m_stdout.size());
    }

    // A stream has no files to format.
    Job format;
    format.bStream = true;
    format.args = QStringList{QStringLiteral("--format"), QStringLiteral("png")};
    EXPECT_EQ(Scan(format), 2);
    EXPECT_TRUE(m_strErr.contains(QStringLiteral("--stream writes raw rows"))) << m_strErr.toStdString();
}

TEST_F(KestScanTest, CapabilitiesListEachModelsOffers)
{
    QProcess caps;
    caps.start(QStringLiteral(KEST_SCAN_BIN), {QStringLiteral("--capabilities")});
    ASSERT_TRUE(caps.waitForFinished(60000));
    ASSERT_EQ(caps.exitCode(), 0);
    const QByteArray out = caps.readAllStandardOutput();
    for (const char *pszLine : {"model\tKest MF-312\t1\tusb,network\n", "source\tKest MF-312\tfeeder\n",
                                "resolutions\tKest MF-312\tflatbed\tcolour\t75,150,300,600,1200\n",
                                "area\tKest MF-312\tflatbed\tA6\t105\t148\n", "model\tKest SC-220\t0\tusb\n",
                                "area\tKest FA-830\tflatbed\tA3\t297\t420\n"})
        EXPECT_TRUE(out.contains(pszLine)) << pszLine;
    // Manual duplex needs someone at the device: not offered to programs.
    EXPECT_FALSE(out.contains("manual-duplex"));
}

namespace {
// What --capabilities says each model offers: per model and source, the
// resolutions per mode and the named areas.
struct ModelOffers {
    QString strModel;
    QMap<QString, QMap<QString, QStringList>> dpis;   // source -> mode -> dpis
    QMap<QString, QStringList> areas;                 // source -> areas
};

QList<ModelOffers> ReadCapabilities(const QByteArray &text)
{
    QList<ModelOffers> models;
    for (const QString &strLine : QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = strLine.split(QLatin1Char('\t'));
        if (f.at(0) == QLatin1String("model")) {
            models.append(ModelOffers{f.at(1), {}, {}});
        } else if (f.at(0) == QLatin1String("source") && !models.isEmpty()) {
            models.last().areas[f.at(2)];
        } else if (f.at(0) == QLatin1String("resolutions") && !models.isEmpty()) {
            models.last().dpis[f.at(2)][f.at(3)] = f.at(4).split(QLatin1Char(','));
        } else if (f.at(0) == QLatin1String("area") && !models.isEmpty()) {
            models.last().areas[f.at(2)] << f.at(3);
        }
    }
    return models;
}
} // namespace

TEST_F(KestScanTest, EverySettingOutsideAModelsOffersIsRefusedBeforeAnythingIsSent)
{
    QProcess caps;
    caps.start(QStringLiteral(KEST_SCAN_BIN), {QStringLiteral("--capabilities")});
    ASSERT_TRUE(caps.waitForFinished(60000));
    const QList<ModelOffers> models = ReadCapabilities(caps.readAllStandardOutput());
    ASSERT_GE(models.size(), 17);
    const QStringList sources{QStringLiteral("flatbed"), QStringLiteral("feeder"), QStringLiteral("duplex")};
    const QStringList dpis{QStringLiteral("75"),  QStringLiteral("150"), QStringLiteral("200"), QStringLiteral("300"),
                           QStringLiteral("400"), QStringLiteral("600"), QStringLiteral("1200")};
    // The areas --capabilities sizes; the others it leaves out.
    const QStringList areas{QStringLiteral("A4"),     QStringLiteral("A5"),     QStringLiteral("A6"),
                            QStringLiteral("A3"),     QStringLiteral("JIS-B5"), QStringLiteral("flatbed"),
                            QStringLiteral("Letter"), QStringLiteral("Legal"),  QStringLiteral("Folio")};
    struct Refusal {
        QStringList args;
        QString strOffers;   // what the one line must say
    };
    for (const ModelOffers &model : models) {
        SCOPED_TRACE(model.strModel.toStdString());
        std::vector<Refusal> refusals;
        for (const QString &strSource : sources) {
            if (!model.areas.contains(strSource))
                refusals.push_back({{QStringLiteral("--source"), strSource}, model.strModel + QStringLiteral(" offers --source ")});
        }
        for (auto it = model.areas.cbegin(); it != model.areas.cend(); ++it) {
            const QString strArea = it.value().contains(QLatin1String("A4")) ? QStringLiteral("A4") : it.value().value(0);
            for (const QString &strMode : {QStringLiteral("colour"), QStringLiteral("bw")}) {
                const QStringList offered = model.dpis.value(it.key()).value(strMode);
                for (const QString &strDpi : dpis) {
                    if (!offered.contains(strDpi))
                        refusals.push_back({{QStringLiteral("--source"), it.key(), QStringLiteral("--mode"), strMode,
                                             QStringLiteral("--area"), strArea, QStringLiteral("--resolution"), strDpi},
                                            QStringLiteral("%1 offers %2 dpi with --source %3 --mode %4")
                                                .arg(model.strModel, offered.join(QStringLiteral(", ")), it.key(), strMode)});
                }
            }
            for (const QString &strArea : areas) {
                if (!it.value().contains(strArea))
                    refusals.push_back({{QStringLiteral("--source"), it.key(), QStringLiteral("--area"), strArea,
                                         QStringLiteral("--resolution"), model.dpis.value(it.key()).value(QStringLiteral("colour")).value(0)},
                                        model.strModel + QStringLiteral(" offers --area ")});
            }
        }
        // Port 9 on loopback: a job that got as far as sending would end in
        // a connection status, and would make the output folder.
        std::vector<std::unique_ptr<QProcess>> runs;
        for (const Refusal &r : refusals) {
            runs.push_back(std::make_unique<QProcess>());
            runs.back()->start(QStringLiteral(KEST_SCAN_BIN),
                               QStringList{QStringLiteral("--model"), model.strModel, QStringLiteral("--device"),
                                           QStringLiteral("127.0.0.1:9"), QStringLiteral("--output"),
                                           m_out.filePath(QStringLiteral("new"))} +
                                   r.args);
        }
        for (size_t i = 0; i < runs.size(); ++i) {
            SCOPED_TRACE(refusals[i].args.join(QLatin1Char(' ')).toStdString());
            ASSERT_TRUE(runs[i]->waitForFinished(120000));
            EXPECT_EQ(runs[i]->exitCode(), 2);
            const QString strErr = QString::fromUtf8(runs[i]->readAllStandardError());
            EXPECT_EQ(strErr.count(QLatin1Char('\n')), 1) << strErr.toStdString();
            EXPECT_TRUE(strErr.startsWith(QStringLiteral("kest-scan: ") + refusals[i].strOffers)) << strErr.toStdString();
        }
        EXPECT_FALSE(QDir(m_out.filePath(QStringLiteral("new"))).exists());
    }
}

TEST_F(KestScanTest, MessagesNameWhatToTypeInstead)
{
    const struct {
        QStringList args;
        const char *pszError;
    } cases[] = {
        {{QStringLiteral("--model"), QStringLiteral("kest mf312")},
         "kest-scan: unknown model \"kest mf312\" (did you mean \"Kest MF-312\"?); kest-scan --list names the models\n"},
        {{QStringLiteral("--model"), QStringLiteral("Acme 9000")}, "kest-scan: unknown model \"Acme 9000\"; kest-scan --list names the models\n"},
        {{QStringLiteral("--model"), QStringLiteral("Kest LX-420"), QStringLiteral("--resolution"), QStringLiteral("250")},
         "kest-scan: Kest LX-420 offers 75, 150, 300, 400 dpi with --source flatbed --mode colour\n"},
        {{QStringLiteral("--model"), QStringLiteral("Kest LX-440C"), QStringLiteral("--source"), QStringLiteral("feeder"),
          QStringLiteral("--resolution"), QStringLiteral("1200")},
         "kest-scan: Kest LX-440C offers 75, 150, 300, 600 dpi with --source feeder --mode colour\n"},
    };
    for (const auto &c : cases) {
        QProcess scan;
        scan.start(QStringLiteral(KEST_SCAN_BIN), c.args + QStringList{QStringLiteral("--device"), QStringLiteral("127.0.0.1:9"),
                                                                         QStringLiteral("--output"), m_out.path()});
        ASSERT_TRUE(scan.waitForFinished(60000));
        EXPECT_EQ(scan.exitCode(), 2);
        EXPECT_EQ(QString::fromUtf8(scan.readAllStandardError()), QLatin1String(c.pszError));
    }
    // Nothing listening: the address and port that did not answer.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 nPort = closed.serverPort();
    closed.close();
    QProcess scan;
    scan.start(QStringLiteral(KEST_SCAN_BIN), {QStringLiteral("--model"), QStringLiteral("Kest MF-312"), QStringLiteral("--device"),
                                               QStringLiteral("127.0.0.1:%1").arg(nPort), QStringLiteral("--output"), m_out.path()});
    ASSERT_TRUE(scan.waitForFinished(60000));
    EXPECT_EQ(scan.exitCode(), 5);
    EXPECT_TRUE(scan.readAllStandardError().contains(QStringLiteral("nothing answers at 127.0.0.1:%1").arg(nPort).toUtf8()));
}

TEST_F(KestScanTest, CompressedTiffPagesOpenInTiffinfoAndHoldTheSamePixels)
{
    const struct {
        const char *pszMode;
        const char *pszCompression;
        const char *pszScheme;   // as tiffinfo names it
    } cases[] = {
        {"colour", "deflate", "AdobeDeflate"}, {"colour", "lzw", "LZW"},
        {"grey", "deflate", "AdobeDeflate"},   {"grey", "lzw", "LZW"},
        {"bw", "deflate", "CCITT Group 4"},     {"bw", "lzw", "CCITT Group 4"},
    };
    QTemporaryDir keep;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.pszMode) + " " + c.pszCompression);
        Job job;
        job.args = Args("flatbed", c.pszMode, 75) + QStringList{QStringLiteral("--format"), QStringLiteral("tiff")};
        ASSERT_EQ(Scan(job), 0) << m_strErr.toStdString();
        const QString strPlain = keep.filePath(QStringLiteral("plain.tiff"));
        QFile::remove(strPlain);
        ASSERT_TRUE(QFile::copy(m_out.filePath(QStringLiteral("page-001.tiff")), strPlain));
        job.args << QStringLiteral("--tiff-compression") << QLatin1String(c.pszCompression);
        ASSERT_EQ(Scan(job), 0) << m_strErr.toStdString();
        const QString strPacked = m_out.filePath(QStringLiteral("page-001.tiff"));
        QByteArray out;
        ASSERT_EQ(RunTool(QStringLiteral("tiffinfo"), {strPacked}, &out), 0) << out.toStdString();
        EXPECT_TRUE(out.contains(QByteArrayLiteral("Compression Scheme: ") + c.pszScheme)) << out.toStdString();
        EXPECT_LT(QFileInfo(strPacked).size(), QFileInfo(strPlain).size() / 2);
        // Both read as RGBA by libtiff's own tool are the same picture.
        const QString strPlainRgba = keep.filePath(QStringLiteral("plain-rgba.tiff"));
        const QString strPackedRgba = keep.filePath(QStringLiteral("packed-rgba.tiff"));
        ASSERT_EQ(RunTool(QStringLiteral("tiff2rgba"), {QStringLiteral("-c"), QStringLiteral("none"), strPlain, strPlainRgba}, &out), 0);
        ASSERT_EQ(RunTool(QStringLiteral("tiff2rgba"), {QStringLiteral("-c"), QStringLiteral("none"), strPacked, strPackedRgba}, &out), 0);
        EXPECT_EQ(RunTool(QStringLiteral("tiffcmp"), {strPlainRgba, strPackedRgba}, &out), 0) << out.toStdString();
    }
    // Uncompressed stays the default: other programs read that layout.
    QByteArray out;
    ASSERT_EQ(RunTool(QStringLiteral("tiffinfo"), {keep.filePath(QStringLiteral("plain.tiff"))}, &out), 0);
    EXPECT_TRUE(out.contains("Compression Scheme: None")) << out.toStdString();

    Job bmp;
    bmp.args = Args("flatbed", "grey", 75) + QStringList{QStringLiteral("--tiff-compression"), QStringLiteral("lzw")};
    EXPECT_EQ(Scan(bmp), 2);
    EXPECT_TRUE(m_strErr.contains(QStringLiteral("--tiff-compression needs --format tiff"))) << m_strErr.toStdString();
}

TEST_F(KestScanTest, BmpFilesCarryTheirTrueFileSize)
{
    // The plain pages, and BMP through the save code.
    for (const QStringList &extra : {QStringList(), QStringList{QStringLiteral("--format"), QStringLiteral("bmp")}}) {
        Job job;
        job.args = Args("flatbed", "colour", 75) + extra;
        ASSERT_EQ(Scan(job), 0) << m_strErr.toStdString();
        QFile page(m_out.filePath(QStringLiteral("page-001.bmp")));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        const QByteArray header = page.read(6);
        ASSERT_EQ(header.left(2), QByteArrayLiteral("BM"));
        EXPECT_EQ(qFromLittleEndian<quint32>(header.constData() + 2), static_cast<quint32>(page.size()));
    }
}

TEST_F(KestScanTest, ColourJpegPagesOfEveryFamilyShowTheirCornersInPlace)
{
    // Each family codes its JPEG samples in its own order; a page whose
    // channels were mixed up shows blue where the red corner is.
    struct Case {
        const char *pszModel;
        int nFamily;
        bool bUsb;
        bool bJpegPlay;   // the family sends raw rows unless asked for JPEG
        const char *pszSource = "flatbed";
    } const cases[] = {
        {"Kest MF-312", 1, false, true},  {"Kest MF-312", 1, true, true},  {"Kest MF-715", 7, true, true},
        {"Kest MF-925", 9, true, true},   {"Kest MF-1030", 10, true, true}, {"Kest SC-210", 0, false, true},
        {"Kest FA-830", 8, false, true},  {"Kest FA-830", 8, true, true},  {"Kest JT-1140", 11, false, false},
        {"Kest JT-1140", 11, true, false}, {"Kest KB-530", 3, true, false, "feeder"}, {"Kest LX-440C", 4, false, false},
    };
    constexpr int kDpi = 300;   // offered by every model
    constexpr int kCell = kDpi / 4;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pszModel) + (c.bUsb ? " usb" : " network"));
        Job job;
        job.pszModel = c.pszModel;
        job.nFamily = c.nFamily;
        job.bUsb = c.bUsb;
        job.play.bJpeg = c.bJpegPlay;
        job.play.nSheets = 1;
        job.args = Args(c.pszSource, "colour", kDpi, "A5");
        ASSERT_EQ(Scan(job), 0) << m_strErr.toStdString();
        const QImage page = Page(1);
        ASSERT_FALSE(page.isNull());
        const int w = page.width(), h = page.height();
        const struct {
            const char *pszCorner;
            QPoint at;
            int nChannel;   // 0 red, 1 green, 2 blue
        } corners[] = {
            {"top left", {kCell / 2, kCell / 2}, 0},
            {"top right", {w - kCell / 2 - 2, kCell / 2}, 1},
            {"bottom left", {kCell / 2, h - kCell / 2 - 2}, 2},
        };
        for (const auto &corner : corners) {
            const QRgb p = page.pixel(corner.at);
            const int channels[3] = {qRed(p), qGreen(p), qBlue(p)};
            for (int i = 0; i < 3; ++i) {
                if (i == corner.nChannel)
                    EXPECT_GT(channels[i], 160) << corner.pszCorner << " channel " << i;
                else
                    EXPECT_LT(channels[i], 80) << corner.pszCorner << " channel " << i;
            }
        }
    }
}

TEST_F(KestScanTest, DevicesDoingWhatTheirProtocolAllowsAreServed)
{
    // Per family, what real devices do beyond what this host asks, each
    // played by the simulator: the job's exit, its pages (the chart), and a
    // page that ended early is kept with white below what arrived.
    const auto play = [](const std::function<void(SimPlay &)> &change) {
        SimPlay p;
        p.nSheets = 3;
        change(p);
        return p;
    };
    const QStringList httpPort{QStringLiteral("--page-port=0")};
    struct Case {
        const char *pszName;
        const char *pszModel;
        int nFamily;
        bool bUsb;
        SimPlay play;
        QStringList args;
        int nExit;
        int nPages;
        int nShortPage;   // page that ends halfway (0: none)
        int nTolerance;
    } const cases[] = {
        // jotta: control events that carry 0 as their value.
        {"jotta zero values", "Kest JT-1140", 11, false, play([](SimPlay &p) { p.bZeroEventValues = true; }),
         Args("feeder", "grey", 75, "A5"), 0, 3, 0, 24},
        {"jotta zero values over USB", "Kest JT-1140", 11, true, play([](SimPlay &p) { p.bZeroEventValues = true; }),
         Args("feeder", "grey", 75, "A5"), 0, 3, 0, 24},
        // Compact L over USB: a few rows of over-scan after every page.
        {"compact L surplus rows", "Kest LX-420", 2, true, play([](SimPlay &p) { p.nSurplusRows = 6; }),
         Args("feeder", "grey", 75, "A5"), 0, 3, 0, 0},
        // PXM streams: a page shorter than its header.
        {"L RGB short page", "Kest LX-440C", 4, true, play([](SimPlay &p) { p.nShortPage = 2; }),
         Args("feeder", "grey", 75, "A4"), 0, 3, 2, 0},
        {"HTTP L short page", "Kest LX-450C", 5, false, play([](SimPlay &p) { p.nShortPage = 2; }),
         Args("feeder", "grey", 150, "A5") + httpPort, 0, 3, 2, 0},
        // HTTP L: status flags nested in an object; a stream that closes at once.
        {"HTTP L nested busy", "Kest LX-450C", 5, false,
         play([](SimPlay &p) { p.bNestedStatus = true; p.fault = SimFault::Busy; }),
         Args("flatbed", "grey", 150, "A5") + httpPort, 6, 0, 0, 0},
        {"HTTP L nested no paper", "Kest LX-450C", 5, false,
         play([](SimPlay &p) { p.bNestedStatus = true; p.fault = SimFault::NoPaper; }),
         Args("feeder", "grey", 150, "A5") + httpPort, 7, 0, 0, 0},
        {"HTTP L nested jam", "Kest LX-450C", 5, false,
         play([](SimPlay &p) { p.bNestedStatus = true; p.fault = SimFault::Jam; }),
         Args("feeder", "grey", 150, "A5") + httpPort, 8, 0, 0, 0},
        {"HTTP L nested, ready", "Kest LX-450C", 5, false, play([](SimPlay &p) { p.bNestedStatus = true; }),
         Args("feeder", "grey", 150, "A5") + httpPort, 0, 3, 0, 0},
        {"HTTP L stream closed at once", "Kest LX-450C", 5, false, play([](SimPlay &p) { p.bEmptyPush = true; }),
         Args("feeder", "grey", 150, "A5") + httpPort, 0, 3, 0, 0},
        // SOAP: the feeder jams after the first image; a create-job reply that is no XML.
        {"SOAP jam after the first image", "Kest LX-440C", 4, false,
         play([](SimPlay &p) { p.fault = SimFault::Jam; p.nFaultPage = 2; }), Args("feeder", "grey", 150, "A5"), 0, 1, 0, 24},
        {"SOAP broken create-job reply", "Kest LX-440C", 4, false, play([](SimPlay &p) { p.bMalformedJob = true; }),
         Args("flatbed", "grey", 150, "A5"), 6, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszName);
        Job job;
        job.pszModel = c.pszModel;
        job.nFamily = c.nFamily;
        job.bUsb = c.bUsb;
        job.play = c.play;
        job.args = c.args;
        const int nExit = Scan(job);
        EXPECT_EQ(nExit, c.nExit) << m_strErr.toStdString();
        if (c.nExit != 0) {
            EXPECT_TRUE(m_strErr.contains(QStringLiteral("kest-scan: status %1: ").arg(c.nExit))) << m_strErr.toStdString();
        }
        ASSERT_EQ(Pages().size(), c.nPages) << Pages().join(QLatin1Char(' ')).toStdString();
        const int nDpi = c.args.at(c.args.indexOf(QStringLiteral("--resolution")) + 1).toInt();
        for (int i = 1; i <= c.nPages; ++i) {
            if (i != c.nShortPage) {
                ExpectChart(i, i - 1, nDpi, "grey", c.nTolerance);
                continue;
            }
            // The rows that came are the chart; below them the page is white.
            const QImage page = Page(i);
            const int nArrived = 14032 * nDpi / 1200 / 2;
            ExpectChart(i, i - 1, nDpi, "grey", c.nTolerance, QString(), nArrived);
            for (int y = nArrived + 2; y < page.height(); y += 7)
                ASSERT_EQ(qGray(page.pixel(page.width() / 2, y)), 255) << y;
        }
    }
}

TEST_F(KestScanTest, SoapStopWhileTheStateIsAskedLeavesNoJobOnTheDevice)
{
    // The device is busy for its first two state answers; the user stops
    // after the first. No job may be created once the job has ended.
    auto pState = std::make_shared<SimSoapState>();
    ScannerSimOptions options = ScannerSimOptions::ForTests();
    options.nFamily = 4;
    options.strModel = "Kest LX-440C";
    options.play.nBusyPolls = 2;
    ScannerSim sim(options);
    sim.SetFamily([pState] { return std::make_unique<SimFamilySoap>(pState); });
    std::string strError;
    ASSERT_TRUE(sim.Start(strError)) << strError;
    Job job;
    job.pszModel = options.strModel.c_str();
    job.nFamily = 4;
    job.args = Args("flatbed", "grey", 150, "A5");
    QProcess scan;
    StartScan(scan, job, sim);
    QElapsedTimer waited;
    waited.start();
    const auto stateRequests = [&pState] {
        std::lock_guard<std::mutex> lock(pState->mutex);
        return pState->nStateRequests;
    };
    while (stateRequests() < 1 && scan.state() != QProcess::NotRunning && waited.elapsed() < 60000)
        scan.waitForFinished(50);
    ASSERT_GE(stateRequests(), 1);
    ::kill(static_cast<pid_t>(scan.processId()), SIGINT);
    ASSERT_TRUE(scan.waitForFinished(60000));
    EXPECT_EQ(scan.exitCode(), 17) << scan.readAllStandardError().toStdString();
    sim.Stop();   // every request the host sent has been answered
    EXPECT_TRUE(pState->jobs.empty());
    EXPECT_TRUE(Pages().isEmpty());
}
