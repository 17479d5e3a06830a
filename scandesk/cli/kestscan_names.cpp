#include "kestscan_names.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool Taken(const QString &strPath)
{
    struct stat st;
    return ::lstat(QFile::encodeName(strPath).constData(), &st) == 0;
}
} // namespace

JobNames::JobNames(const QString &strFolder) : m_strFolder(strFolder) {}

JobNames::~JobNames()
{
    Release();
}

QString JobNames::Path(int k) const
{
    return m_strFolder + QLatin1Char('/') + m_names.at(k);
}

bool JobNames::Claim(const std::function<QStringList(const QString &)> &namesOf)
{
    Release();
    for (int nJob = 1; nJob < 100000; ++nJob) {
        const QStringList names = namesOf(nJob == 1 ? QString() : QStringLiteral("-%1").arg(nJob));
        bool bTaken = false;
        for (const QString &strName : names)
            bTaken = bTaken || Taken(m_strFolder + QLatin1Char('/') + strName);
        if (bTaken)
            continue;
        // Another job may take a name between the look and the claim: then
        // this number is given up and the next one tried.
        int nError = 0;
        for (const QString &strName : names) {
            const QByteArray path = QFile::encodeName(m_strFolder + QLatin1Char('/') + strName);
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0) {
                nError = errno;
                break;
            }
            ::close(fd);
            m_names << strName;
            m_kept << false;
        }
        if (m_names.size() == names.size())
            return true;
        Release();
        if (nError != EEXIST)
            return false;
    }
    return false;
}

bool JobNames::MoveInto(const QString &strFrom, int k)
{
    const QByteArray from = QFile::encodeName(strFrom);
    const QByteArray to = QFile::encodeName(Path(k));
    // The file and its claim change places and the claim goes: a file
    // renamed over another is written out to the disk at once by some file
    // systems (ext4), which holds up the end of the job for no gain. Where
    // no exchange is offered, the rename replaces the claim.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0)
        ::unlink(from.constData());
    else if (::rename(from.constData(), to.constData()) != 0)
        return false;
    m_kept[k] = true;
    return true;
}

void JobNames::Keep(int k)
{
    m_kept[k] = true;
}

QStringList JobNames::KeepWritten()
{
    QStringList written;
    for (int k = 0; k < m_names.size(); ++k) {
        if (QFileInfo(Path(k)).size() > 0) {
            m_kept[k] = true;
            written << m_names[k];
        }
    }
    Release();
    return written;
}

void JobNames::Release()
{
    for (int k = 0; k < m_names.size(); ++k) {
        if (!m_kept[k])
            ::unlink(QFile::encodeName(Path(k)).constData());
    }
    m_names.clear();
    m_kept.clear();
}
