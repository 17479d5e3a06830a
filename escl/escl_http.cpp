/*
 * Serves HTTP with libmicrohttpd, driven from the Qt event loop instead of the daemon's own
 * threads. Start configures the daemon in epoll mode, and then a socket notifier on its epoll
 * descriptor and a 500 ms timer both call Run, which lets the daemon do the work that is ready.
 * The daemon calls OnAccess for each request; OnAccess collects the body into a per-request
 * Exchange and hands it to Answer, which builds an EsclRequest, calls the handler and queues its
 * reply. A reply that must wait suspends its connection into m_waiting, where the timer looks for
 * closed clients and, every tenth tick, hands the request to its handler again.
 */
#include "escl_http.h"

#include <QFile>
#include <QSocketNotifier>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {
// Headers and the request line of one request fit in this much memory.
constexpr size_t kHeaderMemory = 32 * 1024;
constexpr int kTickMs = 500;
// With the 500 ms tick, every waiting request is handed to its handler again at least every 10 ×
// 500 ms = 5 s, even when nothing calls WakeWaiting; closed clients are looked for on every tick.
constexpr int kRewakeTicks = 10;
// Bounds the MHD_run calls made by one Run, so that a steady flow of ready work cannot keep the Qt
// event loop from its other events.
constexpr int kRunsPerWake = 64;
// A certificate chain or key is a few KB.
constexpr qint64 kMaxPemBytes = 1024 * 1024;

// Reads one byte more than the limit, so a file of exactly 1 MiB passes while a larger one shows
// up as oversized without being read whole. It fails with a message naming the file when the file
// cannot be opened, is empty, is too large or has no PEM begin line.
bool ReadPem(const QString &strFile, QByteArray &pem, QString &strError)
{
    QFile file(strFile);
    if (!file.open(QIODevice::ReadOnly)) {
        strError = QStringLiteral("cannot read %1: %2").arg(strFile, file.errorString());
        return false;
    }
    pem = file.read(kMaxPemBytes + 1);
    if (pem.isEmpty() || pem.size() > kMaxPemBytes || !pem.contains("-----BEGIN ")) {
        strError = QStringLiteral("%1 is not a PEM file").arg(strFile);
        return false;
    }
    return true;   // QByteArray keeps a NUL after the text, as the daemon wants
}
} // namespace

// Per-request state that the daemon keeps in *ppState from the first OnAccess call until
// OnCompleted. It holds the body read so far, whether the body passed kEsclMaxBody, and the
// reply's callbacks, which are carried between handlings of a suspended request.
struct EsclHttpServer::Exchange {
    QByteArray body;
    bool bTooLarge = false;
    bool bGone = false;                  // the waiting client closed its connection
    std::function<void()> onLost;
    std::function<EsclReply()> again;
};

EsclHttpServer::EsclHttpServer(Handler handler, QObject *parent) : QObject(parent), m_handler(std::move(handler))
{
    // The order matters: closed clients are dropped first so that they are not woken as if still
    // waiting, then the periodic wake runs, then Run lets the daemon process whatever was resumed.
    connect(&m_tick, &QTimer::timeout, this, [this] {
        CheckWaiting();
        // Now and then a waiting request is handled again, so that its
        // handler sees the client is still there.
        if (++m_nTicks % kRewakeTicks == 0)
            WakeWaiting();
        Run();
    });
}

EsclHttpServer::~EsclHttpServer()
{
    // Suspended connections are resumed before the daemon is stopped, since libmicrohttpd does not
    // let a daemon stop while connections are suspended.
    if (m_pDaemon) {
        for (const Waiting &w : m_waiting)
            MHD_resume_connection(w.pConnection);
        m_waiting.clear();
        MHD_stop_daemon(m_pDaemon);
    }
}

bool EsclHttpServer::Start(const QString &strListen, int nPort, const QString &strTlsCert, const QString &strTlsKey,
                           QString &strError)
{
    sockaddr_in v4 = {};
    sockaddr_in6 v6 = {};
    const sockaddr *pAddr = nullptr;
    unsigned int nFlags = MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
    // localhost maps to the IPv4 loopback only, so it takes the numeric IPv4 branch below. A name
    // that neither inet_pton call can parse is refused with the message in the last branch.
    const QByteArray host = strListen == QLatin1String("localhost") ? QByteArray("127.0.0.1") : strListen.toLatin1();
    // With "*" pAddr stays null, so no address is bound and MHD_USE_DUAL_STACK listens on every
    // IPv4 and IPv6 address.
    if (strListen == QLatin1String("*")) {
        nFlags |= MHD_USE_DUAL_STACK;
    } else if (inet_pton(AF_INET, host.constData(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(static_cast<uint16_t>(nPort));
        pAddr = reinterpret_cast<const sockaddr *>(&v4);
    } else if (inet_pton(AF_INET6, host.constData(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(static_cast<uint16_t>(nPort));
        pAddr = reinterpret_cast<const sockaddr *>(&v6);
        nFlags |= MHD_USE_IPv6;
    } else {
        strError = QStringLiteral("cannot listen on \"%1\": give localhost, * or a numeric address").arg(strListen);
        return false;
    }
    // The completion callback gets this object as its closure, as OnAccess does, so both static
    // callbacks reach the server through their void pointer.
    std::vector<MHD_OptionItem> options = {
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(kHeaderMemory), nullptr},
        {MHD_OPTION_CONNECTION_LIMIT, kEsclMaxConnections, nullptr},
        {MHD_OPTION_PER_IP_CONNECTION_LIMIT, kEsclMaxConnectionsPerAddress, nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, kEsclIdleSeconds, nullptr},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&EsclHttpServer::OnCompleted), this},
    };
    // v4 and v6 live in this stack frame until Start returns, which covers the MHD_start_daemon
    // call that reads them.
    if (pAddr)
        options.push_back({MHD_OPTION_SOCK_ADDR, 0, const_cast<sockaddr *>(pAddr)});
    if (!strTlsCert.isEmpty()) {
        if (MHD_is_feature_supported(MHD_FEATURE_TLS) != MHD_YES) {
            strError = QStringLiteral("this libmicrohttpd cannot serve HTTPS");
            return false;
        }
        // The certificate is read before the key, so a bad certificate file is reported by its own
        // name and the key is not read.
        if (!ReadPem(strTlsCert, m_tlsCert, strError) || !ReadPem(strTlsKey, m_tlsKey, strError))
            return false;
        nFlags |= MHD_USE_TLS;
        options.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char *>(m_tlsCert.constData())});
        options.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char *>(m_tlsKey.constData())});
    }
    options.push_back({MHD_OPTION_END, 0, nullptr});
    // Port 0 asks the system for a free port. The option vector goes in as one MHD_OPTION_ARRAY
    // entry and is ended by its own MHD_OPTION_END.
    m_pDaemon = MHD_start_daemon(nFlags, static_cast<uint16_t>(nPort), nullptr, nullptr,
                                 &EsclHttpServer::OnAccess, this,
                                 MHD_OPTION_ARRAY, options.data(), MHD_OPTION_END);
    if (!m_pDaemon) {
        strError = m_tlsCert.isEmpty()
                       ? QStringLiteral("cannot listen on %1 port %2 (in use?)").arg(strListen).arg(nPort)
                       : QStringLiteral("cannot serve HTTPS on %1 port %2 (port in use, or the certificate and key do not match?)")
                             .arg(strListen).arg(nPort);
        return false;
    }
    // The bound port is read back so that Port gives the real port when nPort was 0; the value
    // passed in stays when the daemon cannot tell.
    const MHD_DaemonInfo *pInfo = MHD_get_daemon_info(m_pDaemon, MHD_DAEMON_INFO_BIND_PORT);
    m_nPort = pInfo ? pInfo->port : nPort;
    pInfo = MHD_get_daemon_info(m_pDaemon, MHD_DAEMON_INFO_EPOLL_FD);
    // The epoll descriptor turns readable whenever a listening or connection socket has work, so
    // this notifier drives the daemon between ticks.
    m_pNotifier = new QSocketNotifier(pInfo->epoll_fd, QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &EsclHttpServer::Run);
    m_tick.start(kTickMs);
    return true;
}

void EsclHttpServer::Run()
{
    if (!m_pDaemon)
        return;
    // One call may leave work that is ready now (more connections to
    // accept, data already read): run until only waiting is left.
    for (int i = 0; i < kRunsPerWake; ++i) {
        // MHD_run handles what is ready now. A timeout of 0 means more work is due at once and the
        // loop goes on, up to 64 rounds. A positive timeout, or none at all, ends the loop and
        // leaves the rest to the notifier and the tick.
        MHD_run(m_pDaemon);
        MHD_UNSIGNED_LONG_LONG nTimeout = 0;
        if (MHD_get_timeout(m_pDaemon, &nTimeout) != MHD_YES || nTimeout > 0)
            break;
    }
}

// Resuming makes the daemon call OnAccess again for each request, which reaches Answer with the
// kept Exchange.
void EsclHttpServer::WakeWaiting()
{
    if (m_waiting.empty())
        return;
    for (const Waiting &w : m_waiting)
        MHD_resume_connection(w.pConnection);
    // Cleared after resuming; a request that still cannot be answered is put back by Answer when
    // its handler sets bWait again.
    m_waiting.clear();
    // Run is queued for the event loop instead of being called here. A caller inside a handler,
    // and so inside MHD_run, therefore does not run the daemon again from within it.
    QTimer::singleShot(0, this, &EsclHttpServer::Run);
}

void EsclHttpServer::CheckWaiting()
{
    std::list<Waiting> gone;
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        // Without connection info n stays 0, so that entry counts as gone.
        const MHD_ConnectionInfo *pInfo = MHD_get_connection_info(it->pConnection, MHD_CONNECTION_INFO_CONNECTION_FD);
        char c = 0;
        // A one-byte MSG_PEEK recv looks without consuming anything. A result of 0 means the
        // client closed, and an error other than would-block or an interrupt means the socket
        // failed; both move the entry to gone. Pending data or nothing yet keeps the request
        // waiting.
        const ssize_t n = pInfo ? recv(pInfo->connect_fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) : 0;
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            gone.splice(gone.end(), m_waiting, it++);
        else
            ++it;
    }
    // Told after the list is settled: a handler may wake the others.
    for (const Waiting &w : gone) {
        // bGone makes the next Answer for this exchange reply 503 without calling the handler.
        // onLost is moved out and cleared first, so OnCompleted cannot call it a second time.
        w.pExchange->bGone = true;
        const std::function<void()> onLost = std::move(w.pExchange->onLost);
        w.pExchange->onLost = nullptr;
        MHD_resume_connection(w.pConnection);
        if (onLost)
            onLost();
    }
    // Run lets the daemon process the resumed connections now instead of at the next tick.
    if (!gone.empty())
        Run();
}

// libmicrohttpd calls this several times for one request: first with *ppState null, then once per
// body chunk, then with a size of 0 when the upload is complete. A resumed connection gets one
// more call.
MHD_Result EsclHttpServer::OnAccess(void *pCls, MHD_Connection *pConnection, const char *pszUrl, const char *pszMethod,
                             const char *, const char *pData, size_t *pnSize, void **ppState)
{
    auto *pSelf = static_cast<EsclHttpServer *>(pCls);
    auto *pExchange = static_cast<Exchange *>(*ppState);
    if (!pExchange) {
        pExchange = new Exchange;
        *ppState = pExchange;
        // A body announced larger than any document is refused before it is read.
        const char *pszLength = MHD_lookup_connection_value(pConnection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
        // Example: Content-Length 70000 exceeds 65536, so bTooLarge is set and the request goes
        // straight to Answer with bBodyTooLarge. Otherwise the first call only registers the
        // Exchange.
        if (pszLength && QByteArray(pszLength).toLongLong() > kEsclMaxBody)
            pExchange->bTooLarge = true;
        else
            return MHD_YES;
    }
    if (*pnSize > 0 && !pExchange->bTooLarge) {
        // Each chunk is checked against the limit before it is appended. Example: with 60000 bytes
        // held, an 8000-byte chunk makes 68000 > 65536, so the body is dropped and the request is
        // answered as too large.
        if (pExchange->body.size() + static_cast<qint64>(*pnSize) > kEsclMaxBody) {
            pExchange->bTooLarge = true;
            pExchange->body.clear();
        } else {
            // Setting *pnSize to 0 tells the daemon the whole chunk was taken.
            pExchange->body.append(pData, static_cast<int>(*pnSize));
            *pnSize = 0;
            return MHD_YES;
        }
    }
    // Reached once the body is complete (size 0), after a resume, or when the body is too large.
    return pSelf->Answer(pConnection, *pExchange, pszUrl, pszMethod);
}

// Asks the handler, or on a later handling the reply's again callback, and queues the reply. A
// client already gone gets a 503 without either being called.
MHD_Result EsclHttpServer::Answer(MHD_Connection *pConnection, Exchange &exchange, const char *pszUrl, const char *pszMethod)
{
    EsclRequest request;
    request.method = pszMethod;
    request.strPath = QString::fromUtf8(pszUrl);
    request.body = exchange.body;
    request.bBodyTooLarge = exchange.bTooLarge;
    EsclReply reply;
    if (exchange.bGone) {
        reply.nStatus = MHD_HTTP_SERVICE_UNAVAILABLE;   // nobody reads it
    } else {
        reply = exchange.again ? exchange.again() : m_handler(request);
    }
    // Each handling replaces the kept callbacks, so a request woken several times keeps only the
    // latest onLost and again.
    exchange.onLost = reply.onLost;
    exchange.again = reply.again;
    if (reply.bWait) {
        // MHD_YES without a queued response keeps the suspended connection open; the Exchange
        // stays in *ppState for the next handling.
        MHD_suspend_connection(pConnection);
        m_waiting.push_back({pConnection, &exchange});
        return MHD_YES;
    }
    MHD_Response *pResponse = nullptr;
    if (!reply.strFile.isEmpty()) {
        // The open descriptor keeps the page while the name goes at once.
        const int fd = open(QFile::encodeName(reply.strFile).constData(), O_RDONLY | O_CLOEXEC);
        QFile::remove(reply.strFile);
        struct stat st = {};
        if (fd >= 0 && fstat(fd, &st) == 0)
            pResponse = MHD_create_response_from_fd(static_cast<uint64_t>(st.st_size), fd);
        if (!pResponse) {
            if (fd >= 0)
                close(fd);
            reply.nStatus = MHD_HTTP_INTERNAL_SERVER_ERROR;
            reply.type.clear();
            exchange.onLost = nullptr;
        }
    }
    // Also builds the 500 above. MUST_COPY gives the daemon its own copy, since reply is destroyed
    // when Answer returns.
    if (!pResponse)
        pResponse = MHD_create_response_from_buffer(static_cast<size_t>(reply.body.size()), reply.body.data(),
                                                    MHD_RESPMEM_MUST_COPY);
    if (!pResponse)
        return MHD_NO;
    if (!reply.type.isEmpty())
        MHD_add_response_header(pResponse, MHD_HTTP_HEADER_CONTENT_TYPE, reply.type.constData());
    if (!reply.location.isEmpty())
        MHD_add_response_header(pResponse, MHD_HTTP_HEADER_LOCATION, reply.location.constData());
    MHD_add_response_header(pResponse, MHD_HTTP_HEADER_CACHE_CONTROL, "no-cache");
    const MHD_Result nResult = MHD_queue_response(pConnection, static_cast<unsigned int>(reply.nStatus), pResponse);
    // Queuing holds its own reference, so this one is released now and the daemon frees the
    // response once it is sent.
    MHD_destroy_response(pResponse);
    return nResult;
}

// Called when the daemon is done with a request. Any ending other than a complete send, such as a
// closed client, a timeout or a shutdown, calls onLost; then the Exchange made in OnAccess is
// freed.
void EsclHttpServer::OnCompleted(void *, MHD_Connection *, void **ppState, MHD_RequestTerminationCode nTerm)
{
    auto *pExchange = static_cast<Exchange *>(*ppState);
    if (!pExchange)
        return;
    if (nTerm != MHD_REQUEST_TERMINATED_COMPLETED_OK && pExchange->onLost)
        pExchange->onLost();
    delete pExchange;
    *ppState = nullptr;
}
