// kest-scan --wait-button against the simulated USB scanner: the device's
// button press becomes a job scanned with the preset it names and saved in the
// file type it asks for; a press during a job waits for it; a command the
// tables refuse is dropped; a stop ends the wait with status 0.
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

#include <gtest/gtest.h>

#include "scanner_sim.h"
#include "scandesk_test_env.h"

namespace {

struct ButtonCase {
    const char *what;
    std::vector<uint8_t> cmd;
    QStringList files;           // what the job's folder holds; empty: no job
};

class KestScanButtonTest : public ::testing::Test {
protected:
    // Starts the wait against a simulator whose button is pressed at once,
    // lets it run until nJobs jobs are saved or for nRunMs, and stops it; the
    // job folders it made.
    QStringList Serve(const std::vector<uint8_t> &cmd, int nRunMs, int nJobs = 1,
                      const std::vector<ScannerSimOptions::PushPress> &more = {})
    {
        ScannerSimOptions options = ScannerSimOptions::ForTests();
        options.bUsb = true;
        options.play.nSheets = 2;
        options.pushes = {{0, cmd}};
        options.pushes.insert(options.pushes.end(), more.begin(), more.end());
        ScannerSim sim(options);
        std::string strError;
        EXPECT_TRUE(sim.Start(strError)) << strError;
        QProcess wait;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KEST_SCAN_USB_SOCKET"), QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort()));
        wait.setProcessEnvironment(env);
        wait.start(QStringLiteral(KEST_SCAN_BIN),
                   {QStringLiteral("--wait-button"), QStringLiteral("--output"), m_out.path()});
        EXPECT_TRUE(wait.waitForStarted());
        // The monitor polls every 3 seconds; a job is done once its folder
        // is named on standard output.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < nRunMs && wait.state() == QProcess::Running) {
            wait.waitForReadyRead(200);
            m_strOut += QString::fromUtf8(wait.readAllStandardOutput());
            if (m_strOut.count(QLatin1Char('\n')) >= nJobs)
                break;
        }
        ::kill(static_cast<pid_t>(wait.processId()), SIGTERM);
        EXPECT_TRUE(wait.waitForFinished(60000));
        m_strOut += QString::fromUtf8(wait.readAllStandardOutput());
        m_strErr = QString::fromUtf8(wait.readAllStandardError());
        EXPECT_EQ(wait.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(wait.exitCode(), 0) << qPrintable(m_strErr);
        return QDir(m_out.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_out;
    QString m_strOut, m_strErr;
};

TEST_F(KestScanButtonTest, EachPushedJobIsSavedAsTheDeviceAsks)
{
    const ButtonCase cases[] = {
        {"feeder to one merged PDF", {0x56, 2, 2, 0, 2, 1, 1, 0}, {QStringLiteral("scan.pdf")}},
        {"feeder to JPEG pages", {0x56, 1, 1, 0, 1, 1, 0, 0}, {QStringLiteral("page-001.jpeg"), QStringLiteral("page-002.jpeg")}},
        {"feeder to one multi-page TIFF", {0x56, 0, 0, 0, 0, 1, 0, 0}, {QStringLiteral("scan.tiff")}},
    };
    for (const ButtonCase &c : cases) {
        SCOPED_TRACE(c.what);
        m_strOut.clear();
        QDir(m_out.path()).removeRecursively();
        QDir().mkpath(m_out.path());
        const QStringList jobs = Serve(c.cmd, 60000);
        ASSERT_EQ(jobs.size(), 1) << qPrintable(m_strErr);
        const QString strJob = QDir(m_out.path()).filePath(jobs.first());
        EXPECT_EQ(m_strOut.trimmed(), strJob);
        EXPECT_EQ(QDir(strJob).entryList(QDir::Files, QDir::Name), c.files) << qPrintable(m_strErr);
        const QString strFirst = QDir(strJob).filePath(c.files.first());
        if (c.files.first().endsWith(QLatin1String(".pdf"))) {
            QByteArray pages;
            ASSERT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), strFirst}, &pages), 0);
            EXPECT_EQ(pages.trimmed(), QByteArray("2"));
        } else if (c.files.first().endsWith(QLatin1String(".tiff"))) {
            QByteArray info;
            ASSERT_EQ(RunTool(QStringLiteral("tiffinfo"), {strFirst}, &info), 0);
            EXPECT_EQ(info.count("Image Width"), 2);
        }
    }
}

TEST_F(KestScanButtonTest, PressDuringAJobWaitsForIt)
{
    // The second press comes while the first job scans its two sheets.
    const std::vector<uint8_t> pdf = {0x56, 2, 2, 0, 2, 1, 1, 0};
    const QStringList jobs = Serve(pdf, 90000, 2, {{300, {0x56, 1, 1, 0, 5, 1, 0, 0}}});
    ASSERT_EQ(jobs.size(), 2) << qPrintable(m_strErr);
    EXPECT_EQ(QDir(QDir(m_out.path()).filePath(jobs[0])).entryList(QDir::Files), QStringList{QStringLiteral("scan.pdf")});
    EXPECT_EQ(QDir(QDir(m_out.path()).filePath(jobs[1])).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("page-001.png"), QStringLiteral("page-002.png")}));
}

TEST_F(KestScanButtonTest, RefusedOrShortCommandsStartNoJob)
{
    const ButtonCase cases[] = {
        {"resolution code 5", {0x56, 5, 2, 0, 2, 1, 1, 0}, {}},
        {"paper code 6 (card)", {0x56, 2, 2, 6, 2, 1, 1, 0}, {}},
        {"four bytes", {0x56, 2, 2, 0}, {}},
        {"no marker", {0x55, 2, 2, 0, 2, 1, 1, 0}, {}},
    };
    for (const ButtonCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Two polling passes: the command is read by the first.
        EXPECT_EQ(Serve(c.cmd, 7000), QStringList{}) << qPrintable(m_strErr);
        EXPECT_TRUE(m_strOut.isEmpty());
    }
}

} // namespace
