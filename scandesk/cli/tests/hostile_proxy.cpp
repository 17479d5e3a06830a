/*
 * Runs a loopback TCP proxy between the host and a scanner simulator. An accept thread starts one
 * session thread for each connection. Each session forwards the host's bytes to the device and
 * frames the device's bytes with the layout; Deliver then passes each whole reply on, and spoils
 * only the one whose per-kind count across all sessions reaches nOccurrence. For layouts with
 * redirect, the start request's port is rewritten to a relay port, and the device's page stream
 * arriving there is relayed to the host's own port. One byte written to a pipe that nobody reads
 * keeps every poll awake, so all threads can stop.
 */
#include "hostile_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {
// Reads a big-endian unsigned 32-bit value at offset at; the caller has checked that 4 bytes are
// there. For example, 00 00 01 02 gives 258.
uint32_t Big32(const std::string &s, size_t at)
{
    const auto *p = reinterpret_cast<const unsigned char *>(s.data() + at);
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Reads little-endian: the bytes 0x34 0x12 give 0x1234.
uint32_t Little16(const std::string &s, size_t at)
{
    const auto *p = reinterpret_cast<const unsigned char *>(s.data() + at);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

uint32_t Little32(const std::string &s, size_t at)
{
    return Little16(s, at) | Little16(s, at + 2) << 16;
}

bool SendAll(int fd, const char *p, size_t n)
{
    while (n > 0) {
        // MSG_NOSIGNAL turns a vanished peer into a failed send instead of a SIGPIPE. The loop
        // covers partial sends, and an error or a zero-byte send returns false.
        const ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
        if (k <= 0)
            return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

bool SendAll(int fd, const std::string &s)
{
    return SendAll(fd, s.data(), s.size());
}

// Waits until the peer has acknowledged every byte sent on fd (it reads
// them), for 30 s at most.
void WaitTillTaken(int fd, const std::atomic<bool> &bStop)
{
    // SIOCOUTQ counts the bytes not yet acknowledged. The wait ends when that count is 0, when the
    // ioctl fails, on stop, or at the deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int nQueued = 0;
    while (!bStop && ::ioctl(fd, SIOCOUTQ, &nQueued) == 0 && nQueued > 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// HTTP: the header block's length and the body length it announces (-1:
// none), or false while the header block is incomplete.
bool HttpHead(const std::string &bytes, size_t &nHead, long long &nBody)
{
    const size_t nEnd = bytes.find("\r\n\r\n");
    if (nEnd == std::string::npos)
        return false;
    nHead = nEnd + 4;
    nBody = -1;
    std::string head = bytes.substr(0, nHead);
    // Lowercasing makes the header match case-insensitive. Searching after "\r\n" keeps the
    // request or status line from matching. The 17 characters skipped are exactly
    // "\r\ncontent-length:", and atoll skips the spaces that follow.
    std::transform(head.begin(), head.end(), head.begin(), [](char c) { return static_cast<char>(::tolower(c)); });
    const size_t nAt = head.find("\r\ncontent-length:");
    if (nAt != std::string::npos)
        nBody = std::atoll(head.c_str() + nAt + 17);
    return true;
}

size_t HttpMessage(const std::string &bytes, bool bRequest)
{
    size_t nHead = 0;
    long long nBody = 0;
    if (!HttpHead(bytes, nHead, nBody))
        return 0;
    // A request with no Content-Length has no body. A reply with none cannot be framed, so Serve
    // hands it on whole when the device closes.
    if (nBody < 0 && !bRequest)
        return 0;   // a reply without a length ends at the close
    nBody = std::max(nBody, 0LL);
    // With a 40-byte head and Content-Length 10, the message counts as complete only once 50 bytes
    // are buffered, and 50 is returned.
    return bytes.size() >= nHead + static_cast<size_t>(nBody) ? nHead + static_cast<size_t>(nBody) : 0;
}

// A listening socket on a free loopback port; -1 when that fails.
int Listen(int &nPort)
{
    // The zero port in addr lets the kernel pick a free one, and getsockname reads it back.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nLen = sizeof(addr);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0 && ::listen(fd, 8) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &nLen) == 0) {
        nPort = ntohs(addr.sin_port);
        return fd;
    }
    if (fd >= 0)
        ::close(fd);
    return -1;
}

int Connect(int nPort)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(nPort));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}
} // namespace

// Requests and replies share one framing: a 32-byte header plus the data length held big-endian at
// offset 20. A length of 100 gives a 132-byte message. The kind is the big-endian word at offset
// 4.
MessageLayout MFamilyLayout()
{
    MessageLayout layout;
    auto frame = [](const std::string &bytes) -> size_t {
        return bytes.size() >= 32 && bytes.size() >= 32 + size_t(Big32(bytes, 20)) ? 32 + Big32(bytes, 20) : 0;
    };
    layout.request = frame;
    layout.reply = [frame](const std::string &bytes, const std::string &) { return frame(bytes); };
    layout.kind = [](const std::string &reply, const std::string &) { return std::to_string(Big32(reply, 4)); };
    return layout;
}

MessageLayout JottaFamilyLayout()
{
    // Requests are 12 bytes, plus 128 for kSetSettings or 100 for kJobInformation, with the code
    // little-endian at offset 6. A reply to kQueryFeeder is a fixed 16 bytes; any other reply is
    // 12 bytes plus the little-endian length at offset 8.
    constexpr uint32_t kSetSettings = 7, kQueryFeeder = 11, kJobInformation = 46, kRequestData = 5;
    MessageLayout layout;
    layout.request = [=](const std::string &bytes) -> size_t {
        if (bytes.size() < 12)
            return 0;
        const uint32_t nCode = Little16(bytes, 6);
        const size_t n = 12 + (nCode == kSetSettings ? 128 : nCode == kJobInformation ? 100 : 0);
        return bytes.size() >= n ? n : 0;
    };
    layout.reply = [=](const std::string &bytes, const std::string &lastRequest) -> size_t {
        const bool bFeeder = lastRequest.size() >= 12 && Little16(lastRequest, 6) == kQueryFeeder;
        if (bytes.size() < 12)
            return 0;
        const size_t n = bFeeder ? 16 : 12 + size_t(Little32(bytes, 8));
        return bytes.size() >= n ? n : 0;
    };
    layout.kind = [=](const std::string &reply, const std::string &lastRequest) {
        const bool bData = lastRequest.size() >= 12 && Little16(lastRequest, 6) == kRequestData;
        // While the last request was kRequestData, replies are named "event" so that the data
        // phase can be picked apart from ordinary replies.
        return (bData ? "event " : "reply ") + std::to_string(Little16(reply, 6));
    };
    return layout;
}

MessageLayout HttpLayout()
{
    MessageLayout layout;
    layout.bHttp = true;
    layout.request = [](const std::string &bytes) { return HttpMessage(bytes, true); };
    layout.reply = [](const std::string &bytes, const std::string &) { return HttpMessage(bytes, false); };
    layout.kind = [](const std::string &, const std::string &request) -> std::string {
        // The kind comes from the request, not the reply. The first operation name found anywhere
        // in the request wins, so the order of this list matters.
        for (const char *pszOperation : {"RetrieveImage", "GetScannerElements", "CreateScanJob", "CancelJob"}) {
            if (request.find(pszOperation) != std::string::npos)
                return pszOperation;
        }
        // The last part of the path: "scannerstatus", "startScan".
        const size_t nSpace = request.find(' ');
        const size_t nEnd = request.find(' ', nSpace + 1);
        const std::string strPath = request.substr(nSpace + 1, nEnd - nSpace - 1);
        // For "POST /a/startScan HTTP/1.1" the path is "/a/startScan" and the kind is "startScan".
        return strPath.substr(strPath.rfind('/') + 1);
    };
    return layout;
}

MessageLayout HttpLLayout()
{
    MessageLayout layout = HttpLayout();
    layout.redirect = [](const std::string &request, int nRelayPort, int &nHostPort) {
        nHostPort = 0;
        size_t nHead = 0;
        long long nBody = 0;
        const size_t nKey = request.find("\"tcpPort\"");
        // Only a complete head followed by a body containing "tcpPort" is rewritten; anything else
        // passes unchanged, with nHostPort left at 0.
        if (!HttpHead(request, nHead, nBody) || nKey == std::string::npos || nKey < nHead)
            return request;
        const size_t nOpen = request.find('"', nKey + 9);
        const size_t nClose = request.find('"', nOpen + 1);
        // The value must be quoted: 9 is the length of "\"tcpPort\"". So {"tcpPort":"5000"} sets
        // nHostPort to 5000 and puts the relay port in its place.
        nHostPort = std::atoi(request.substr(nOpen + 1, nClose - nOpen - 1).c_str());
        std::string body = request.substr(nHead);
        body.replace(nOpen + 1 - nHead, nClose - nOpen - 1, std::to_string(nRelayPort));
        // The head again, with the new body's length.
        std::string head = request.substr(0, nHead);
        std::string lower = head;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return static_cast<char>(::tolower(c)); });
        const size_t nLength = lower.find("\r\ncontent-length:") + 17;
        // The number of digits in the port can change, so the Content-Length value is rebuilt from
        // the new body's size.
        head.replace(nLength, head.find("\r\n", nLength) - nLength, " " + std::to_string(body.size()));
        return head + body;
    };
    // "BLOCK=n BYTES\n" and n bytes, or one of the markers.
    layout.stream = [](const std::string &bytes) -> size_t {
        if (bytes.compare(0, 6, "BLOCK=") == 0) {
            const size_t nEnd = bytes.find("BYTES\n");
            if (nEnd == std::string::npos)
                return 0;
            // "BLOCK=4 BYTES\n" has "BYTES\n" at 8, so with 4 data bytes the message is 8 + 6 + 4
            // = 18 bytes.
            const size_t n = nEnd + 6 + std::strtoull(bytes.c_str() + 6, nullptr, 10);
            return bytes.size() >= n ? n : 0;
        }
        for (const std::string strMarker : {"NEWFILE", "JOBDONE", "JOBCANCEL"}) {
            if (bytes.compare(0, strMarker.size(), strMarker) == 0)
                return strMarker.size();
        }
        return 0;   // incomplete, or no marker: passed on as it is at the close
    };
    // "BLOCK=4 ..." gives "BLOCK"; markers have no '=', so they come back whole.
    layout.streamKind = [](const std::string &message) { return message.substr(0, message.find('=')); };
    return layout;
}

HostileProxy::HostileProxy(int nUpstreamPort, MessageLayout layout, HostilePlan plan)
    : m_nUpstreamPort(nUpstreamPort), m_layout(std::move(layout)), m_plan(std::move(plan))
{
}

HostileProxy::~HostileProxy()
{
    // The byte written to the pipe is never read, so the pipe stays readable and wakes the accept
    // poll and every session poll, each of which then sees m_bStop. The accept thread is joined
    // first, so m_sessions no longer grows while it is walked.
    m_bStop = true;
    if (m_wake[1] >= 0)
        (void)::write(m_wake[1], "x", 1);
    if (m_accept.joinable())
        m_accept.join();
    for (std::thread &session : m_sessions)
        session.join();
    for (int fd : {m_listenFd, m_relayFd, m_wake[0], m_wake[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool HostileProxy::Start()
{
    if (::pipe2(m_wake, O_CLOEXEC) != 0)
        return false;
    m_listenFd = Listen(m_nPort);
    if (m_listenFd < 0)
        return false;
    // A relay listener is opened only for layouts with redirect. Descriptors left open by a failed
    // Start are closed by the destructor.
    if (m_layout.redirect && (m_relayFd = Listen(m_nRelayPort)) < 0)
        return false;
    m_accept = std::thread([this] { AcceptLoop(); });
    return true;
}

void HostileProxy::AcceptLoop()
{
    while (!m_bStop) {
        pollfd fds[3] = {{m_wake[0], POLLIN, 0}, {m_listenFd, POLLIN, 0}, {m_relayFd, POLLIN, 0}};
        // A relay fd of -1 is left out by passing a count of 2. When the wake pipe is readable,
        // the loop goes back to check m_bStop.
        if (::poll(fds, m_relayFd >= 0 ? 3 : 2, -1) <= 0 || (fds[0].revents & POLLIN))
            continue;
        // The host's connection to the device, or the device's page stream
        // to the host.
        const bool bStream = (fds[1].revents & POLLIN) == 0;
        const int fd = ::accept4(bStream ? m_relayFd : m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sessions.emplace_back([this, fd, bStream] {
            // In a stream session the device's inbound connection plays the upstream role and the
            // host's page port is the client. m_nHostPagePort was set when the rewritten start
            // request went by.
            if (bStream)
                Serve(Connect(m_nHostPagePort), fd, true);
            else
                Serve(fd, Connect(m_nUpstreamPort), false);
        });
    }
}

void HostileProxy::Serve(int client, int upstream, bool bStream)
{
    std::string fromHost, fromDevice, lastRequest, held;
    // If either connect failed, the session ends at once and closes whichever descriptor it got.
    bool bOpen = client >= 0 && upstream >= 0;
    // Requests that may name the page stream's port go on whole, rewritten.
    const bool bRewrite = !bStream && m_layout.redirect;
    while (bOpen && !m_bStop) {
        pollfd fds[3] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 3, -1) <= 0 || (fds[2].revents & POLLIN))
            continue;
        char buf[65536];
        // POLLHUP and POLLERR also lead to recv, so a closed host is seen as n <= 0 and ends the
        // session.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(client, buf, sizeof(buf), 0);
            if (n <= 0)
                break;
            if (bStream) {
                SendAll(upstream, buf, static_cast<size_t>(n));
                continue;
            }
            fromHost.append(buf, static_cast<size_t>(n));
            // Without rewriting, bytes are forwarded at once; they are buffered only to keep
            // lastRequest current for reply framing.
            if (!bRewrite)
                SendAll(upstream, buf, static_cast<size_t>(n));
            for (size_t nMsg; (nMsg = m_layout.request(fromHost)) > 0;) {
                lastRequest = fromHost.substr(0, nMsg);
                fromHost.erase(0, nMsg);
                if (!bRewrite)
                    continue;
                int nHostPort = 0;
                const std::string strRequest = m_layout.redirect(lastRequest, m_nRelayPort, nHostPort);
                if (nHostPort > 0)
                    m_nHostPagePort = nHostPort;   // before the device can connect
                SendAll(upstream, strRequest);
            }
        }
        const auto frame = [&] { return bStream ? m_layout.stream(fromDevice) : m_layout.reply(fromDevice, lastRequest); };
        const auto kind = [&](const std::string &msg) {
            return bStream ? m_layout.streamKind(msg) : m_layout.kind(msg, lastRequest);
        };
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(upstream, buf, sizeof(buf), 0);
            if (n > 0)
                fromDevice.append(buf, static_cast<size_t>(n));
            // Once Deliver returns false, framing stops and the session ends.
            for (size_t nMsg; bOpen && (nMsg = frame()) > 0;) {
                std::string msg = fromDevice.substr(0, nMsg);
                fromDevice.erase(0, nMsg);
                bOpen = Deliver(client, msg, kind(msg), held);
            }
            if (n <= 0) {
                // Bytes that never framed, such as an HTTP reply without a length, go out as one
                // message at the close, so they can still be spoiled. Then a held, reordered reply
                // is flushed if no later reply came.
                if (bOpen && !fromDevice.empty())
                    bOpen = Deliver(client, fromDevice, kind(fromDevice), held);
                if (bOpen && !held.empty())
                    SendAll(client, held);
                break;
            }
        }
    }
    for (int fd : {upstream, client}) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool HostileProxy::Deliver(int client, std::string msg, const std::string &strKind, std::string &held)
{
    bool bPlan = false;
    // m_nSeen is shared across sessions under the mutex, so "the nth reply of that kind" counts
    // over all connections.
    if (m_plan.what != Hostility::None && !m_bSpoiled && strKind == m_plan.strKind) {
        std::lock_guard<std::mutex> lock(m_mutex);
        bPlan = ++m_nSeen == m_plan.nOccurrence;
    }
    if (!bPlan) {
        const bool bOk = SendAll(client, msg);
        // Sending a held message after the current one is what puts a reordered reply behind the
        // reply that follows it.
        if (!held.empty()) {
            SendAll(client, held);
            held.clear();
        }
        return bOk;
    }
    // Setting this first stops every session from counting further replies.
    m_bSpoiled = true;
    size_t nHead = 0;
    long long nBody = 0;
    const bool bHttpHead = m_layout.bHttp && HttpHead(msg, nHead, nBody);
    switch (m_plan.what) {
    case Hostility::Cut:
    case Hostility::Reset:
        // Half is rounded down: a 9-byte reply sends 4 bytes. The false return makes Serve close
        // the socket.
        SendAll(client, msg.substr(0, msg.size() / 2));
        if (m_plan.what == Hostility::Reset) {
            // A reset throws away what still waits in this end's send queue:
            // the bytes before it must have reached the host first, or the
            // case would drop the page before it in transit.
            WaitTillTaken(client, m_bStop);
            // A zero linger timeout makes the close in Serve send a reset instead of a normal
            // close.
            const linger hard{1, 0};
            ::setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
        }
        return false;
    case Hostility::Empty:
        // Outside HTTP the reply is dropped, but the session goes on.
        if (!bHttpHead)
            return true;   // the message is left out
        return SendAll(client, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    case Hostility::Duplicate:
        return SendAll(client, msg) && SendAll(client, msg);
    case Hostility::Trickle:
        for (char c : msg) {
            if (!SendAll(client, &c, 1))
                return false;
            // Ten 100 ms sleeps give about one second per byte, and m_bStop is checked between
            // them so the destructor need not wait out the message.
            for (int i = 0; i < 10 && !m_bStop; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (m_bStop)
                return false;
        }
        return true;
    case Hostility::Enlarge: {
        if (!bHttpHead)
            return SendAll(client, msg);
        const std::string strBody = msg.substr(nHead);
        // A 100-byte body with nEnlargeBytes 1000 is announced as Content-Length 1100. The padding
        // is then sent as spaces in chunks of up to 65536 bytes.
        std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                           std::to_string(strBody.size() + m_plan.nEnlargeBytes) + "\r\nConnection: close\r\n\r\n";
        if (!SendAll(client, head) || !SendAll(client, strBody))
            return false;
        const std::string pad(1 << 16, ' ');
        for (size_t nSent = 0; nSent < m_plan.nEnlargeBytes && !m_bStop; nSent += pad.size()) {
            if (!SendAll(client, pad.data(), std::min(pad.size(), m_plan.nEnlargeBytes - nSent)))
                return false;   // the host stopped reading
        }
        return true;
    }
    case Hostility::Reorder:
        // The held reply is sent after the next delivered message, or when the device closes.
        held = msg;
        return true;
    case Hostility::Patch:
        // The patch edits the message in place; with no patch, the message goes out unchanged.
        if (m_plan.patch)
            m_plan.patch(msg);
        return SendAll(client, msg);
    case Hostility::None:
        break;
    }
    return SendAll(client, msg);
}
