#include "filelocker.h"

#include <QDebug>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

FileLocker::FileLocker(const char *pszPath)
{
    std::strncpy(m_szPath, pszPath ? pszPath : "", sizeof(m_szPath) - 1);
    m_szPath[sizeof(m_szPath) - 1] = '\0';
}

FileLocker::~FileLocker()
{
    unlock();
}

// Opens the lock file without following a link planted in the shared folder.
// The file is made usable by every user only when this process created it.
static int OpenLockFile(const char *pszPath)
{
    int fd = ::open(pszPath, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
        ::fchmod(fd, 0666);
        return fd;
    }
    if (errno != EEXIST)
        return -1;
    fd = ::open(pszPath, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int FileLocker::Take(int nOperation)
{
    if (m_fd >= 0)
        return 0;
    const int fd = OpenLockFile(m_szPath);
    if (fd < 0) {
        qDebug("fopen failed!!!");
        return -1;
    }
    const int nRet = ::flock(fd, nOperation);
    if (nRet != 0) {
        qDebug("lock file %s failed!!!", m_szPath);
        ::close(fd);
        return nRet;
    }
    qDebug("lock file %s succ!!!", m_szPath);
    m_fd = fd;
    return 0;
}

int FileLocker::lock()
{
    return Take(LOCK_EX);
}

int FileLocker::trylock()
{
    return Take(LOCK_EX | LOCK_NB);
}

int FileLocker::unlock()
{
    // The file stays: removing it would let two processes lock different files.
    if (m_fd >= 0) {
        if (::flock(m_fd, LOCK_UN) == 0)
            qDebug("unlock file %s succ!!!", m_szPath);
        else
            qDebug("unlock file %s failed!!!", m_szPath);
        ::close(m_fd);
        m_fd = -1;
    }
    return 0;
}

const char *GetScanLockPath()
{
    static const char *const pszPath = [] {
        const char *pszEnv = std::getenv("KEST_SCANDESK_LOCK");
        return (pszEnv && *pszEnv) ? pszEnv : "/tmp/.veloraScanDesk.lock";
    }();
    return pszPath;
}
