#include "instanceguard.h"

#include <QDir>
#include <QFile>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "appglobals.h"
#include "logging.h"

// The kernel keeps 15 characters of a process name.
static QByteArray KernelName()
{
    return g_strProcessName.toLocal8Bit().left(15);
}

void SetOwnProcessName()
{
    ::prctl(PR_SET_NAME, KernelName().constData(), 0, 0, 0);
}

int GetUidByPid(int nPid)
{
    struct stat st;
    const QByteArray path = "/proc/" + QByteArray::number(nPid);
    if (::stat(path.constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_uid);
}

// A process that has ended but was not yet reaped cannot show a window.
static bool IsZombie(int nPid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(nPid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readLine(1024);
    const int nEnd = line.lastIndexOf(')');
    return nEnd < 0 || line.mid(nEnd + 2, 1) == "Z";
}

int GetPerPID()
{
    // Reads the process table directly instead of running pgrep and ps.
    const QByteArray name = KernelName();
    const int nOwnPid = static_cast<int>(::getpid());
    const int nOwnUid = static_cast<int>(::getuid());
    int nFound = -1;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &strEntry : entries) {
        bool bNumber = false;
        const int nPid = strEntry.toInt(&bNumber);
        if (!bNumber || nPid == nOwnPid)
            continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(nPid));
        if (!comm.open(QIODevice::ReadOnly) || comm.readLine(260).trimmed() != name)
            continue;
        OutputString(QString::number(nPid));
        if (GetUidByPid(nPid) == nOwnUid && !IsZombie(nPid))
            nFound = nPid;
    }
    return nFound;
}

int drop_root_privileges()
{
    return 0;
}
