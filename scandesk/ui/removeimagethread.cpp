/*
 * Deletes one page file on its own thread, then emits the totals it was built with; a process-wide
 * counter caps concurrent removals at kMaxRunning.
 */
#include "removeimagethread.h"

#include "appglobals.h"
#include "logging.h"

std::atomic<int> RemoveImageThread::s_nRunning{0};

RemoveImageThread::RemoveImageThread(const QString &strPath, int nTotal, int nLastItems, QObject *parent)
    : QThread(parent), m_strPath(strPath), m_nTotal(nTotal), m_nLastItems(nLastItems)
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void RemoveImageThread::run()
{
    // Admission and count are one atomic step.
    for (int n = s_nRunning.load();;) {
        if (n >= kMaxRunning) {
            OutputString(QStringLiteral("msleep(500)"));
            QThread::msleep(500);
            n = s_nRunning.load();
        } else if (s_nRunning.compare_exchange_weak(n, n + 1)) {
            break;
        }
    }
    RemoveFile(m_strPath);
    --s_nRunning;
    emit removeProgressReady(m_nTotal, m_nLastItems);
}
