/*
 * Picks and checks the per-user data folder and creates the debug flag file in it. CreateDataPath
 * tries the shared folder's per-user entry (in embedded mode a folder under home) and falls back
 * to a hidden folder under home. AcceptOrCreate admits a candidate only when its parent is safe
 * and the folder, created with mode 0700 when absent, passes IsPrivateFolder. CreateLogFlagFile
 * uses g_strOpenDebugTxt, so it must follow a successful CreateDataPath.
 */
#include "datapath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "appglobals.h"
#include "logging.h"

bool IsPrivateFolder(const QString &strPath)
{
    struct stat st;
    // lstat, not stat: a symbolic link is not a folder here, so a link to a folder is refused.
    if (::lstat(QFile::encodeName(strPath).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A folder that holds a per-user folder: others must not be able to replace
// that folder, so a shared folder that others can write to must be sticky.
static bool IsSafeParent(const QString &strPath)
{
    struct stat st;
    if (::stat(QFile::encodeName(strPath).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // The parent must belong to root or the caller; group- or world-writable parents also need the
    // sticky bit.
    if (st.st_uid != 0 && st.st_uid != ::getuid())
        return false;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (st.st_mode & S_ISVTX) != 0;
}

static bool AcceptOrCreate(const QString &strCandidate)
{
    if (!IsSafeParent(QFileInfo(strCandidate).absolutePath()))
        return false;
    // A dangling symbolic link makes exists() false but isSymLink() true, so no folder is made and
    // IsPrivateFolder then refuses the link.
    if (!QFileInfo::exists(strCandidate) && !QFileInfo(strCandidate).isSymLink() &&
        ::mkdir(QFile::encodeName(strCandidate).constData(), 0700) != 0)
        return false;
    return IsPrivateFolder(strCandidate);
}

static QString HomeFolder(const struct passwd *pw)
{
    // HOME names the folder of the desktop session; the password database
    // answers when it is not set.
    const QByteArray home = qgetenv("HOME");
    if (home.startsWith('/'))
        return QDir::cleanPath(QFile::decodeName(home));
    return pw ? QFile::decodeName(pw->pw_dir) : QString();
}

bool CreateDataPath()
{
    const struct passwd *pw = ::getpwuid(::getuid());
    const QString strHome = HomeFolder(pw);
    g_strUserName = pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
    g_strHostName = QSysInfo::machineHostName();

    QString strCandidate = g_bSDKWeb ? strHome + QLatin1Char('/') + g_strFolderName
                                     : g_strFolderName + QLatin1Char('/') + g_strUserName;
    bool bAccepted = !g_strUserName.isEmpty() && AcceptOrCreate(strCandidate);
    if (!bAccepted) {
        const QString strFailed = QStringLiteral("Create DataPath false : %1").arg(strCandidate);
        // The fallback also changes g_strFolderName; if it fails too, the warning names the first
        // candidate.
        g_strFolderName = QStringLiteral(".com.velora.scandesk");
        strCandidate = strHome + QLatin1Char('/') + g_strFolderName;
        bAccepted = !strHome.isEmpty() && AcceptOrCreate(strCandidate);
        if (!bAccepted) {
            qWarning("%s", qPrintable(strFailed));
            return false;
        }
    }
    g_strDataPath = strCandidate;
    g_strOpenDebugTxt = g_strDataPath + QStringLiteral("/scandesk.conf");
    OutputString(g_strDataPath);
    return true;
}

void CreateLogFlagFile()
{
    const QByteArray path = QFile::encodeName(g_strOpenDebugTxt);
    // O_EXCL with O_NOFOLLOW creates only a new file and never follows a link at this path; an
    // existing entry reports EEXIST.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    if (errno == EEXIST)
        OutputString(QStringLiteral("scandesk.conf exist."));
    else
        OutputString(QStringLiteral("create scandesk.conf file: open file false"));
}
