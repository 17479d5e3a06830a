// Removes one page file off the GUI thread. At most kMaxRunning removals
// work at a time across the process; the others wait their turn.
#pragma once

#include <QString>
#include <QThread>

#include <atomic>

class RemoveImageThread : public QThread {
    Q_OBJECT
public:
    enum { kMaxRunning = 20 };

    RemoveImageThread(const QString &strPath, int nTotal, int nLastItems, QObject *parent = nullptr);

signals:
    void removeProgressReady(int nTotal, int nLastItems);

protected:
    void run() override;

private:
    QString m_strPath;
    int m_nTotal;
    int m_nLastItems;
    static std::atomic<int> s_nRunning;
};
