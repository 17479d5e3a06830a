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
    // Largest reply a device may send to a request that carries no page
    // (states, job ids, the start of a job).
    static constexpr qint64 kMaxAnswerBytes = 64 * 1024;

    // Aborts the reply once its body grows past nMaxBytes (or announces
    // more); TooLarge tells afterwards.
    static void LimitReply(QNetworkReply *pReply, qint64 nMaxBytes);
    static bool TooLarge(QNetworkReply *pReply);

protected:
    // A new access manager and timer for the job of `scan`.
    void StartNetwork(ScanObj &scan);
    // Watches a request just sent: its reply goes to OnReply, a reply that
    // does not come within 60 seconds ends the job with 4, and one longer
    // than nMaxBytes with 5.
    void Watch(QNetworkReply *pReply, const char *pszRequest, qint64 nMaxBytes = kMaxAnswerBytes);
    // The reply of the pending request, or null when it timed out.
    virtual void OnReply(QNetworkReply *pReply) = 0;
    // Ends the job with its final report; later replies are ignored.
    void EndJob(int nCode);
    // Whether a reply failed: a network error, an HTTP error status or a
    // body over the limit.
    static bool Failed(QNetworkReply *pReply);
    // The body of a reply (within its limit).
    static QByteArray Body(QNetworkReply *pReply);

    ScanObj *m_pScan = nullptr;
    QPointer<QNetworkAccessManager> m_pManager;
    QTimer m_timer;
    bool m_bEnded = false;

private:
    void finished(QNetworkReply *pReply);
    void NetworkTimeout();
};
