// One eSCL scan job: kest-scan's stream of the planned job read as it
// comes, each page side written in the asked format as soon as it is
// complete, and handed out in order. The job ends when kest-scan has ended
// and every page is written; its outcome is kest-scan's status.
#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "escl_jobplan.h"
#include "escl_pagestream.h"

class EsclPageFile;

// What a finished or failed job means for the scanner's state.
enum class EsclCondition { None, Busy, FeederEmpty, Jam, CoverOpen, Cancelled, Failed };

class EsclJob : public QObject {
    Q_OBJECT
public:
    EsclJob(const QString &strId, const EsclJobPlan &plan, QObject *parent = nullptr);
    ~EsclJob() override;

    // Starts kest-scan; its data and the pages live under strWorkParent.
    bool Start(const QString &strWorkParent);
    // Stops the device job (kest-scan stops it on SIGTERM); pages not yet
    // handed out are dropped.
    void Cancel();

    QString Id() const { return m_strId; }
    const EsclJobPlan &Plan() const { return m_plan; }
    bool Ended() const;
    // Whether the device has begun to deliver (a first page is coming).
    bool Delivering() const { return m_bDelivering; }
    qint64 RunningMs() const { return m_running.elapsed(); }
    // The next page's file, taken: the caller removes it once sent.
    // False when none is ready.
    bool TakePage(QString &strFile);
    // Pages written and not yet handed out.
    int PagesReady() const { return m_ready.size(); }
    int PagesDone() const { return m_nDone; }
    int PagesHandedOut() const { return m_nHandedOut; }
    EsclCondition Condition() const;
    // Seconds since the job was created.
    qint64 AgeSeconds() const { return m_created.secsTo(QDateTime::currentDateTimeUtc()); }
    // A client asked about the job; one that asks nothing for long has gone.
    void Touch() { m_lastSeen.start(); }
    qint64 IdleMs() const { return m_lastSeen.elapsed(); }
    // Size of the last page handed out.
    int LastWidth() const { return m_nLastWidth; }
    int LastHeight() const { return m_nLastHeight; }
    int LastBytesPerLine() const;

signals:
    // A page is ready or the job has ended.
    void Changed();

private:
    // Asks kest-scan to stop the device job; no further page is written.
    void StopDevice();
    void OnOutput();
    void OnFinished(int nExitCode, QProcess::ExitStatus status);
    void WriteNext();
    void OnWritten(bool bOk);

    QString m_strId;
    EsclJobPlan m_plan;
    QProcess m_process;
    std::unique_ptr<QTemporaryDir> m_pWork;
    EsclPageStream m_stream;
    QList<QImage> m_toWrite;             // complete pages waiting for the writer
    EsclPageFile *m_pWriter = nullptr;   // the page being written
    QString m_strWriting;
    QStringList m_ready;                 // written page files, in order
    int m_nDone = 0;                     // pages written
    int m_nHandedOut = 0;
    int m_nLastWidth = 0;
    int m_nLastHeight = 0;
    int m_nExit = -1;                    // kest-scan's exit code once it ended
    bool m_bProcessEnded = false;
    bool m_bCancelled = false;
    bool m_bBroken = false;              // a page could not be read or written
    bool m_bDelivering = false;          // page data has come
    QElapsedTimer m_running;
    QDateTime m_created = QDateTime::currentDateTimeUtc();
    QElapsedTimer m_lastSeen;
};
