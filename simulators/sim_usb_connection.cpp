/*
 * Adapts a framed USB test socket to the SimConnection byte stream. Incoming frames are parsed
 * from the raw socket, resets are counted and describe requests are answered in place. Bulk OUT
 * payloads are buffered in m_rest so ReadSome can hand them out in pieces of any size. Each write
 * becomes one bulk IN frame, and a due scan-button command goes out as an interrupt frame right
 * after a describe reply.
 */
#include "sim_usb_connection.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "usbsocketframe.h"

namespace {
constexpr uint8_t kBulkIn = 0x82;
constexpr uint8_t kPushIn = 0x83;
} // namespace

bool SimUsbConnection::Describe()
{
    if (!WriteFrame(kUsbFrameDescribe, kUsbDescribeEp, static_cast<uint32_t>(m_strModel.size()), m_strModel.data(),
                    m_strModel.size()))
        return false;
    std::vector<uint8_t> cmd;
    // Only the front press is tested, so a later press never overtakes an earlier one, and each
    // press is handed out once.
    if (!m_push || !m_push->TakeDue(cmd))
        return true;
    std::printf("kest-scansim: scan button pressed\n");
    std::fflush(stdout);
    return WriteFrame(kUsbFrameInterrupt, kPushIn, static_cast<uint32_t>(cmd.size()), cmd.data(), cmd.size());
}

bool SimPushButton::TakeDue(std::vector<uint8_t> &cmd)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (presses.empty() || std::chrono::steady_clock::now() < presses.front().due)
        return false;
    cmd = std::move(presses.front().cmd);
    presses.pop_front();
    return true;
}

bool SimUsbConnection::ReadRaw(void *pData, size_t n)
{
    // Past this class's own framing: the socket's bytes as they come.
    auto *p = static_cast<uint8_t *>(pData);
    while (n > 0) {
        // Calls the base class directly, because this class's own ReadSome would treat frame
        // headers as transfer data.
        const size_t nGot = SimConnection::ReadSome(p, n);
        if (nGot == 0)
            return false;
        p += nGot;
        n -= nGot;
    }
    return true;
}

bool SimUsbConnection::ReadFrame(uint8_t &kind, uint8_t &ep, std::vector<uint8_t> &payload)
{
    uint8_t header[kUsbFrameHeaderBytes];
    if (!ReadRaw(header, sizeof(header)))
        return false;
    kind = header[0];
    ep = header[1];
    // The length is big-endian: bytes 00 00 01 00 give 256. A length over the limit fails the read
    // before anything is allocated.
    const uint32_t nLen = uint32_t(header[2]) << 24 | uint32_t(header[3]) << 16 | uint32_t(header[4]) << 8 | header[5];
    if (nLen > kUsbFrameMaxPayload)
        return false;
    payload.resize(nLen);
    return ReadRaw(payload.data(), nLen);
}

bool SimUsbConnection::ReadTransfer(uint8_t &ep, std::vector<uint8_t> &data)
{
    // Bytes that ReadSome left unread are returned first, as a transfer of their own on the
    // endpoint they came on.
    if (m_nRestAt < m_rest.size()) {
        ep = m_restEp;
        data.assign(m_rest.begin() + static_cast<long>(m_nRestAt), m_rest.end());
        m_rest.clear();
        m_nRestAt = 0;
        return true;
    }
    uint8_t kind = 0;
    for (;;) {
        if (!ReadFrame(kind, ep, data))
            return false;
        if (kind == kUsbFrameReset)
            ++m_nResets;
        else if (kind == kUsbFrameDescribe && !Describe())
            return false;
        else if (kind == kUsbFrameBulk && !(ep & 0x80))
            return true;
    }
}

size_t SimUsbConnection::ReadSome(void *pData, size_t n)
{
    // Loops so that empty transfers are skipped; a result of 0 tells the caller the host is gone.
    while (m_nRestAt >= m_rest.size()) {
        m_nRestAt = 0;
        if (!ReadTransfer(m_restEp, m_rest))
            return 0;
    }
    const size_t nTake = std::min(n, m_rest.size() - m_nRestAt);
    std::memcpy(pData, m_rest.data() + m_nRestAt, nTake);
    m_nRestAt += nTake;
    return nTake;
}

bool SimUsbConnection::HasInput()
{
    // Buffered bytes count as input even when the socket itself has nothing waiting.
    return m_nRestAt < m_rest.size() || SimConnection::HasInput();
}

bool SimUsbConnection::WriteFrame(uint8_t kind, uint8_t ep, uint32_t nField, const void *pData, size_t n)
{
    const uint8_t header[kUsbFrameHeaderBytes] = {kind, ep, uint8_t(nField >> 24), uint8_t(nField >> 16),
                                                  uint8_t(nField >> 8), uint8_t(nField)};
    return SimConnection::WriteAll(header, sizeof(header)) && (n == 0 || SimConnection::WriteAll(pData, n));
}

bool SimUsbConnection::WriteTransfer(uint8_t ep, const void *pData, size_t n)
{
    // A larger write fails without sending anything, so callers must split data above
    // kUsbFrameMaxPayload themselves.
    return n <= kUsbFrameMaxPayload && WriteFrame(kUsbFrameBulk, ep, static_cast<uint32_t>(n), pData, n);
}

bool SimUsbConnection::WriteAll(const void *pData, size_t n)
{
    // Every SimConnection write becomes exactly one bulk IN transfer on endpoint 0x82.
    return WriteTransfer(kBulkIn, pData, n);
}

bool SimUsbConnection::FailNextTransfer(uint8_t ep, int nLibusbError)
{
    // The error code travels in the length field with no payload; a negative code goes out as its
    // 32-bit two's-complement pattern.
    return WriteFrame(kUsbFrameError, ep, static_cast<uint32_t>(nLibusbError), nullptr, 0);
}
