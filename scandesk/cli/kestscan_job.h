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
#include "kestscan_save.h"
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
    // Asks the device to stop (the stream's reader went away).
    void Cancel();
    // A signal ends the program: the device is asked to stop, a save that
    // runs stops between pages, and the finished pages are kept as scanned.
    // When the job has not ended within the grace time (a device that keeps
    // a read alive, a long page write), the program keeps what it has,
    // removes its work and ends with status 17 without waiting further.
    void Stop();

private slots:
    void OnStatus(int nCode, int nValue);
    void OnImage(const QVariant &var);
    void OnConvertFailed(const QString &strFile);
    void OnConverterIdle();
    void OnStopDeadline();

private:
    // Stream mode: the page edited and written to standard output.
    void StreamImage(TImageInfo &info);
    void SortPages();
    // Saves the pages in page order, or keeps them as scanned after a stop.
    SaveOutcome WritePages();
    // The closing line and the exit code.
    int Report(const SaveOutcome &outcome);
    // The words of a final status; a scanner that never answered is named
    // by its address and port.
    QString JobStatusText(int nStatus) const;
    int ReportStream();

    KestScanOptions m_options;
    ProgressReport m_progress;
    std::unique_ptr<QTemporaryDir> m_pWork;
    std::unique_ptr<KestScanSave> m_pSave;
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
    bool m_bStopping = false;          // a signal ends the program
};
