// Debian's sane-airscan, a client we did not write, driving kest-escl
// through scanimage: configured with the scanner's URL and discovery off,
// it scans pages that are the simulator's chart in colour and grey (the
// airscan of Debian 12 offers no black-and-white mode; our own client checks
// it) from an M, a USB and a SOAP network scanner, ends a feeder batch cleanly after the
// last sheet, scans both sides, stops the device job when scanimage is
// interrupted in the middle of a page, and reports the device's busy,
// empty-feeder and jam faults as errors rather than pages. Skipped where
// scanimage or the airscan backend is not installed.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>

#include <gtest/gtest.h>

#include "escl_test_env.h"

namespace {
class AirscanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_strScanimage = QStandardPaths::findExecutable(QStringLiteral("scanimage"));
        if (m_strScanimage.isEmpty())
            GTEST_SKIP() << "scanimage is not installed";
        bool bBackend = false;
        for (const QString &strDir : QDir(QStringLiteral("/usr/lib")).entryList({QStringLiteral("*-linux-gnu*")}, QDir::Dirs))
            bBackend = bBackend || QFile::exists(QStringLiteral("/usr/lib/%1/sane/libsane-airscan.so.1").arg(strDir));
        if (!bBackend)
            GTEST_SKIP() << "sane-airscan is not installed";
    }

    // scanimage's environment: a SANE configuration naming only airscan,
    // whose one device is the served scanner.
    QProcessEnvironment Environment(const EsclTestEnv &env) const
    {
        QDir(env.Dir()).mkpath(QStringLiteral("sane"));
        QDir(env.Dir()).mkpath(QStringLiteral("out"));
        QFile dll(env.Dir() + QStringLiteral("/sane/dll.conf"));
        if (dll.open(QIODevice::WriteOnly))
            dll.write("airscan\n");
        QFile conf(env.Dir() + QStringLiteral("/sane/airscan.conf"));
        if (conf.open(QIODevice::WriteOnly))
            conf.write(QStringLiteral("[devices]\n\"Served\" = %1, eSCL\n[options]\ndiscovery = disable\n").arg(env.Url()).toUtf8());
        QProcessEnvironment pe = QProcessEnvironment::systemEnvironment();
        pe.insert(QStringLiteral("SANE_CONFIG_DIR"), env.Dir() + QStringLiteral("/sane"));
        // scanimage and airscan are not ours: no sanitizer runtime for them.
        pe.remove(QStringLiteral("LD_PRELOAD"));
        return pe;
    }

    void Start(QProcess &scan, const EsclTestEnv &env, const QStringList &args) const
    {
        scan.setProcessEnvironment(Environment(env));
        scan.setWorkingDirectory(env.Dir() + QStringLiteral("/out"));
        scan.start(m_strScanimage, QStringList{QStringLiteral("-d"), QStringLiteral("airscan:e0:Served")} + args);
    }

    int Run(const EsclTestEnv &env, const QStringList &args)
    {
        QProcess scan;
        Start(scan, env, args);
        EXPECT_TRUE(scan.waitForFinished(300000));
        m_err = QString::fromUtf8(scan.readAllStandardError());
        return scan.exitStatus() == QProcess::NormalExit ? scan.exitCode() : -1;
    }

    static QStringList OutFiles(const EsclTestEnv &env)
    {
        return QDir(env.Dir() + QStringLiteral("/out")).entryList(QDir::Files, QDir::Name);
    }

    QString m_strScanimage;
    QString m_err;
};
} // namespace

TEST_F(AirscanTest, PagesAreTheChartForEachKindOfScanner)
{
    struct Case {
        const char *pszModel;
        int nFamily;
        bool bUsb;
        const char *pszSource;
        const char *pszMode;
        int nDpi;
        int nTolerance;   // the device's own JPEG coding
    } const cases[] = {
        {"Kest MF-312", 1, false, "Flatbed", "Color", 150, 0},
        {"Kest MF-312", 1, false, "Flatbed", "Gray", 75, 0},
        {"Kest KB-530", 3, true, "ADF", "Gray", 150, 24},
        {"Kest LX-440C", 4, false, "Flatbed", "Color", 150, 24},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pszModel) + " " + c.pszMode);
        EsclTestEnv env(c.pszModel, c.nFamily, Sheets(1), c.bUsb);
        ASSERT_TRUE(env.Started());
        ASSERT_EQ(Run(env, {QStringLiteral("--source=%1").arg(QLatin1String(c.pszSource)),
                            QStringLiteral("--mode=%1").arg(QLatin1String(c.pszMode)),
                            QStringLiteral("--resolution=%1").arg(c.nDpi), QStringLiteral("--format=png"),
                            QStringLiteral("--output-file=page.png")}),
                  0)
            << m_err.toStdString() << env.ServerErrors().toStdString();
        const QImage image(env.Dir() + QStringLiteral("/out/page.png"));
        EXPECT_EQ(ChartMismatch(image, 0, c.nDpi, QLatin1String(c.pszMode), c.nTolerance), "");
        EXPECT_TRUE(env.WaitIdle());
        EXPECT_EQ(env.Leftovers(), QStringList());
    }
}

TEST_F(AirscanTest, FeederBatchesEndAfterTheLastSheetAndFaultsAreErrors)
{
    struct Case {
        const char *pszSource;
        SimPlay play;
        int nFiles;
        bool bOk;
        const char *pszError;   // scanimage's words for the fault
    } const cases[] = {
        {"ADF", Sheets(3), 3, true, nullptr},
        {"ADF Duplex", Sheets(2), 4, true, nullptr},
        {"ADF", Sheets(0, SimFault::NoPaper), 0, false, "out of documents"},
        {"ADF", Sheets(3, SimFault::Jam, 2), 1, false, "jammed"},
        {"Flatbed", Sheets(1, SimFault::Busy), 0, false, "busy"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pszSource) + " fault " + std::to_string(int(c.play.fault)));
        EsclTestEnv env("Kest MF-318", 1, c.play);
        ASSERT_TRUE(env.Started());
        const int nExit = Run(env, {QStringLiteral("--source=%1").arg(QLatin1String(c.pszSource)), QStringLiteral("--mode=Gray"),
                                    QStringLiteral("--resolution=75"), QStringLiteral("--format=png"),
                                    QStringLiteral("--batch=sheet-%d.png")});
        EXPECT_EQ(nExit == 0, c.bOk) << m_err.toStdString();
        if (c.pszError) {
            EXPECT_TRUE(m_err.contains(QLatin1String(c.pszError), Qt::CaseInsensitive)) << m_err.toStdString();
        }
        const QStringList files = OutFiles(env);
        ASSERT_EQ(files.size(), c.nFiles) << files.join(QLatin1Char(' ')).toStdString() << m_err.toStdString();
        for (int i = 0; i < c.nFiles; ++i) {
            const QImage image(env.Dir() + QStringLiteral("/out/sheet-%1.png").arg(i + 1));
            EXPECT_EQ(ChartMismatch(image, i, 75, QStringLiteral("Gray")), "") << "sheet " << i + 1;
        }
        EXPECT_TRUE(env.WaitIdle());
        EXPECT_EQ(env.Leftovers(), QStringList());
    }
}

TEST_F(AirscanTest, InterruptingScanimageInAPageStopsTheDeviceJob)
{
    // A large colour page takes the device and the converter a while:
    // scanimage is surely inside the page when it is interrupted.
    EsclTestEnv env("Kest MF-318", 1, Sheets(1));
    ASSERT_TRUE(env.Started());
    QProcess scan;
    Start(scan, env, {QStringLiteral("--mode=Color"), QStringLiteral("--resolution=600"), QStringLiteral("-x"),
                      QStringLiteral("148"), QStringLiteral("-y"), QStringLiteral("210"), QStringLiteral("--format=png"),
                      QStringLiteral("--output-file=page.png")});
    ASSERT_TRUE(scan.waitForStarted());
    // Interrupted once the job runs.
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 120000 &&
           !env.Http("GET", QStringLiteral("ScannerStatus")).body.contains("<pwg:State>Processing</pwg:State>"))
        scan.waitForFinished(100);
    ::kill(static_cast<pid_t>(scan.processId()), SIGINT);
    EXPECT_TRUE(scan.waitForFinished(120000));
    const QByteArray status = env.Http("GET", QStringLiteral("ScannerStatus")).body;
    EXPECT_TRUE(env.WaitIdle());
    EXPECT_TRUE(env.Http("GET", QStringLiteral("ScannerStatus")).body.contains("<pwg:JobState>Canceled</pwg:JobState>"))
        << status.toStdString();
    EXPECT_EQ(env.Leftovers(), QStringList());
}
