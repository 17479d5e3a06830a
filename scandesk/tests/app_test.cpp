// The scandesk program as processes: one resident instance per user, the
// signals that reach it, and the data folder rule. Each test has its own HOME.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {
constexpr int kStartTimeoutMs = 60000;

class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(QDir().mkdir(DataFolder()));
        ::chmod(QFile::encodeName(DataFolder()).constData(), 0700);
        QFile flag(DataFolder() + QStringLiteral("/scandesk.conf"));
        ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
        flag.write("OpenDebug=true\n");
    }

    QString DataFolder() const { return m_home.path() + QStringLiteral("/.com.velora.scandesk"); }

    void Start(QProcess &process, const QStringList &args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("KEST_SCANDESK_LOCK"), m_home.path() + QStringLiteral("/scan.lock"));
        env.insert(QStringLiteral("KEST_SCANDESK_SHARED_DATA"), m_home.path() + QStringLiteral("/no-shared-folder"));
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(SCANDESK_BIN), args);
        ASSERT_TRUE(process.waitForStarted());
    }

    QString Log() const
    {
        QFile log(DataFolder() + QStringLiteral("/scandeskLog.txt"));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    bool WaitForLog(const QString &strText, int nTimeoutMs = kStartTimeoutMs) const
    {
        QElapsedTimer timer;
        timer.start();
        while (!Log().contains(strText)) {
            if (timer.elapsed() > nTimeoutMs)
                return false;
            QThread::msleep(50);
        }
        return true;
    }

    static void ExpectCleanExit(QProcess &process, int nCode)
    {
        ASSERT_TRUE(process.waitForFinished(kStartTimeoutMs));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), nCode);
    }

    QTemporaryDir m_home;
};
} // namespace

TEST_F(AppTest, SecondStartShowsTheFirstAndExits)
{
    QProcess first;
    Start(first, {QStringLiteral("0")});
    ASSERT_TRUE(WaitForLog(QStringLiteral("main window ready")));
    EXPECT_TRUE(Log().contains(QStringLiteral("scandesk.conf exist.")));

    QProcess second;
    Start(second, {});
    second.setProcessChannelMode(QProcess::SeparateChannels);
    ExpectCleanExit(second, 0);
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
    ASSERT_TRUE(WaitForLog(QStringLiteral("ShowMainWindow sig = %1").arg(SIGRTMIN + 1)));
    EXPECT_EQ(first.state(), QProcess::Running);

    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ExpectCleanExit(first, 0);
    EXPECT_TRUE(Log().contains(QStringLiteral("term sig = 15")));
}

TEST_F(AppTest, ShownWindowStartsAndEndsCleanly)
{
    QProcess app;
    Start(app, {});
    ASSERT_TRUE(WaitForLog(QStringLiteral("main window ready")));
    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    ExpectCleanExit(app, 0);
}

TEST_F(AppTest, PowerSignalResetsTheSettings)
{
    QFile config(DataFolder() + QStringLiteral("/Config.dat"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("presets");
    config.close();
    QProcess app;
    Start(app, {QStringLiteral("0")});
    ASSERT_TRUE(WaitForLog(QStringLiteral("main window ready")));
    ::kill(static_cast<pid_t>(app.processId()), SIGPWR);
    ExpectCleanExit(app, 0);
    EXPECT_EQ(QFileInfo(config.fileName()).size(), 0);
}

TEST_F(AppTest, RefusesToStartWithoutAPrivateDataFolder)
{
    ::chmod(QFile::encodeName(DataFolder()).constData(), 0777);
    QProcess app;
    Start(app, {});
    ExpectCleanExit(app, 1);
    EXPECT_FALSE(QFile::exists(m_home.path() + QStringLiteral("/scandesk.conf")));
    EXPECT_FALSE(QFile::exists(m_home.path() + QStringLiteral("/scandeskLog.txt")));
}
