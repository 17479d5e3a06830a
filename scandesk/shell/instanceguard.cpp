#include "instanceguard.h"

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "appglobals.h"
#include "logging.h"

void SetOwnProcessName()
{
    // The kernel keeps 15 characters of a process name.
    ::prctl(PR_SET_NAME, g_strProcessName.toLocal8Bit().left(15).constData(), 0, 0, 0);
}

int GetUidByPid(int nPid)
{
    struct stat st;
    const QByteArray path = "/proc/" + QByteArray::number(nPid);
    if (::stat(path.constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_uid);
}

// The instance holds an exclusive lock on this file for its whole life and
// keeps its pid in it; the kernel drops the lock when the process ends,
// however it ends. The runtime folder is the user's own (mode 0700), and
// embedded mode has a file of its own through its process name.
static QString InstanceLockPath()
{
    const QString strFolder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return strFolder.isEmpty() ? QString() : strFolder + QLatin1Char('/') + g_strProcessName + QStringLiteral(".pid");
}

// The pid the instance wrote, once it is a live process of this user.
static int ReadInstancePid(int fd)
{
    char szText[32] = {};
    const ssize_t nRead = ::pread(fd, szText, sizeof(szText) - 1, 0);
    bool bNumber = false;
    const int nPid = QByteArray(szText, nRead > 0 ? static_cast<int>(nRead) : 0).trimmed().toInt(&bNumber);
    return bNumber && nPid > 0 && GetUidByPid(nPid) == static_cast<int>(::getuid()) ? nPid : -1;
}

int GetPerPID()
{
    static int s_fdHeld = -1;   // this process is the instance
    if (s_fdHeld >= 0)
        return -1;
    const QString strPath = InstanceLockPath();
    if (strPath.isEmpty())
        return -1;   // no runtime folder: nothing to meet in, start alone
    const int fd = ::open(QFile::encodeName(strPath).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        const QByteArray pid = QByteArray::number(static_cast<int>(::getpid())) + '\n';
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), pid.size(), 0) != pid.size())
            OutputString(QStringLiteral("cannot write the instance file %1").arg(strPath));
        s_fdHeld = fd;
        return -1;
    }
    // The instance writes its pid right after taking the lock: give it a
    // moment when this start came just after it.
    int nPid = ReadInstancePid(fd);
    for (int i = 0; nPid < 0 && i < 100; ++i) {
        ::usleep(10000);
        nPid = ReadInstancePid(fd);
    }
    ::close(fd);
    return nPid;
}

int drop_root_privileges()
{
    return 0;
}
