// The scandesk program as processes: one resident instance per user, the
// signals that reach it, and the data folder rule. Each test has its own HOME
// and runtime folder.
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "configfile.h"
#include "presets.h"
#include "scanner_sim.h"
#include "uitext.h"

namespace {
// Upper bound in milliseconds for a start to log readiness and for a process to finish; WaitForLog
// and ExpectCleanExit both use it.
constexpr int kStartTimeoutMs = 60000;

// Fixture for the process tests. Each test gets a fresh temporary home, removed with the
// QTemporaryDir, that holds a data folder with logging on. Processes are started through Start or
// StartIn with an environment that keeps them apart from everything else.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        // The log is the only thing the tests watch, so the data folder must exist with logging on
        // before any process starts.
        MakeLoggingDataFolder(DataFolder());
    }

    // A private data folder whose flag file turns the log on.
    static void MakeLoggingDataFolder(const QString &strFolder)
    {
        // Mode 0700 follows because the program exits with code 1 when its data folder is open to
        // others, as RefusesToStartWithoutAPrivateDataFolder checks.
        ASSERT_TRUE(QDir().mkpath(strFolder));
        ::chmod(QFile::encodeName(strFolder).constData(), 0700);
        QFile flag(strFolder + QStringLiteral("/scandesk.conf"));
        ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
        flag.write("OpenDebug=true\n");
    }

    // The data folder the program is expected to use under HOME; the tests create it themselves
    // before starting.
    QString DataFolder() const { return m_home.path() + QStringLiteral("/.com.velora.scandesk"); }

    void Start(QProcess &process, const QStringList &args)
    {
        StartIn(process, m_home.path(), QStringLiteral(SCANDESK_BIN), args);
    }

    // Starts strProgram with HOME and the runtime folder at strHome. The scan lock and the shared
    // data variable always point into this test's own home, so no two tests and no user session
    // share them.
    void StartIn(QProcess &process, const QString &strHome, const QString &strProgram, const QStringList &args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), strHome);
        // Instances meet in their runtime folder: this one never meets a
        // scandesk the user has open.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), strHome);
        // GetScanLockPath reads this variable once per process; pointing it here keeps this test's
        // scan lock apart.
        env.insert(QStringLiteral("KEST_SCANDESK_LOCK"), m_home.path() + QStringLiteral("/scan.lock"));
        env.insert(QStringLiteral("KEST_SCANDESK_SHARED_DATA"), m_home.path() + QStringLiteral("/no-shared-folder"));
        // Without a display, Qt's offscreen platform is used, unless the caller's environment
        // already names a platform.
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // m_env is applied last, so a test can add a variable or override any of the values above.
        for (const QString &strKey : m_env.keys())
            env.insert(strKey, m_env.value(strKey));
        process.setProcessEnvironment(env);
        // The child's error output is forwarded to the test's own, so program messages show in the
        // test run, while standard output stays readable.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(strProgram, args);
        // Only the start is checked here; readiness is awaited through the log.
        ASSERT_TRUE(process.waitForStarted());
    }

    QString Log() const { return LogIn(DataFolder()); }

    static QString LogIn(const QString &strFolder)
    {
        QFile log(strFolder + QStringLiteral("/scandeskLog.txt"));
        // A missing log reads as empty, so a wait just continues until the log appears.
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    bool WaitForLog(const QString &strText, int nTimeoutMs = kStartTimeoutMs) const
    {
        return WaitForLogIn(DataFolder(), strText, nTimeoutMs);
    }

    static bool WaitForLogIn(const QString &strFolder, const QString &strText, int nTimeoutMs = kStartTimeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        // Polls the whole log every 50 ms; the check is a substring match, so any earlier
        // occurrence also satisfies it.
        while (!LogIn(strFolder).contains(strText)) {
            if (timer.elapsed() > nTimeoutMs)
                return false;
            QThread::msleep(50);
        }
        return true;
    }

    static void ExpectCleanExit(QProcess &process, int nCode)
    {
        // A fatal assertion on time-out, so the status checks below never read a process that is
        // still running.
        ASSERT_TRUE(process.waitForFinished(kStartTimeoutMs));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), nCode);
    }

    QTemporaryDir m_home;
    QProcessEnvironment m_env;   // added to the environment of the processes started
};
} // namespace

// The first start, with argument 0, becomes the resident instance. The second, started without
// arguments, must find it, make it log the show signal, and leave with code 0 and nothing on
// standard output.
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
    // In glibc SIGRTMIN is a run-time value, so the expected text is built at run time.
    ASSERT_TRUE(WaitForLog(QStringLiteral("ShowMainWindow sig = %1").arg(SIGRTMIN + 1)));
    EXPECT_EQ(first.state(), QProcess::Running);

    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ExpectCleanExit(first, 0);
    // 15 is SIGTERM's number on Linux.
    EXPECT_TRUE(Log().contains(QStringLiteral("term sig = 15")));
}

TEST_F(AppTest, HelpIsAnsweredWithoutStarting)
{
    QProcess app;
    Start(app, {QStringLiteral("--help")});
    ExpectCleanExit(app, 0);
    // Only the start of standard output is checked, so later usage lines may change freely.
    EXPECT_TRUE(app.readAllStandardOutput().startsWith("usage: scandesk"));
    EXPECT_FALSE(Log().contains(QStringLiteral("argc =")));   // no start-up began
}

// Without arguments the window is shown; SIGTERM must still end the process with code 0.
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
    // Config.dat gets content before the start, so that a size of zero after SIGPWR shows the file
    // was cleared.
    QFile config(DataFolder() + QStringLiteral("/Config.dat"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("presets");
    config.close();
    QProcess app;
    Start(app, {QStringLiteral("0")});
    ASSERT_TRUE(WaitForLog(QStringLiteral("main window ready")));
    ::kill(static_cast<pid_t>(app.processId()), SIGPWR);
    ExpectCleanExit(app, 0);
    // The size is checked, not the file's absence: the file is expected to remain, but empty.
    EXPECT_EQ(QFileInfo(config.fileName()).size(), 0);
}

TEST_F(AppTest, RefusesToStartWithoutAPrivateDataFolder)
{
    ::chmod(QFile::encodeName(DataFolder()).constData(), 0777);
    QProcess app;
    Start(app, {});
    // Exit code 1, and no flag or log file written into HOME itself.
    ExpectCleanExit(app, 1);
    EXPECT_FALSE(QFile::exists(m_home.path() + QStringLiteral("/scandesk.conf")));
    EXPECT_FALSE(QFile::exists(m_home.path() + QStringLiteral("/scandeskLog.txt")));
}

// A program started with mode 2, a URL, a folder and an id uses a second data folder. It must run
// while the resident instance keeps running, without signalling it.
TEST_F(AppTest, EmbeddedModeRunsBesideTheResidentInstance)
{
    QProcess resident;
    Start(resident, {QStringLiteral("0")});
    ASSERT_TRUE(WaitForLog(QStringLiteral("main window ready")));

    // Embedded mode keeps a data folder and an instance name of its own.
    const QString strEmbedded = m_home.path() + QStringLiteral("/.com.velora.scandesk2");
    MakeLoggingDataFolder(strEmbedded);
    QProcess embedded;
    Start(embedded, {QStringLiteral("2"), QStringLiteral("http://127.0.0.1:1/page"), m_home.path(),
                     QStringLiteral("app-id")});
    ASSERT_TRUE(WaitForLogIn(strEmbedded, QStringLiteral("main window ready")));
    // The resident's log must hold no show line, meaning the embedded start did not treat it as
    // its instance.
    EXPECT_FALSE(Log().contains(QStringLiteral("ShowMainWindow")));

    // The embedded process is ended first; each process must still exit with code 0.
    for (QProcess *process : {&embedded, &resident}) {
        ::kill(static_cast<pid_t>(process->processId()), SIGTERM);
        ExpectCleanExit(*process, 0);
    }
}

// The same user's scandesk started in another session environment (its own
// runtime folder), as a user's open window is to a test: neither finds the
// other.
TEST_F(AppTest, AnInstanceOfAnotherRuntimeFolderDoesNotCount)
{
    const QString strUserHome = m_home.path() + QStringLiteral("/user");
    const QString strUserData = strUserHome + QStringLiteral("/.com.velora.scandesk");
    MakeLoggingDataFolder(strUserData);
    ::chmod(QFile::encodeName(strUserHome).constData(), 0700);
    QProcess users;
    // StartIn sets HOME and XDG_RUNTIME_DIR to strUserHome, so this process uses a different
    // runtime folder from the next one, while the lock and the shared data still point into
    // m_home.
    StartIn(users, strUserHome, QStringLiteral(SCANDESK_BIN), {QStringLiteral("0")});
    ASSERT_TRUE(WaitForLogIn(strUserData, QStringLiteral("main window ready")));

    QProcess mine;
    Start(mine, {QStringLiteral("0")});
    ASSERT_TRUE(WaitForLog(QStringLiteral("main window ready")));
    EXPECT_EQ(mine.state(), QProcess::Running);
    // Neither start signalled the other: the first process's log has no show line.
    EXPECT_FALSE(LogIn(strUserData).contains(QStringLiteral("ShowMainWindow")));

    for (QProcess *process : {&mine, &users}) {
        ::kill(static_cast<pid_t>(process->processId()), SIGTERM);
        ExpectCleanExit(*process, 0);
    }
}

// Whether a user other than the owner may run the program at this path.
static bool OthersCanRun(const QString &strPath)
{
    // Walks from the path up through each parent until "/" or an empty path, and every step needs
    // the others-execute bit. Example: for /a/b/prog it checks prog, /a/b and /a. A failed stat
    // counts as not runnable.
    for (QString p = strPath; !p.isEmpty() && p != QLatin1String("/"); p = QFileInfo(p).path()) {
        struct stat st;
        if (::stat(QFile::encodeName(p).constData(), &st) != 0 || !(st.st_mode & S_IXOTH))
            return false;
    }
    return true;
}

TEST_F(AppTest, AnotherUsersInstanceDoesNotCount)
{
    const QString strSetpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    // Changing to another uid needs root and setpriv. The build and the parent of m_home must also
    // be reachable by that user, or the test is skipped.
    if (::getuid() != 0 || strSetpriv.isEmpty() || !OthersCanRun(QStringLiteral(SCANDESK_BIN)) ||
        !OthersCanRun(QFileInfo(m_home.path()).path()))
        GTEST_SKIP() << "needs root, setpriv and a build another user can run";
    QProcess mine;
    Start(mine, {QStringLiteral("0")});
    ASSERT_TRUE(WaitForLog(QStringLiteral("main window ready")));

    // The other user's home, with logging on in its data folder.
    const QString strOtherHome = m_home.path() + QStringLiteral("/other");
    const QString strOtherData = strOtherHome + QStringLiteral("/.com.velora.scandesk");
    ASSERT_TRUE(QDir().mkpath(strOtherData));
    QFile flag(strOtherData + QStringLiteral("/scandesk.conf"));
    ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
    flag.write("OpenDebug=true\n");
    flag.close();
    ::chmod(QFile::encodeName(m_home.path()).constData(), 0711);
    // The home, the data folder and the flag file go to uid and gid 65534, so the other user's
    // process can write its log there. m_home at 0711 lets that user pass through it without
    // listing it.
    for (const QString &strPath : {strOtherHome, strOtherData, flag.fileName()})
        ASSERT_EQ(::chown(QFile::encodeName(strPath).constData(), 65534, 65534), 0);
    ::chmod(QFile::encodeName(strOtherData).constData(), 0700);

    QProcess theirs;
    // setpriv runs the program under the other user's real and effective ids with no supplementary
    // groups. Its runtime folder is strOtherHome, while the lock still lies in m_home.
    StartIn(theirs, strOtherHome, strSetpriv,
            {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
             QStringLiteral(SCANDESK_BIN), QStringLiteral("0")});
    ASSERT_TRUE(WaitForLogIn(strOtherData, QStringLiteral("main window ready")));
    EXPECT_EQ(theirs.state(), QProcess::Running);
    // My instance's log must hold no show line from the other user's start.
    EXPECT_FALSE(Log().contains(QStringLiteral("ShowMainWindow")));

    for (QProcess *process : {&theirs, &mine}) {
        ::kill(static_cast<pid_t>(process->processId()), SIGTERM);
        ExpectCleanExit(*process, 0);
    }
}

// Runs a real scan against the simulator, with SCAN_CLICKER preloaded. It waits for the first page
// file, sends SIGTERM mid-job, and checks that the exit is timely and that every kept page is a
// whole bitmap.
TEST_F(AppTest, TermStopsARunningScanAndKeepsItsPages)
{
    // A feeder of many sheets on a loopback address of its own, at the scan
    // port the window uses.
    ScannerSimOptions options;
    options.strAddress = "127.0.0.77";
    options.nTcpPort = 9200;
    options.nSlpPort = -1;
    options.nMdnsPort = -1;
    // Forty sheets make the job long enough for SIGTERM to arrive while it runs; the later check
    // on fewer than forty pages relies on this.
    options.play.nSheets = 40;
    ScannerSim sim(options);
    std::string strError;
    // The test is skipped, not failed, when this address and port cannot be served here.
    if (!sim.Start(strError))
        GTEST_SKIP() << "the simulator cannot serve 127.0.0.77:9200: " << strError;
    // The window starts with that scanner and a feeder preset.
    TConfigData config;
    config.strScanner = QStringLiteral("Kest MF-312");
    config.strScannerAddr = QString::fromStdString(options.strAddress);
    config.presets = DefaultPresets();
    config.strPreSet = GetString(8);
    config.date = QDate::currentDate();
    ASSERT_TRUE(WriteConfigFile(DataFolder() + QStringLiteral("/Config.dat"), config));

    // m_env is applied after the fixture's defaults, so this preload reaches only the process this
    // test starts.
    m_env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(SCAN_CLICKER));
    // The sanitizer's runtime is then not the first library; that is fine.
    m_env.insert(QStringLiteral("ASAN_OPTIONS"), qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0"));
    QProcess app;
    Start(app, {});
    // Pages are the .bmp files in the data folder, sorted by name.
    const auto pages = [this] { return QDir(DataFolder()).entryList({QStringLiteral("*.bmp")}, QDir::Files, QDir::Name); };
    QElapsedTimer wait;
    wait.start();
    // Waits up to 120 s for the first page and leaves early if the program exits; the next
    // assertion then prints the log.
    while (pages().isEmpty() && wait.elapsed() < 120000 && app.state() == QProcess::Running)
        QThread::msleep(50);
    ASSERT_FALSE(pages().isEmpty()) << "no page arrived; log:\n" << Log().toStdString();

    QElapsedTimer term;
    term.start();
    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    // Up to 30 s for the exit; the tighter timing check follows.
    ASSERT_TRUE(app.waitForFinished(30000));
    // The stop may take its 6 seconds; the exit follows (the margin is for
    // a loaded machine and the sanitizer's checks at exit, well short of
    // the job's own time-outs).
    EXPECT_LT(term.elapsed(), 6000 + 8000);
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_TRUE(Log().contains(QStringLiteral("term: scan stopped"))) << Log().toStdString();
    const QStringList kept = pages();
    // At least one page and fewer than forty: the scan was stopped partway, and the pages already
    // written were kept.
    EXPECT_GE(kept.size(), 1);
    EXPECT_LT(kept.size(), 40);
    for (const QString &strPage : kept) {
        QFile page(DataFolder() + QLatin1Char('/') + strPage);
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        // Each kept page must start with the BM bitmap signature.
        EXPECT_EQ(page.read(2), QByteArray("BM")) << strPage.toStdString();
        EXPECT_GT(page.size(), 2000 * 3000) << strPage.toStdString();   // a whole A4 page at 300 dpi
    }
}
