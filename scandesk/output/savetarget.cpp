// Temporary file beside the target, then rename.
#include "savetarget.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Temporary files of the saves being written, in any thread.
QMutex g_unfinishedMutex;
// Each entry is a temporary file created and not yet committed or given up.
QSet<QString> g_unfinished;
} // namespace

SaveTarget::SaveTarget(const QString &strTarget) : m_strTarget(strTarget) {}

SaveTarget::~SaveTarget()
{
    // Under the lock, the temporary file is forgotten and, unless it was renamed, deleted.
    if (m_strTemp.isEmpty())
        return;
    QMutexLocker lock(&g_unfinishedMutex);
    g_unfinished.remove(m_strTemp);
    if (!m_bCommitted)
        QFile::remove(m_strTemp);
}

void SaveTarget::RemoveUnfinished()
{
    // Clearing the set makes a later Commit of these saves fail instead of renaming a file that
    // was removed.
    QMutexLocker lock(&g_unfinishedMutex);
    for (const QString &strTemp : qAsConst(g_unfinished))
        QFile::remove(strTemp);
    g_unfinished.clear();
}

bool SaveTarget::Create()
{
    const QFileInfo info(m_strTarget);
    const QString strSuffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A random base-36 name in the target's folder keeps the target's suffix, for example
        // ".scandesk-<random>.pdf" beside "doc.pdf"; being in the same folder, the later rename
        // stays on one filesystem.
        const QString strTemp = info.absolutePath() + QStringLiteral("/.scandesk-")
                                + QString::number(QRandomGenerator::global()->generate(), 36) + strSuffix;
        // O_EXCL never reuses an existing file; the descriptor is closed at once because writers
        // open the path themselves.
        const int fd = open(QFile::encodeName(strTemp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            m_strTemp = strTemp;
            QMutexLocker lock(&g_unfinishedMutex);
            g_unfinished.insert(strTemp);
            return true;
        }
        // Only name clashes retry, up to 100 times; any other error fails at once.
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool SaveTarget::Commit()
{
    if (m_strTemp.isEmpty() || m_bCommitted)
        return false;
    // Under the lock, so that a file is either committed whole or removed.
    QMutexLocker lock(&g_unfinishedMutex);
    // A temporary file missing from the set was removed by RemoveUnfinished.
    if (!g_unfinished.contains(m_strTemp))
        return false;
    // rename() replaces an existing target in one step, so readers see either the old file or the
    // complete new one.
    m_bCommitted = rename(QFile::encodeName(m_strTemp).constData(), QFile::encodeName(m_strTarget).constData()) == 0;
    if (m_bCommitted)
        g_unfinished.remove(m_strTemp);
    return m_bCommitted;
}
