// The common ground of the HTTP families (SOAP and JSON): the job's access
// manager, the 60-second reply timer and the one final report of a job whose
// steps run in reply handlers on the scan worker's event loop.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include "scanfamily.h"

class QNetworkAccessManager;
class QNetworkReply;

class NetFamily : public QObject, public ScanFamily {
    Q_OBJECT
public:
    // Largest reply body a device may send (an A3 colour page as JPEG is far smaller).
    static constexpr qint64 kMaxReplyBytes = 256ll << 20;

protected:
    // A new access manager and timer for the job of `scan`.
    void StartNetwork(ScanObj &scan);
    // Watches a request just sent: its reply goes to OnReply, and a reply
    // that does not come within 60 seconds ends the job with 4.
    void Watch(QNetworkReply *pReply, const char *pszRequest);
    // The reply of the pending request, or null when it timed out.
    virtual void OnReply(QNetworkReply *pReply) = 0;
    // Ends the job with its final report; later replies are ignored.
    void EndJob(int nCode);
    // Whether a reply failed: a network error, an HTTP error status or a
    // body over the limit.
    static bool Failed(QNetworkReply *pReply);
    // The body of a reply, bounded by kMaxReplyBytes (empty when over it).
    static QByteArray Body(QNetworkReply *pReply);

    ScanObj *m_pScan = nullptr;
    QPointer<QNetworkAccessManager> m_pManager;
    QTimer m_timer;
    bool m_bEnded = false;

private:
    void finished(QNetworkReply *pReply);
    void NetworkTimeout();
};
