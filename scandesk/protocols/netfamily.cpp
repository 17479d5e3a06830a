/*
 * Runs the request cycle of the HTTP families. StartNetwork builds a fresh access manager wired to
 * finished and links the single-shot timer to NetworkTimeout; Watch then starts the timer and the
 * size limit for each request sent. Either the reply or the timeout reaches the family's OnReply.
 * Once EndJob sets m_bEnded, both finished and NetworkTimeout return before OnReply, so a job
 * makes its final report only once.
 */
#include "netfamily.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>

#include "logging.h"
#include "scanobj.h"

namespace {
constexpr int kReplyTimeoutMs = 60000;
constexpr char kTooLargeProperty[] = "kestTooLarge";
}

void NetFamily::StartNetwork(ScanObj &scan)
{
    m_pScan = &scan;
    m_bEnded = false;
    // Deleting the previous job's manager first keeps one manager per job; the new one is parented
    // to this object.
    delete m_pManager;
    m_pManager = new QNetworkAccessManager(this);
    connect(m_pManager, &QNetworkAccessManager::finished, this, &NetFamily::finished);
    m_timer.setSingleShot(true);
    // Dropping the timer's earlier connections to this object before connecting again keeps a
    // second StartNetwork from making one timeout call NetworkTimeout twice.
    m_timer.disconnect(this);
    connect(&m_timer, &QTimer::timeout, this, &NetFamily::NetworkTimeout);
}

void NetFamily::LimitReply(QNetworkReply *pReply, qint64 nMaxBytes)
{
    // A device that sends or announces more than the reply can hold is cut
    // off as soon as that shows, before the body fills memory.
    connect(pReply, &QNetworkReply::downloadProgress, pReply, [pReply, nMaxBytes](qint64 nGot, qint64 nTotal) {
        // The property check makes the log and the abort happen only once, though downloadProgress
        // keeps firing; nTotal is -1 while the size is unknown, so then only nGot can trip the
        // limit.
        if ((nGot > nMaxBytes || nTotal > nMaxBytes) && !TooLarge(pReply)) {
            OutputString(QStringLiteral("reply of %1 bytes refused (at most %2)").arg(std::max(nGot, nTotal)).arg(nMaxBytes));
            pReply->setProperty(kTooLargeProperty, true);
            pReply->abort();
        }
    });
}

bool NetFamily::TooLarge(QNetworkReply *pReply)
{
    return pReply->property(kTooLargeProperty).toBool();
}

void NetFamily::Watch(QNetworkReply *pReply, const char *pszRequest, qint64 nMaxBytes)
{
    m_timer.start(kReplyTimeoutMs);
    LimitReply(pReply, nMaxBytes);
    const bool bError = pReply->error() != QNetworkReply::NoError;
    OutputString(QLatin1String(bError ? "Error" : "NoError"));
    OutputString(QLatin1String(pszRequest) + QStringLiteral("()------>"));
}

void NetFamily::finished(QNetworkReply *pReply)
{
    // deleteLater comes before the m_bEnded check, so replies that arrive after the job ended are
    // freed too.
    pReply->deleteLater();
    m_timer.stop();
    if (m_bEnded)
        return;
    OnReply(pReply);
}

void NetFamily::NetworkTimeout()
{
    m_timer.stop();
    if (m_bEnded)
        return;
    // OnReply gets null for a timeout; the manager is then scheduled for deletion and forgotten,
    // so the next StartNetwork does not delete it a second time.
    OnReply(nullptr);
    if (m_pManager)
        m_pManager->deleteLater();
    m_pManager = nullptr;
}

void NetFamily::EndJob(int nCode)
{
    if (m_bEnded)
        return;
    m_bEnded = true;
    m_timer.stop();
    m_pScan->ReportStatus(nCode);
    m_pScan->CloseScanHandle();
}

bool NetFamily::Failed(QNetworkReply *pReply)
{
    if (pReply->error() != QNetworkReply::NoError)
        return true;
    const int nHttp = pReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A status of 0 means the reply carried no HTTP status and counts as success; e.g. 204 passes,
    // while 302 or 404 fail.
    return nHttp != 0 && (nHttp < 200 || nHttp >= 300);
}

QByteArray NetFamily::Body(QNetworkReply *pReply)
{
    return pReply->readAll();
}
