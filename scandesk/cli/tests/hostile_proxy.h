// A hostile scanner for tests: a TCP proxy in front of the scanner simulator
// that passes the host's bytes on unchanged and spoils one reply of the
// device, found by the family's own message layout: cut, reset, empty,
// duplicated, trickled, enlarged, reordered or patched.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// How a family's messages are framed on the wire.
struct MessageLayout {
    // Length of the first whole message at the start of bytes, or 0 while
    // it is incomplete. A reply's framing may depend on the last request.
    std::function<size_t(const std::string &bytes)> request;
    std::function<size_t(const std::string &bytes, const std::string &lastRequest)> reply;
    // A reply's kind, by which the plan picks it ("5" an M image block,
    // "event 0" jotta image data, "RetrieveImage" a SOAP page ...).
    std::function<std::string(const std::string &reply, const std::string &lastRequest)> kind;
    bool bHttp = false;
    // A page stream the device opens to the host, at the port its start
    // request names (HTTP L): `redirect` gives a request with the stream
    // sent to nRelayPort instead and sets nHostPort to the port it named
    // (0: no start request); the proxy relays the stream, framed by
    // `stream` and its messages named by `streamKind` ("BLOCK", "NEWFILE" ...).
    std::function<std::string(const std::string &request, int nRelayPort, int &nHostPort)> redirect;
    std::function<size_t(const std::string &bytes)> stream;
    std::function<std::string(const std::string &message)> streamKind;
};

MessageLayout MFamilyLayout();       // 32-byte big-endian headers and their data
MessageLayout JottaFamilyLayout();   // 12-byte little-endian messages and data-phase events
MessageLayout HttpLayout();          // HTTP requests and replies with a Content-Length
MessageLayout HttpLLayout();         // the same, and the page stream the device pushes

enum class Hostility {
    None,
    Cut,        // half the reply, then the connection closes
    Reset,      // half the reply, then (once the host has taken it) the connection is reset
    Empty,      // HTTP: the reply without its body; otherwise left out
    Duplicate,  // sent twice
    Trickle,    // one byte a second
    Enlarge,    // HTTP: the body grown by nEnlargeBytes
    Reorder,    // sent after the reply that follows it
    Patch,      // changed by the plan's patch
};

struct HostilePlan {
    Hostility what = Hostility::None;
    std::string strKind;       // the kind of reply to spoil
    int nOccurrence = 1;       // which reply of that kind, from 1
    size_t nEnlargeBytes = 0;
    std::function<void(std::string &)> patch;
};

class HostileProxy {
public:
    HostileProxy(int nUpstreamPort, MessageLayout layout, HostilePlan plan);
    ~HostileProxy();
    HostileProxy(const HostileProxy &) = delete;
    HostileProxy &operator=(const HostileProxy &) = delete;

    // Listens on a free loopback port; false when that fails.
    bool Start();
    int Port() const { return m_nPort; }
    // Whether the plan's reply came by (and was spoiled).
    bool Spoiled() const { return m_bSpoiled; }

private:

    void AcceptLoop();
    // Passes the bytes of one connection on between the host's end (client)
    // and the device's (upstream); the device's are framed as replies, or as
    // a page stream (bStream).
    void Serve(int client, int upstream, bool bStream);
    // Hands one whole reply (of that kind) to the client, spoiled when it is
    // the plan's; false when the session is over.
    bool Deliver(int client, std::string msg, const std::string &strKind, std::string &held);

    int m_nUpstreamPort;
    MessageLayout m_layout;
    HostilePlan m_plan;
    int m_listenFd = -1;
    int m_relayFd = -1;              // where the device's page stream comes
    int m_nRelayPort = 0;
    std::atomic<int> m_nHostPagePort{0};
    int m_wake[2] = {-1, -1};
    int m_nPort = 0;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bSpoiled{false};
    std::mutex m_mutex;
    int m_nSeen = 0;                 // replies of the plan's kind so far
    std::thread m_accept;
    std::list<std::thread> m_sessions;
};
