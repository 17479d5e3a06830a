/*
 * Gives each test a private HOME under a temporary directory and builds the application's data
 * folder there. SetUp must run first: it points HOME at the temporary directory, has
 * CreateDataPath derive g_strDataPath from it, and turns logging on through the flag file.
 * WriteFlagFile and ReadLog then work on files in that folder, and TearDown puts HOME back and
 * clears the process-wide paths. The free helpers poll a signal spy, run a program and collect its
 * output, and link the OCR program into a staging root.
 */
#include "scandesk_test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdlib>

#include "appglobals.h"
#include "datapath.h"
#include "kest_paths.h"

void TempHomeTest::SetUp()
{
    ASSERT_TRUE(m_home.isValid());
    // Kept so TearDown can give the next test the HOME this process started with.
    m_oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_home.path()));
    g_bSDKWeb = false;
    // No shared folder: the data folder is made in HOME.
    g_strFolderName = m_home.path() + QStringLiteral("/no-shared-folder");
    ASSERT_TRUE(CreateDataPath());
    // CreateDataPath must have built its path from the new HOME, which is the temporary directory
    // plus the fixed folder name.
    ASSERT_EQ(g_strDataPath, DataFolder());
    CreateLogFlagFile();
    // Replaces scandesk.conf's content, so logging stays on unless a test writes the file again.
    WriteFlagFile("OpenDebug=true\n");
}

void TempHomeTest::TearDown()
{
    qputenv("HOME", m_oldHome);
    // Cleared so a later test's SetUp cannot see a path inside a temporary directory that no
    // longer exists.
    g_strDataPath.clear();
    g_strOpenDebugTxt.clear();
}

void TempHomeTest::WriteFlagFile(const QByteArray &content)
{
    QFile flag(DataFolder() + QStringLiteral("/scandesk.conf"));
    ASSERT_TRUE(flag.open(QIODevice::WriteOnly | QIODevice::Truncate));
    flag.write(content);
}

QString TempHomeTest::ReadLog() const
{
    QFile log(DataFolder() + QStringLiteral("/scandeskLog.txt"));
    // With no log yet, the result is empty, so a contains() check fails instead of the test
    // stopping.
    if (!log.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(log.readAll());
}

bool WaitForSignals(QSignalSpy &spy, int n, int nTimeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // Each round lets events run for up to 50 ms, so the wait can overrun nTimeoutMs by about one
    // round; a timeout of 1000 gives roughly 20 rounds.
    while (spy.count() < n && timer.elapsed() < nTimeoutMs)
        spy.wait(50);
    return spy.count() >= n;
}

int RunTool(const QString &strProgram, const QStringList &args, QByteArray *pOutput)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(strProgram, args);
    // Allows 10 s to start and 5 min to finish; on a timeout the output is not read and -1 is
    // returned.
    if (!tool.waitForStarted(10000) || !tool.waitForFinished(300000))
        return -1;
    if (pOutput)
        *pOutput = tool.readAll();
    // A crash gives -1 even though an exit code may be set.
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

bool StageOcrProgram(const QString &strStageRoot)
{
    // When the program is already at its fixed path, nothing is linked and KEST_STAGING_ROOT is
    // left unset.
    if (QFile::exists(QStringLiteral(KEST_TESSERACT)))
        return true;
    for (const auto &link : {std::make_pair(KEST_TESSERACT, KEST_SYSTEM_TESSERACT),
                             std::make_pair(KEST_TESSDATA, KEST_SYSTEM_TESSDATA)}) {
        const QString strFrom = strStageRoot + QLatin1String(link.first);
        // QFile::link fails when strFrom already exists, so staging twice into the same root
        // returns false.
        if (!QDir().mkpath(QFileInfo(strFrom).path()) || !QFile::link(QLatin1String(link.second), strFrom))
            return false;
    }
    // The third argument overwrites any earlier value, and child processes inherit it.
    setenv("KEST_STAGING_ROOT", QFile::encodeName(strStageRoot).constData(), 1);
    return true;
}
