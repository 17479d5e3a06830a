// One kest-scan job: the scan engine and the converter, each on a thread of
// its own as in scandesk, with the pages collected and written to the
// output folder in page order when the job ends, or streamed as they come.
#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <QList>
#include <QVariant>

#include <memory>
#include <vector>

#include "kestscan_options.h"
#include "kestscan_report.h"
#include "scantypes.h"

class DataObj;
class QEventLoop;
class QTemporaryDir;
class ScanObj;

class KestScanJob : public QObject {
    Q_OBJECT
public:
    explicit KestScanJob(const KestScanOptions &options);
    ~KestScanJob() override;

    // Runs the job to its end; the process exit code.
    int Run();
    // Asks the device to stop (from a signal handler's bridge).
    void Cancel();

private slots:
    void OnStatus(int nCode, int nValue);
    void OnImage(const QVariant &var);
    void OnConvertFailed(const QString &strFile);
    void OnConverterIdle();

private:
    // Stream mode: the page edited and written to standard output.
    void StreamImage(TImageInfo &info);
    // Edits and saves the pages in page order; false when that failed.
    bool WritePages(int &nWritten);

    KestScanOptions m_options;
    ProgressReport m_progress;
    std::unique_ptr<QTemporaryDir> m_pWork;
    QThread m_scanThread;
    QThread m_convThread;
    ScanObj *m_pScan = nullptr;
    DataObj *m_pData = nullptr;
    QEventLoop *m_pLoop = nullptr;
    int m_nStatus = -1;
    QList<TImageInfo> m_pages;         // BMPs the converter made
    std::vector<QString> m_failed;     // data files it could not convert
    int m_nStreamed = 0;               // pages written to the stream
    bool m_bReaderGone = false;        // the stream's reader closed its end
};
