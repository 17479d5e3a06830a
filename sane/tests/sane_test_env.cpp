/*
 * Sets up, for one test, a simulated scanner and a directory holding conf (dll.conf naming kest,
 * and kest.conf naming the simulator on loopback), backends (a link to the backend library), tmp
 * and out. Environment() points SANE's config path, the library path, the backend's kest-scan
 * program and TMPDIR at these for a scanimage child, and SetInProcess copies three of them into
 * this process. The constructor starts the simulator first, because SimLine and DeviceName read
 * its TCP port. DataEntries lists tmp so that tests can see any job data left behind.
 */
#include "sane_test_env.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace {
// A play with only the sheet count set; every other field keeps SimPlay's default.
SimPlay Sheets(int nSheets)
{
    SimPlay play;
    play.nSheets = nSheets;
    return play;
}
} // namespace

SaneTestEnv::SaneTestEnv(const char *pszModel, int nFamily, int nSheets) : SaneTestEnv(pszModel, nFamily, Sheets(nSheets))
{
}

SaneTestEnv::SaneTestEnv(const char *pszModel, int nFamily, const SimPlay &play) : m_strModel(QLatin1String(pszModel))
{
    ScannerSimOptions options = ScannerSimOptions::ForTests();
    options.nFamily = nFamily;
    options.strModel = pszModel;
    options.play = play;
    m_pSim = std::make_unique<ScannerSim>(options);
    std::string strError;
    // A failed start is only recorded: the directories are still made, and tests check Started
    // before using the environment.
    m_bStarted = m_pSim->Start(strError);
    QDir root(m_dir.path());
    root.mkpath(QStringLiteral("conf"));
    root.mkpath(QStringLiteral("backends"));
    root.mkpath(QStringLiteral("tmp"));
    root.mkpath(QStringLiteral("out"));
    // The dll backend loads a backend named kest from libsane-kest.so.1, which it finds through
    // the LD_LIBRARY_PATH set in Environment.
    QFile::link(QStringLiteral(KEST_SANE_LIBRARY), m_dir.path() + QStringLiteral("/backends/libsane-kest.so.1"));
    QFile dll(m_dir.path() + QStringLiteral("/conf/dll.conf"));
    if (dll.open(QIODevice::WriteOnly))
        dll.write("kest\n");
    WriteConf(SimLine() + QLatin1Char('\n'));
}

QString SaneTestEnv::SimLine() const
{
    return QStringLiteral("%1 127.0.0.1:%2").arg(m_strModel).arg(m_pSim->TcpPort());
}

QString SaneTestEnv::DeviceName() const
{
    return QStringLiteral("kest:127.0.0.1:%1").arg(m_pSim->TcpPort());
}

void SaneTestEnv::WriteConf(const QString &strText) const
{
    QFile conf(m_dir.path() + QStringLiteral("/conf/kest.conf"));
    // Truncate makes each call replace the whole file, so WriteConf sets the complete contents
    // rather than adding lines.
    if (conf.open(QIODevice::WriteOnly | QIODevice::Truncate))
        conf.write(strText.toUtf8());
}

QStringList SaneTestEnv::DataEntries() const
{
    // Hidden entries count too, so any file or folder a job leaves in tmp shows up.
    return QDir(m_dir.path() + QStringLiteral("/tmp")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

QProcessEnvironment SaneTestEnv::Environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SANE_CONFIG_DIR"), m_dir.path() + QStringLiteral("/conf"));
    // Debian's dll backend looks for backends in LD_LIBRARY_PATH first.
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), m_dir.path() + QStringLiteral("/backends"));
    env.insert(QStringLiteral("KEST_SCAN_PROGRAM"), QStringLiteral(KEST_SCAN_BIN));
    env.insert(QStringLiteral("TMPDIR"), m_dir.path() + QStringLiteral("/tmp"));
#ifdef KEST_ASAN_RUNTIME
    // scanimage itself is not ours: its leaks at exit are not looked for.
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KEST_ASAN_RUNTIME));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
#endif
    return env;
}

void SaneTestEnv::SetInProcess() const
{
    const QProcessEnvironment env = Environment();
    // Only these three are copied: the in-process tests call the backend's entry points directly,
    // without going through the dll backend's library path.
    for (const char *pszName : {"SANE_CONFIG_DIR", "KEST_SCAN_PROGRAM", "TMPDIR"})
        qputenv(pszName, env.value(QLatin1String(pszName)).toLocal8Bit());
}
