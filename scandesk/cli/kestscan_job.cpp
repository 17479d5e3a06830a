#include "kestscan_job.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "appglobals.h"
#include "dataobj.h"
#include "family_net_l_a4.h"
#include "kestscan_save.h"
#include "kestscan_stream.h"
#include "pageeditplan.h"
#include "scanobj.h"

namespace {
// The number a page file's name ends in: the page's place in reading order
// (two-sided and manual-duplex names interleave fronts and backs).
int PageNumber(const QString &strPath)
{
    const auto match = QRegularExpression(QStringLiteral("_(\\d+)\\.bmp$")).match(strPath);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// Time a stopped job has to end on its own before the program ends without
// it; the rest of the two seconds a stop may take is for the clean-up.
constexpr int kStopGraceMs = 1200;
} // namespace

KestScanJob::KestScanJob(const KestScanOptions &options) : m_options(options) {}

KestScanJob::~KestScanJob()
{
    m_scanThread.quit();
    m_convThread.quit();
    m_scanThread.wait();
    m_convThread.wait();
}

int KestScanJob::Run()
{
    if (!m_options.bStream && !QDir().mkpath(m_options.strOutput)) {
        std::fprintf(stderr, "kest-scan: cannot make the folder %s\n", qPrintable(m_options.strOutput));
        return ScanStatus_Error_CreateFile;
    }
    // Raw page data lives beside the output (a stream has none: in the
    // temporary folder) until it is converted; nothing of it stays behind.
    const QString strParent = m_options.bStream ? QDir::tempPath() : m_options.strOutput;
    m_pWork = std::make_unique<QTemporaryDir>(strParent + QStringLiteral("/.kest-scan-XXXXXX"));
    if (!m_pWork->isValid()) {
        std::fprintf(stderr, "kest-scan: cannot write in %s\n", qPrintable(strParent));
        return ScanStatus_Error_CreateFile;
    }
    g_strDataPath = m_pWork->path();
    m_pSave = std::make_unique<KestScanSave>(m_options, m_pWork->path());
    DataObj::RegisterTypes();

    m_pScan = new ScanObj;
    m_pData = new DataObj;
    m_pScan->moveToThread(&m_scanThread);
    m_pData->moveToThread(&m_convThread);
    connect(&m_scanThread, &QThread::finished, m_pScan, &QObject::deleteLater);
    connect(&m_convThread, &QThread::finished, m_pData, &QObject::deleteLater);
    m_pData->ConnectEngine(m_pScan);
    connect(m_pScan, &ScanObj::ScanStatus_sig, this, &KestScanJob::OnStatus);
    // Manual duplex: the device waits for the turned stack and its own button.
    connect(m_pScan, &ScanObj::ShowDuplexWaitDlg_sig, this, [] {
        std::fprintf(stderr, "kest-scan: turn the stack over, put it back in the feeder and press the scanner's "
                             "start button (Ctrl+C stops)\n");
    });
    connect(m_pData, &DataObj::AddImage_sig, this, &KestScanJob::OnImage);
    connect(m_pData, &DataObj::ConvertFailed_sig, this, &KestScanJob::OnConvertFailed);
    m_scanThread.start();
    m_convThread.start();

    m_pScan->SetScanParam(m_options.strModel, m_options.strAddress, m_options.para);
    if (m_options.nPort != 0)
        m_pScan->SetScanPort(m_options.nPort);
    if (m_options.nPagePort >= 0)
        g_L_A4_nPort = m_options.nPagePort;
    // A scan started at the device skips StartScan, and its SOAP pages come as TIFF.
    QMetaObject::invokeMethod(m_pScan, m_options.bSoapTiff ? &ScanObj::Scan_Net_L : &ScanObj::StartScan,
                              Qt::QueuedConnection);
    QEventLoop loop;
    m_pLoop = &loop;
    loop.exec();
    m_pLoop = nullptr;
    m_progress.Done();
    if (m_options.bStream)
        return ReportStream();
    SortPages();
    return Report(WritePages());
}

void KestScanJob::Cancel()
{
    if (m_pScan)
        m_pScan->RequestCancel();
}

void KestScanJob::Stop()
{
    if (m_bStopping)
        return;
    m_bStopping = true;
    Cancel();
    if (m_pSave)
        m_pSave->Cancel();
    QTimer::singleShot(kStopGraceMs, this, &KestScanJob::OnStopDeadline);
}

void KestScanJob::OnStopDeadline()
{
    // The engine or a save worker is still busy (a read that does not
    // return, a long page write): what is done is kept, the work folder
    // goes, and the program ends without waiting for the threads.
    m_progress.Done();
    int nStatus = ScanStatus_Error_Cancel;
    if (m_options.bStream) {
        nStatus = ReportStream();
    } else {
        SortPages();
        nStatus = Report(m_pSave->Abandon(m_pages));
    }
    if (m_pWork->autoRemove()) {
        // The converter may still write a page into it: taken twice.
        QDir(m_pWork->path()).removeRecursively();
        QDir(m_pWork->path()).removeRecursively();
    }
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(nStatus);
}

void KestScanJob::OnStatus(int nCode, int nValue)
{
    if (nCode == ScanStatus_NewPage)
        m_progress.NewPage();
    else if (nCode == ScanStatus_Progress)
        m_progress.Percent(nValue);
    if (!IsFinalStatus(nCode) || m_nStatus >= 0)
        return;
    m_nStatus = nCode;
    // Every page was handed over before the final status: the converter is
    // done with them once it reaches this call.
    QMetaObject::invokeMethod(
        m_pData, [this] { QMetaObject::invokeMethod(this, &KestScanJob::OnConverterIdle, Qt::QueuedConnection); },
        Qt::QueuedConnection);
}

void KestScanJob::OnImage(const QVariant &var)
{
    tagTImageInfo info = var.value<tagTImageInfo>();
    m_progress.Converted();
    if (!info.bKeep)
        RemoveFile(info.strPath);   // a blank page left out
    else if (m_options.bStream)
        StreamImage(info);
    else
        m_pages.append(info);
}

void KestScanJob::StreamImage(TImageInfo &info)
{
    if (m_bReaderGone || (!m_options.edit.IsEmpty() && !ApplyPageEditPlan(info, m_options.edit, static_cast<int>(info.nDpi)))) {
        RemoveFile(info.strPath);
        if (!m_bReaderGone)
            m_failed.push_back(info.strPath);
        return;
    }
    if (StreamPage(STDOUT_FILENO, info.strPath, m_options.para.strColor, static_cast<int>(info.nDpi))) {
        ++m_nStreamed;
        return;
    }
    if (errno == EPIPE) {
        // Nobody reads the rest: the job stops as if cancelled.
        m_bReaderGone = true;
        Cancel();
    } else {
        m_failed.push_back(info.strPath);
    }
}

void KestScanJob::OnConvertFailed(const QString &strFile)
{
    m_failed.push_back(strFile);
}

void KestScanJob::OnConverterIdle()
{
    if (m_pLoop)
        m_pLoop->quit();
}

void KestScanJob::SortPages()
{
    std::stable_sort(m_pages.begin(), m_pages.end(), [](const TImageInfo &a, const TImageInfo &b) {
        return PageNumber(a.strPath) < PageNumber(b.strPath);
    });
}

SaveOutcome KestScanJob::WritePages()
{
    // A stopped job spends no time on edits or formats: the pages are kept
    // as scanned.
    return m_bStopping ? m_pSave->KeepAsScanned(m_pages) : m_pSave->Save(m_pages);
}

int KestScanJob::ReportStream()
{
    const int nStatus = m_bStopping ? ScanStatus_Error_Cancel : m_nStatus;
    if (nStatus != ScanStatus_OK) {
        std::fprintf(stderr, "kest-scan: status %d: %s (%d %s streamed)\n", nStatus, qPrintable(JobStatusText(nStatus)),
                     m_nStreamed, m_nStreamed == 1 ? "page" : "pages");
        return nStatus;
    }
    if (!m_failed.empty()) {
        std::fprintf(stderr, "kest-scan: %d page sides could not be converted\n", static_cast<int>(m_failed.size()));
        return ScanStatus_Error_Internal;
    }
    std::fprintf(stderr, "kest-scan: %d pages streamed\n", m_nStreamed);
    return 0;
}

QString KestScanJob::JobStatusText(int nStatus) const
{
    // The job has ended: the engine's thread no longer touches its state.
    if (!m_pScan || !m_pScan->bNoAnswer)
        return StatusText(nStatus);
    const QString strHost = m_options.strAddress.contains(QLatin1Char(':'))
                                ? QLatin1Char('[') + m_options.strAddress + QLatin1Char(']')
                                : m_options.strAddress;
    return QStringLiteral("nothing answers at %1:%2; check the scanner's address and that it is on")
        .arg(strHost)
        .arg(m_pScan->nScanPort);
}

int KestScanJob::Report(const SaveOutcome &outcome)
{
    // What the job left in the output folder, named file by file.
    const QString strFolder = m_options.strOutput;
    QString strFiles = outcome.written.isEmpty()
                           ? QStringLiteral("no file written")
                           : QStringLiteral("%1 %2 written to %3: %4")
                                 .arg(outcome.written.size())
                                 .arg(outcome.written.size() == 1 ? QStringLiteral("file") : QStringLiteral("files"),
                                      strFolder, outcome.written.join(QStringLiteral(", ")));
    if (!outcome.kept.isEmpty()) {
        strFiles += QStringLiteral("; %1 scanned %2 kept as BMP in %3: %4")
                        .arg(outcome.kept.size())
                        .arg(outcome.kept.size() == 1 ? QStringLiteral("page") : QStringLiteral("pages"), strFolder,
                             outcome.kept.join(QStringLiteral(", ")));
    }
    if (outcome.bPagesStuck) {
        // The output folder takes no new file: the work folder stays as it is.
        m_pWork->setAutoRemove(false);
        strFiles += QStringLiteral("; the other scanned pages are kept in %1").arg(m_pWork->path());
    }
    const int nStatus = m_bStopping ? ScanStatus_Error_Cancel : m_nStatus;
    if (nStatus != ScanStatus_OK) {
        std::fprintf(stderr, "kest-scan: status %d: %s (%s)\n", nStatus, qPrintable(JobStatusText(nStatus)),
                     qPrintable(strFiles));
        return nStatus;
    }
    if (!m_failed.empty()) {
        std::fprintf(stderr, "kest-scan: %d page sides could not be converted (%s)\n", static_cast<int>(m_failed.size()),
                     qPrintable(strFiles));
        return ScanStatus_Error_Internal;
    }
    if (!outcome.strError.isEmpty()) {
        std::fprintf(stderr, "kest-scan: %s (%s)\n", qPrintable(outcome.strError), qPrintable(strFiles));
        return ScanStatus_Error_CreateFile;
    }
    std::fprintf(stderr, "kest-scan: %s\n", qPrintable(strFiles));
    return 0;
}
