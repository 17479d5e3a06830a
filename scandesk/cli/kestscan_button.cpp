/*
 * Waits for scanner buttons and runs one kest-scan job per request. The constructor moves a MonObj
 * onto its own thread, lets it read m_nState and routes its PushScan_sig to OnPush. Run makes the
 * output folder, starts that thread and spins an event loop until Stop. OnPush copies the base
 * options, fills in the device's preset and file type, and runs a KestScanJob to its end in a
 * time-stamped subfolder. Stop either stops a running job, after which OnPush quits the loop, or
 * quits the loop at once.
 */
#include "kestscan_button.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>

#include <cstdio>

#include "kestscan_job.h"
#include "kestscan_save.h"
#include "monobj.h"

KestScanButtonWait::KestScanButtonWait(const KestScanOptions &options) : m_base(options), m_pMonitor(new MonObj)
{
    m_pMonitor->SetScanState(&m_nState);
    m_pMonitor->moveToThread(&m_monitorThread);
    // The monitor is deleted on its own thread once the destructor quits that thread.
    connect(&m_monitorThread, &QThread::finished, m_pMonitor, &QObject::deleteLater);
    connect(m_pMonitor, &MonObj::PushScan_sig, this, &KestScanButtonWait::OnPush);
}

KestScanButtonWait::~KestScanButtonWait()
{
    m_monitorThread.quit();
    m_monitorThread.wait();
}

int KestScanButtonWait::Run()
{
    if (!QDir().mkpath(m_base.strOutput)) {
        std::fprintf(stderr, "kest-scan: cannot make the folder %s\n", qPrintable(m_base.strOutput));
        return 1;
    }
    m_monitorThread.start();
    std::fprintf(stderr, "kest-scan: waiting for a scan button; saving under %s\n", qPrintable(m_base.strOutput));
    QEventLoop loop;
    m_pLoop = &loop;
    // A Stop that came before the loop existed has only set m_bStop, so the loop is not entered.
    if (!m_bStop)
        loop.exec();
    m_pLoop = nullptr;
    return 0;
}

void KestScanButtonWait::Stop()
{
    m_bStop = true;
    // The loop is left running here; OnPush quits it once the job has returned.
    if (m_pJob)
        m_pJob->Stop();
    else if (m_pLoop)
        m_pLoop->quit();
}

void KestScanButtonWait::OnPush(const QString &strScanner, const TPushJob &push)
{
    // job.Run spins its own event loop, so a second push can arrive inside the first; it is
    // dropped.
    if (m_bStop || m_pJob)
        return;
    m_nState = 0;
    KestScanOptions options = m_base;
    options.action = KestScanOptions::Action::Scan;
    options.strModel = strScanner;
    options.strAddress = QStringLiteral("USB");
    options.nPort = 0;
    options.para = push.preset;
    options.para.strName = QStringLiteral("push scan");
    options.strFormat = FormatWordOf(push.strFileType);
    options.bMerge = push.preset.bMerge && IsDocumentFormat(options.strFormat);
    // One folder per job, so that the page names of two jobs never meet.
    const QString strStamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    options.strOutput = QDir(m_base.strOutput).filePath(strStamp);
    std::fprintf(stderr, "kest-scan: %s asks for a scan (%s)\n", qPrintable(strScanner), qPrintable(push.strFileType));
    int nStatus = 1;
    if (QDir().mkpath(options.strOutput)) {
        KestScanJob job(options);
        m_pJob = &job;
        nStatus = job.Run();
        m_pJob = nullptr;
    }
    if (nStatus == 0)
        std::printf("%s\n", qPrintable(options.strOutput));
    else
        std::fprintf(stderr, "kest-scan: the job from %s ended with status %d\n", qPrintable(strScanner), nStatus);
    std::fflush(stdout);
    // A job that saved nothing leaves no empty folder behind.
    QDir().rmdir(options.strOutput);
    m_nState = 1;
    if (m_bStop && m_pLoop)
        m_pLoop->quit();
}
