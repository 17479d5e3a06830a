// The push-scan monitor: on a thread of its own, every 3 seconds, reads one
// push command from each attached scanner that offers them and, when the
// application is idle, asks for a scan with the preset the command names.
#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

#include <atomic>

#include "pushcommand.h"

class MonObj : public QObject {
    Q_OBJECT
public:
    // Starts polling unless the application runs embedded.
    explicit MonObj(QObject *parent = nullptr);
    ~MonObj() override;

    // The owner's scan state (1: idle); set before the thread starts.
    void SetScanState(const std::atomic<int> *pState) { m_pScanState = pState; }

    // One polling pass; also what the timer runs.
    void Poll();
    // Takes or drops one command read from a scanner; true when taken.
    bool HandleCommand(const QString &strModel, const unsigned char *pCmd, int nLen);

signals:
    // A command was taken: scan on that scanner with this job's preset.
    void PushScan_sig(const QString &strScanner, const TPushJob &job);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    bool IsIdle() const;

    int m_nTimerId = 0;
    const std::atomic<int> *m_pScanState = nullptr;
    TPreSetPara m_last;      // the last taken preset: what a command leaves alone
};

Q_DECLARE_METATYPE(TPushJob)
