/*
 * Runs one scan as a kest-scan child process and turns its standard output into page files.
 * OnOutput feeds the bytes to the page stream, WriteNext hands complete pages one at a time to an
 * EsclPageFile writer, and OnWritten adds each written file to the ready list, which TakePage
 * empties in order. OnFinished records the exit status, and Condition maps it to what a client is
 * told. Cancelling, a broken stream or a failed write stops the device, and each change emits
 * Changed so that watchers look again.
 */
#include "escl_job.h"

#include <QFile>

#include <cstdio>

#include "escl_pagefile.h"
#include "escl_offers.h"
#include "scantypes.h"

namespace {
// kest-scan's status codes and what they mean to a client.
EsclCondition ConditionOf(int nStatus)
{
    switch (nStatus) {
    case 0:
        return EsclCondition::None;
    case ScanStatus_Error_Busy:
    case ScanStatus_Busy:
        return EsclCondition::Busy;
    case ScanStatus_Error_FeedNoDoc:
    case ScanStatus_Error_NoOriginal:
        return EsclCondition::FeederEmpty;
    case ScanStatus_Error_AdfJam:
    case ScanStatus_Error_MultiFeed:
    case ScanStatus_Error_AdfPick:
        return EsclCondition::Jam;
    case ScanStatus_Error_AdfCoverOpen:
    case ScanStatus_Error_FlatbedCoverOpen:
        return EsclCondition::CoverOpen;
    case ScanStatus_Error_Cancel:
    case ScanStatus_Error_MFPCancle:
        return EsclCondition::Cancelled;
    // Every status not listed, internal errors included, counts as Failed.
    default:
        return EsclCondition::Failed;
    }
}

const char *SuffixOf(const QString &strFormat)
{
    if (strFormat == QLatin1String("image/png"))
        return "png";
    // Anything other than PNG or PDF gets jpg, which covers image/jpeg, the remaining entry of
    // kEsclFormats.
    return strFormat == QLatin1String("application/pdf") ? "pdf" : "jpg";
}
} // namespace

EsclJob::EsclJob(const QString &strId, const EsclJobPlan &plan, QObject *parent)
    : QObject(parent), m_strId(strId), m_plan(plan)
{
    // Idle time counts from creation, so a job no client has asked about yet still ages.
    m_lastSeen.start();
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &EsclJob::OnOutput);
    connect(&m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, &EsclJob::OnFinished);
    // A process that fails to start never emits finished, so this failure is turned into an end
    // with the internal error status; other errors are left to finished.
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            OnFinished(ScanStatus_Error_Internal, QProcess::CrashExit);
    });
}

EsclJob::~EsclJob()
{
    // The child must not outlive its job: it is stopped and waited for.
    if (m_process.state() != QProcess::NotRunning) {
        // kest-scan gets up to 30 s to stop the device after SIGTERM; after that it is killed and
        // waited for again.
        m_process.terminate();
        if (!m_process.waitForFinished(30000))
            m_process.kill();
        m_process.waitForFinished();
    }
    // Ready page files are removed here; the work directory goes with m_pWork.
    delete m_pWriter;
    for (const QString &strFile : m_ready)
        QFile::remove(strFile);
}

bool EsclJob::Start(const QString &strWorkParent)
{
    // XXXXXX becomes a unique name. When the directory cannot be made, the process is not started
    // and false is returned.
    m_pWork = std::make_unique<QTemporaryDir>(strWorkParent + QStringLiteral("/job-XXXXXX"));
    if (!m_pWork->isValid())
        return false;
    // kest-scan's progress is not ours to show; its closing line is logged.
    m_process.setStandardErrorFile(m_pWork->path() + QStringLiteral("/kest-scan.log"));
    m_running.start();
    // start returns at once; a failure to launch reaches OnFinished through errorOccurred.
    m_process.start(KestScanProgram(), m_plan.args);
    return true;
}

void EsclJob::Cancel()
{
    // A second call does nothing, so Changed is emitted once for a cancel.
    if (m_bCancelled)
        return;
    m_bCancelled = true;
    StopDevice();
    for (const QString &strFile : m_ready)
        QFile::remove(strFile);
    m_ready.clear();
    emit Changed();
}

void EsclJob::StopDevice()
{
    if (m_process.state() != QProcess::NotRunning)
        m_process.terminate();
    // Pages read but not yet given to the writer are dropped. A write already under way still
    // finishes, and after a cancel OnWritten removes its file.
    m_toWrite.clear();
}

bool EsclJob::Ended() const
{
    // The job ends only when the process is gone, no writer runs and nothing waits to be written,
    // so the last pages are ready before a client sees the end.
    return m_bProcessEnded && !m_pWriter && m_toWrite.isEmpty();
}

bool EsclJob::TakePage(QString &strFile)
{
    if (m_ready.isEmpty())
        return false;
    strFile = m_ready.takeFirst();
    ++m_nHandedOut;
    return true;
}

int EsclJob::LastBytesPerLine() const
{
    const int nChannels = m_plan.strModeWord == QLatin1String("colour") ? 3 : 1;
    // Example: a page 2550 pixels wide takes 7650 bytes per line in colour, 2550 in grey, and
    // (2550 + 7) / 8 = 319 in bw, which is one bit per pixel rounded up to whole bytes.
    return m_plan.strModeWord == QLatin1String("bw") ? (m_nLastWidth + 7) / 8 : m_nLastWidth * nChannels;
}

EsclCondition EsclJob::Condition() const
{
    if (m_bCancelled)
        return EsclCondition::Cancelled;
    if (!m_bProcessEnded)
        return EsclCondition::None;
    // A broken stream with exit 0 would otherwise read as success; a nonzero exit speaks for
    // itself.
    if (m_bBroken && m_nExit == 0)
        return EsclCondition::Failed;
    return ConditionOf(m_nExit);
}

void EsclJob::OnOutput()
{
    // Output is read even when it is thrown away, so the pipe keeps draining while kest-scan
    // stops.
    const QByteArray data = m_process.readAllStandardOutput();
    if (m_bBroken || m_bCancelled)
        return;
    // Emitted once, at the first data, so that watchers see Delivering turn true.
    if (!m_bDelivering && !data.isEmpty()) {
        m_bDelivering = true;
        emit Changed();
    }
    if (!m_stream.Feed(data.constData(), data.size())) {
        std::fprintf(stderr, "kest-escl: job %s: %s\n", qPrintable(m_strId), qPrintable(m_stream.Error()));
        m_bBroken = true;
        StopDevice();
        return;
    }
    m_toWrite.append(m_stream.TakePages());
    WriteNext();
}

void EsclJob::WriteNext()
{
    if (m_pWriter || m_toWrite.isEmpty() || m_bCancelled)
        return;
    const QImage page = m_toWrite.takeFirst();
    m_nLastWidth = page.width();
    m_nLastHeight = page.height();
    // Example: with two pages written and PNG asked for, the next file is page-3.png in the work
    // directory.
    m_strWriting = QStringLiteral("%1/page-%2.%3").arg(m_pWork->path()).arg(m_nDone + 1).arg(QLatin1String(SuffixOf(m_plan.strFormat)));
    m_pWriter = new EsclPageFile(this);
    connect(m_pWriter, &EsclPageFile::Written, this, &EsclJob::OnWritten);
    if (!m_pWriter->Start(page, m_plan.nDpi, m_plan.strFormat, m_strWriting))
        QMetaObject::invokeMethod(this, [this] { OnWritten(false); }, Qt::QueuedConnection);
}

void EsclJob::OnWritten(bool bOk)
{
    // deleteLater is used because this slot runs from the writer's own signal.
    m_pWriter->deleteLater();
    m_pWriter = nullptr;
    if (bOk && !m_bCancelled) {
        m_ready.append(m_strWriting);
        ++m_nDone;
    } else {
        QFile::remove(m_strWriting);
        if (!m_bCancelled) {
            std::fprintf(stderr, "kest-escl: job %s: page %d could not be written\n", qPrintable(m_strId), m_nDone + 1);
            m_bBroken = true;
            StopDevice();
        }
    }
    // The next page, if any, goes to the writer before watchers are told.
    WriteNext();
    emit Changed();
}

void EsclJob::OnFinished(int nExitCode, QProcess::ExitStatus status)
{
    // Only the first end counts.
    if (m_bProcessEnded)
        return;
    m_bProcessEnded = true;
    // A crash counts as an internal error, whatever exit code it carries.
    m_nExit = status == QProcess::NormalExit ? nExitCode : ScanStatus_Error_Internal;
    if (m_stream.InsidePage() && m_nExit == 0)
        m_bBroken = true;   // the stream ended inside a page
    QFile log(m_pWork ? m_pWork->path() + QStringLiteral("/kest-scan.log") : QString());
    if (m_nExit != 0 && log.open(QIODevice::ReadOnly)) {
        // Only the last 400 bytes of the log are read, and only their last line is printed.
        log.seek(qMax<qint64>(0, log.size() - 400));
        const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
        std::fprintf(stderr, "kest-escl: job %s: %s\n", qPrintable(m_strId), lines.last().constData());
    }
    emit Changed();
}
