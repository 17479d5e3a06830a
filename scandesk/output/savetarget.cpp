// Temporary file beside the target, then rename.
#include "savetarget.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

SaveTarget::SaveTarget(const QString &strTarget) : m_strTarget(strTarget) {}

SaveTarget::~SaveTarget()
{
    if (!m_bCommitted && !m_strTemp.isEmpty())
        QFile::remove(m_strTemp);
}

bool SaveTarget::Create()
{
    const QFileInfo info(m_strTarget);
    const QString strSuffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString strTemp = info.absolutePath() + QStringLiteral("/.scandesk-")
                                + QString::number(QRandomGenerator::global()->generate(), 36) + strSuffix;
        const int fd = open(QFile::encodeName(strTemp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            m_strTemp = strTemp;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool SaveTarget::Commit()
{
    if (m_strTemp.isEmpty() || m_bCommitted)
        return false;
    m_bCommitted = rename(QFile::encodeName(m_strTemp).constData(), QFile::encodeName(m_strTarget).constData()) == 0;
    return m_bCommitted;
}
