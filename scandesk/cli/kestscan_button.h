// kest-scan --wait-button: the push-scan monitor without a window. Each job a
// scanner's button asks for is scanned with the preset the device sent and
// saved in the file type it asked for, in a folder of its own.
#pragma once

#include <QObject>
#include <QThread>

#include <atomic>

#include "kestscan_options.h"
#include "pushcommand.h"

class KestScanJob;
class MonObj;
class QEventLoop;

class KestScanButtonWait : public QObject {
    Q_OBJECT
public:
    explicit KestScanButtonWait(const KestScanOptions &options);
    ~KestScanButtonWait() override;

    // Serves the buttons until Stop; the process exit code.
    int Run();
    // Ends the wait; a job that runs is stopped first.
    void Stop();

private slots:
    void OnPush(const QString &strScanner, const TPushJob &job);

private:
    KestScanOptions m_base;
    std::atomic<int> m_nState{1};    // 1 idle, 0 a job runs: the monitor drops commands meanwhile
    MonObj *m_pMonitor;
    QThread m_monitorThread;
    QEventLoop *m_pLoop = nullptr;
    KestScanJob *m_pJob = nullptr;
    bool m_bStop = false;
};
