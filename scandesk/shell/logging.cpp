/*
 * Writes the debug log. Each OutputString call first rereads the flag file through IsLogEnabled.
 * Then, under one process-wide mutex, it appends a timestamped, CRLF-terminated line to
 * scandeskLog.txt in g_strDataPath, opening and closing the file every time. OutputString_Hex
 * formats bytes and logs them at level 3.
 */
#include "logging.h"

#include <QDateTime>
#include <QFile>
#include <QTextStream>

#include <fcntl.h>
#include <unistd.h>

#include <mutex>

#include "appglobals.h"

static std::mutex logfile_mutex;

bool IsLogEnabled()
{
    QFile flag(g_strOpenDebugTxt);
    if (g_strOpenDebugTxt.isEmpty() || !flag.open(QIODevice::ReadOnly))
        return false;
    QTextStream in(&flag);
    QString strWord;
    in >> strWord;
    // Only the first whitespace-separated word counts, and case is ignored, so OpenDebug=TRUE also
    // turns logging on.
    return strWord.compare(QLatin1String("OpenDebug=true"), Qt::CaseInsensitive) == 0;
}

void OutputString(const QString &strMsg, int nLevel)
{
    if (nLevel == 0 || !IsLogEnabled())
        return;
    std::lock_guard<std::mutex> lock(logfile_mutex);
    const QString strTime = QStringLiteral("(%1)").arg(
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    const QByteArray line =
        QStringLiteral("Debug: %1\t%2\r\n").arg(strTime, strMsg).toUtf8();
    const QByteArray path = QFile::encodeName(g_strDataPath + QStringLiteral("/scandeskLog.txt"));
    // Never follow a link planted under the log's name.
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const char *p = line.constData();
    qsizetype left = line.size();
    // write may take only part of the line; the loop resumes after the bytes written and stops on
    // an error or a zero return.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n <= 0)
            break;
        p += n;
        left -= n;
    }
    ::close(fd);
}

void OutputString_Hex(const QByteArray &bytes)
{
    QString strLine;
    strLine.reserve(bytes.size() * 3);
    for (const char c : bytes)
        strLine += QStringLiteral("%1 ").arg(static_cast<unsigned char>(c), 2, 16, QLatin1Char('0'));
    OutputString(strLine, 3);
}
