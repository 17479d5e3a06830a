/*
 * Serves one HTTP request of the network L device: either a status query, answered with JSON
 * flags, or a start request. After a start, the device opens its own TCP connection back to the
 * host and pushes the job as a PXM stream. The shared SimNetLState is locked only briefly; across
 * connections it records whether the first request was answered (for the one-time 500 fault) and
 * whether the play's empty push was used. One start may push twice: first from an intruder
 * address, then from the device's own.
 */
#include "sim_family_net_l.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "sim_connection.h"
#include "sim_http.h"
#include "sim_pxm.h"

namespace {
// A TCP connection from one local address to another; -1 on failure.
int ConnectFrom(const std::string &strFrom, const std::string &strTo, int nPort)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    sockaddr_in remote = {};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(nPort));
    // Binding to strFrom before connecting makes the connection come from that address. Any
    // failing step closes the socket and yields -1.
    if (::inet_pton(AF_INET, strFrom.c_str(), &local.sin_addr) != 1 ||
        ::inet_pton(AF_INET, strTo.c_str(), &remote.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof(local)) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr *>(&remote), sizeof(remote)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
} // namespace

void SimFamilyNetL::Serve(SimConnection &conn, const SimDevice &device)
{
    SimHttpRequest request;
    if (!ReadHttpRequest(conn, request))
        return;
    const SimPlay &play = device.play;
    bool bFirst = false;
    {
        std::lock_guard<std::mutex> lock(m_pState->mutex);
        // Only the device's very first request, whatever its path, can get the 500 fault.
        bFirst = !m_pState->bAnswered;
        m_pState->bAnswered = true;
    }
    if (bFirst && play.fault == SimFault::Http500) {
        WriteHttpResponse(conn, 500, "text/html", "<html><body>500</body></html>");
        return;
    }
    if (request.strPath.find("/scannerstatus") != std::string::npos) {
        if (play.fault == SimFault::Malformed) {
            // The malformed fault answers with JSON cut off in the middle of a value.
            WriteHttpResponse(conn, 200, "application/json", "{\"busy\": fal");
            return;
        }
        // Only busy, paper and jam follow the play; the other flags are fixed.
        const bool bPaper = play.fault != SimFault::NoPaper && play.nSheets > 0;
        const std::string strFlags = std::string("{\"busy\":") + (play.fault == SimFault::Busy ? "true" : "false") +
                                     ",\"ready\":true,\"adfPaperLoaded\":" + (bPaper ? "true" : "false") +
                                     ",\"adfCoverOpen\":false,\"jamPresent\":" +
                                     (play.fault == SimFault::Jam ? "true" : "false") + ",\"flatbedCoverOpen\":false}";
        const std::string strStatus =
            play.bNestedStatus ? "{\"model\":\"" + device.strModel + "\",\"scannerStatus\":" + strFlags + "}" : strFlags;
        WriteHttpResponse(conn, 200, "application/json", strStatus);
        return;
    }
    if (request.strPath.find("/startScan") == std::string::npos) {
        WriteHttpResponse(conn, 404, "text/plain", "no such service");
        return;
    }
    WriteHttpResponse(conn, 200, "application/json", "{\"jobId\":1}");
    // The start answer is finished and the HTTP connection dropped before the push. The device
    // then connects out to the ipAddress and tcpPort that the host gave in the JSON body.
    conn.Drop();
    bool bEmpty = false;
    {
        std::lock_guard<std::mutex> lock(m_pState->mutex);
        // The empty push is used only on the first start of the play; later starts get pages.
        bEmpty = play.bEmptyPush && !m_pState->bPushedEmpty;
        m_pState->bPushedEmpty = m_pState->bPushedEmpty || bEmpty;
    }
    if (bEmpty) {
        // The device gives up on this start at once; the host starts again.
        const std::string strHost = SimJsonValue(request.strBody, "ipAddress");
        const int fd = ConnectFrom(device.strAddress, strHost,
                                   std::atoi(SimJsonValue(request.strBody, "tcpPort").c_str()));
        if (fd >= 0)
            ::close(fd);
        return;
    }
    // With an intruder address, a forged stream from it is pushed first, then the device's own
    // stream.
    if (!play.strIntruder.empty())
        PushStream(device, play.strIntruder, request.strBody, true);
    PushStream(device, device.strAddress, request.strBody, false);
}

void SimFamilyNetL::PushStream(const SimDevice &device, const std::string &strFrom, const std::string &strStart,
                               bool bForged)
{
    const std::string strHost = SimJsonValue(strStart, "ipAddress");
    const int nPort = std::atoi(SimJsonValue(strStart, "tcpPort").c_str());
    const int fd = ConnectFrom(strFrom, strHost, nPort);
    if (fd < 0)
        return;
    SimConnection conn(fd);
    const auto send = [&conn](const std::string &strBytes) { return conn.WriteAll(strBytes.data(), strBytes.size()); };
    if (SimSendPxmJob(device.play, strStart, bForged, send, nullptr) != SimPxmEnd::Done)
        return;   // the connection closes with the stream cut
    // Give the host the time to read the stream before the connection ends.
    char c = 0;
    conn.ReadSome(&c, 1);
}
