/*
 * Runs a simulated scanner on one IPv4 address. Start binds a listening TCP socket and, for each
 * discovery port that is not negative, a UDP socket, then starts a service thread. ServiceLoop
 * polls these sockets together with a wake pipe. It gives each accepted connection a Session whose
 * own thread runs a family's Serve, answers discovery datagrams on the service thread, and joins
 * sessions that have finished. Stop writes to the wake pipe to end the loop, then drops and joins
 * the remaining sessions before closing every descriptor; m_mutex guards the session list between
 * these paths.
 */
#include "scanner_sim.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sim_connection.h"
#include "sim_discovery.h"
#include "sim_usb_connection.h"

namespace {
// A device that does not speak the host's protocol yet: it keeps the
// connection open and ignores what it is sent.
class SilentFamily : public SimFamily {
public:
    // Reads and discards until ReadSome returns 0, which happens when the host closes, the read
    // fails or Drop shuts the socket down; the session thread then ends and can be reaped.
    void Serve(SimConnection &conn, const SimDevice &) override
    {
        char buf[4096];
        while (conn.ReadSome(buf, sizeof(buf)) > 0) {
        }
    }
};

// Returns a descriptor bound to strAddress:nPort, listening with a backlog of 8 when nType is a
// stream socket. nBoundPort gets the port actually bound, so nPort 0 reports the one the kernel
// chose. On any failure it returns -1 with strError set and the socket closed.
int BoundSocket(int nType, const std::string &strAddress, int nPort, int &nBoundPort, std::string &strError)
{
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(nPort));
    if (inet_pton(AF_INET, strAddress.c_str(), &addr.sin_addr) != 1) {
        strError = "not an IPv4 address: " + strAddress;
        return -1;
    }
    const int fd = ::socket(AF_INET, nType | SOCK_CLOEXEC, 0);
    const int nOn = 1;
    // SO_REUSEADDR lets the TCP port be bound again while earlier connections still linger in
    // TIME_WAIT.
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof(nOn)) != 0 ||
        ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0 ||
        (nType == SOCK_STREAM && ::listen(fd, 8) != 0)) {
        strError = "port " + std::to_string(nPort) + ": " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    socklen_t nLen = sizeof(addr);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &nLen);
    nBoundPort = ntohs(addr.sin_port);
    return fd;
}

// Resetting to -1 lets Stop run again, as the destructor does after a failed Start, without
// closing a descriptor twice.
void CloseFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}
} // namespace

// The session thread reads conn and sets bDone as its last step; ReapSessions joins the thread
// before the Session is destroyed.
struct ScannerSim::Session {
    std::unique_ptr<SimConnection> conn;
    std::thread thread;
    std::atomic<bool> bDone{false};
};

ScannerSim::ScannerSim(ScannerSimOptions options)
    : m_options(std::move(options)), m_factory(SimFamilyFactoryOf(m_options.nFamily, m_options.bUsb))
{
}

ScannerSim::~ScannerSim()
{
    Stop();
}

void ScannerSim::SetFamily(SimFamilyFactory factory)
{
    m_factory = std::move(factory);
}

// Presses get absolute due times from one start instant and are sorted by due time. For example,
// presses after 500 ms and 200 ms are stored with the 200 ms one first, and stable_sort keeps
// equal delays in option order.
bool ScannerSim::Start(std::string &strError)
{
    if (m_options.bUsb && !m_options.pushes.empty()) {
        m_push = std::make_shared<SimPushButton>();
        const auto start = std::chrono::steady_clock::now();
        for (const ScannerSimOptions::PushPress &press : m_options.pushes)
            m_push->presses.push_back({start + std::chrono::milliseconds(press.nAfterMs), press.cmd});
        std::stable_sort(m_push->presses.begin(), m_push->presses.end(),
                         [](const SimPushButton::Press &a, const SimPushButton::Press &b) { return a.due < b.due; });
    }
    m_listenFd = BoundSocket(SOCK_STREAM, m_options.strAddress, m_options.nTcpPort, m_nTcpPort, strError);
    if (m_listenFd < 0)
        return false;
    // A negative port turns that discovery service off. On failure, Stop closes the sockets bound
    // so far.
    if (m_options.nSlpPort >= 0) {
        m_slpFd = BoundSocket(SOCK_DGRAM, m_options.strAddress, m_options.nSlpPort, m_nSlpPort, strError);
        if (m_slpFd < 0) {
            Stop();
            return false;
        }
    }
    if (m_options.nMdnsPort >= 0) {
        m_mdnsFd = BoundSocket(SOCK_DGRAM, m_options.strAddress, m_options.nMdnsPort, m_nMdnsPort, strError);
        if (m_mdnsFd < 0) {
            Stop();
            return false;
        }
    }
    // Only a byte written to this pipe ends ServiceLoop, so it must exist before the service
    // thread starts.
    if (::pipe2(m_wakeFd, O_CLOEXEC) != 0) {
        strError = std::strerror(errno);
        Stop();
        return false;
    }
    m_service = std::thread(&ScannerSim::ServiceLoop, this);
    return true;
}

void ScannerSim::Stop()
{
    // The wake byte makes poll return at once instead of after its timeout. The join comes before
    // ReapSessions(true), so no Accept can add a session afterwards.
    if (m_service.joinable()) {
        const char c = 0;
        [[maybe_unused]] const ssize_t n = ::write(m_wakeFd[1], &c, 1);
        m_service.join();
    }
    ReapSessions(true);
    CloseFd(m_listenFd);
    CloseFd(m_slpFd);
    CloseFd(m_mdnsFd);
    CloseFd(m_wakeFd[0]);
    CloseFd(m_wakeFd[1]);
}

void ScannerSim::ServiceLoop()
{
    for (;;) {
        // poll ignores entries whose descriptor is -1, so the same four slots serve every
        // combination of enabled discovery ports.
        pollfd fds[4] = {{m_wakeFd[0], POLLIN, 0}, {m_listenFd, POLLIN, 0}, {m_slpFd, POLLIN, 0},
                         {m_mdnsFd, POLLIN, 0}};
        // The one-second timeout lets finished sessions be reaped even when nothing arrives.
        if (::poll(fds, 4, 1000) < 0 && errno != EINTR)
            return;
        // Any event on the wake pipe, including a hangup, ends the loop.
        if (fds[0].revents)
            return;
        if (fds[1].revents & POLLIN)
            Accept();
        if (fds[2].revents & POLLIN)
            Answer(m_slpFd, true);
        if (fds[3].revents & POLLIN)
            Answer(m_mdnsFd, false);
        ReapSessions(false);
    }
}

void ScannerSim::Accept()
{
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    ++m_nConnections;
    // A null factory, or a factory that returns null, falls back to SilentFamily, so the
    // connection is still counted and held open.
    std::unique_ptr<SimFamily> family = m_factory ? m_factory() : nullptr;
    if (!family) {
        std::fprintf(stderr, "kest-scansim: family %d has no protocol here; the connection stays idle\n",
                     m_options.nFamily);
        family = std::make_unique<SilentFamily>();
    }
    auto session = std::make_unique<Session>();
    if (m_options.bUsb)
        session->conn = std::make_unique<SimUsbConnection>(fd, m_options.strModel, m_push);
    else
        session->conn = std::make_unique<SimConnection>(fd);
    // The raw pointer stays valid inside the thread because the Session is only erased after
    // ReapSessions has joined that thread.
    Session *pSession = session.get();
    const SimDevice device{m_options.strModel, m_options.nFamily, m_options.play, m_options.strAddress};
    // device is copied into the lambda and the family is moved into it, so the thread owns both
    // for as long as it serves.
    session->thread = std::thread([pSession, device, fam = std::move(family)]() {
        fam->Serve(*pSession->conn, device);
        pSession->conn->Drop();
        // bDone is set after Drop, so a reaper that sees it joins a thread that is about to
        // return.
        pSession->bDone = true;
    });
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sessions.push_back(std::move(session));
}

// With bAll false, only sessions that have set bDone are joined. With bAll true, every session is
// joined, and one still serving is dropped first so that its blocking read returns.
void ScannerSim::ReapSessions(bool bAll)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        Session &session = **it;
        if (!bAll && !session.bDone) {
            ++it;
            continue;
        }
        if (!session.bDone)
            session.conn->Drop();
        session.thread.join();
        it = m_sessions.erase(it);
    }
}

void ScannerSim::Answer(int fd, bool bSlp)
{
    // 64 KiB holds any UDP datagram. The reply goes back to the address the request came from.
    SimBytes request(65536);
    sockaddr_storage from = {};
    socklen_t nFromLen = sizeof(from);
    const ssize_t n = ::recvfrom(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr *>(&from), &nFromLen);
    if (n <= 0)
        return;
    request.resize(static_cast<size_t>(n));
    SimBytes reply;
    // A request of the wrong kind for its socket gets no reply and is not counted in m_nAnswers.
    if (bSlp && IsSlpAttrRequest(request))
        reply = BuildSlpAttrReply(request, m_options.strModel);
    else if (!bSlp && IsMdnsScanQuery(request))
        reply = BuildMdnsReply(m_options.strModel);
    if (reply.empty())
        return;
    ++m_nAnswers;
    ::sendto(fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr *>(&from), nFromLen);
}
