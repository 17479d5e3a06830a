// kest-escl's HTTP side on libmicrohttpd, run from the Qt event loop (the
// daemon's epoll descriptor under a socket notifier), so that requests are
// handled on the same thread as the jobs. Every request is bounded: header
// memory, body size, the number of connections and their idle time. A
// request whose answer is not ready yet (the next page of a job) is
// suspended and handled again whenever WakeWaiting is called; a waiting
// client that closes its connection is noticed and told to its handler.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <list>

#include <microhttpd.h>

class QSocketNotifier;

struct EsclRequest {
    QByteArray method;
    QString strPath;         // decoded path, without the query
    QByteArray body;
    bool bBodyTooLarge = false;
};

struct EsclReply {
    int nStatus = 200;
    QByteArray type;                 // Content-Type; empty for none
    QByteArray body;
    QByteArray location;             // Location header; empty for none
    QString strFile;                 // a file sent as the body and removed
    bool bWait = false;              // not ready: ask again after WakeWaiting
    std::function<EsclReply()> again;  // with bWait: what asks again (the handler when empty)
    std::function<void()> onLost;    // the client went away before the answer was whole
};

// Bounds of one request.
constexpr int kEsclMaxBody = 64 * 1024;
constexpr int kEsclMaxConnections = 128;
// One address may hold half of them, so that one client cannot shut out the rest.
constexpr int kEsclMaxConnectionsPerAddress = kEsclMaxConnections / 2;
constexpr int kEsclIdleSeconds = 30;

class EsclHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<EsclReply(const EsclRequest &)>;
    explicit EsclHttpServer(Handler handler, QObject *parent = nullptr);
    ~EsclHttpServer() override;

    // strListen: "localhost", "*" (every address) or a numeric address;
    // nPort 0 takes a free port; with a certificate and key (PEM files) it
    // speaks HTTPS only. False with a reason.
    bool Start(const QString &strListen, int nPort, const QString &strTlsCert, const QString &strTlsKey,
               QString &strError);
    int Port() const { return m_nPort; }
    // Hands every waiting request to the handler again.
    void WakeWaiting();

private:
    struct Exchange;
    struct Waiting {
        MHD_Connection *pConnection;
        Exchange *pExchange;
    };
    static MHD_Result OnAccess(void *pCls, MHD_Connection *pConnection, const char *pszUrl, const char *pszMethod,
                               const char *pszVersion, const char *pData, size_t *pnSize, void **ppState);
    static void OnCompleted(void *pCls, MHD_Connection *pConnection, void **ppState,
                            MHD_RequestTerminationCode nTerm);
    MHD_Result Answer(MHD_Connection *pConnection, Exchange &exchange, const char *pszUrl, const char *pszMethod);
    void Run();
    // Waiting clients whose connection has closed.
    void CheckWaiting();

    Handler m_handler;
    MHD_Daemon *m_pDaemon = nullptr;
    QSocketNotifier *m_pNotifier = nullptr;
    QTimer m_tick;
    int m_nPort = 0;
    // The daemon reads these while it runs.
    QByteArray m_tlsCert;
    QByteArray m_tlsKey;
    int m_nTicks = 0;
    std::list<Waiting> m_waiting;
};
