/*
 * Plays the device end of a simulated session: it reads 4-byte host messages, answers with 8-byte
 * status messages, and streams one page of raw chart rows after a settings block. Serve stores the
 * connection and device in members so that Status, DataHeader, CancelRequested and SendPage can
 * use them. SendPage decodes dpi, colour and size from the big-endian words of the 160-byte
 * settings block and sends rows in data-header-prefixed blocks of at most 64 KiB. m_bStopped, set
 * by a foreign message or by a drop or truncation fault, ends the Serve loop. The play's fault
 * chooses busy, absurd-length, dropped, truncated or malformed behaviour.
 */
#include "sim_family_c.h"

#include <algorithm>

#include "sim_chart.h"
#include "sim_connection.h"

namespace {
constexpr uint8_t kLock = 32, kSettings = 33, kAbort = 34, kRelease = 48, kStatus = 83, kData = 84;
constexpr uint8_t kDeviceError = 15, kBusy = 2;
constexpr size_t kSettingsBytes = 160;
constexpr size_t kBlockBytes = 64 * 1024;
constexpr uint32_t kAbsurdLength = 0x7ffffff0;

// Word i (1-based) of the settings block.
int32_t Word(const std::vector<uint8_t> &block, int i)
{
    // Word i starts at byte 4(i-1). For example, word 23 starts at byte 88 and word 28 at byte
    // 108. The caller must pass i >= 1 and a block of at least 4i bytes.
    const uint8_t *p = &block[static_cast<size_t>(i - 1) * 4];
    // Most significant byte first: the bytes 00 00 01 2C give 300.
    return static_cast<int32_t>(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
}
} // namespace

void SimFamilyC::Serve(SimConnection &conn, const SimDevice &device)
{
    m_pConn = &conn;
    m_device = device;
    uint8_t msg[4];
    // Only the first byte of each 4-byte message selects the command; the other three are read and
    // ignored.
    while (!m_bStopped && conn.ReadExact(msg, sizeof(msg))) {
        switch (msg[0]) {
        case kLock:
            if (device.play.fault == SimFault::Busy)
                Status(kDeviceError, kBusy);
            else
                Status(0);
            break;
        case kSettings: {
            std::vector<uint8_t> settings;
            // Short-circuit order: the block is read, status 0 is sent, then the page; any failure
            // ends Serve.
            if (!conn.ReadExact(settings, kSettingsBytes) || !Status(0) || !SendPage(settings))
                return;
            break;
        }
        case kAbort:
            Status(0);
            break;
        case kRelease:
            break;   // no answer
        default:
            Status(kDeviceError, 1);   // invalid command
            break;
        }
    }
}

bool SimFamilyC::Status(uint8_t nStatus, uint8_t nDetail)
{
    // The status byte sits at offset 1 and the detail at offset 4.
    const uint8_t msg[8] = {kStatus, nStatus, 0, 0, nDetail, 0, 0, 0};
    return m_pConn->WriteAll(msg, sizeof(msg));
}

bool SimFamilyC::DataHeader(uint32_t nLength)
{
    // The length is little-endian in bytes 1..4; 65536 goes out as 00 00 01 00.
    const uint8_t msg[8] = {kData, uint8_t(nLength), uint8_t(nLength >> 8), uint8_t(nLength >> 16),
                            uint8_t(nLength >> 24), 0, 0, 0};
    return m_pConn->WriteAll(msg, sizeof(msg));
}

bool SimFamilyC::CancelRequested()
{
    // Reads only when input is already waiting, so blocks keep streaming while the host is silent.
    if (!m_pConn->HasInput())
        return false;
    uint8_t msg[4];
    // A failed read or any message other than abort stops the whole session.
    if (!m_pConn->ReadExact(msg, sizeof(msg)) || msg[0] != kAbort) {
        m_bStopped = true;
        return true;
    }
    // An abort is acknowledged. SendPage then returns !m_bStopped, which is true, so Serve keeps
    // reading.
    Status(0);
    return true;
}

bool SimFamilyC::SendPage(const std::vector<uint8_t> &settings)
{
    const SimFault fault = m_device.play.fault;
    // Each value is clamped, so negative or huge words still give a usable page.
    const int nDpi = std::clamp(static_cast<int>(Word(settings, 23)), 50, 1200);
    const bool bColour = Word(settings, 19) == 4;
    const int nWidth = std::clamp(static_cast<int>(Word(settings, 27)), 1, 20000);
    const int nHeight = std::clamp(static_cast<int>(Word(settings, 28)), 1, 20000);
    // For example, a width of 2550 in colour gives 7650 bytes per row.
    const size_t nRowBytes = static_cast<size_t>(nWidth) * (bColour ? 3 : 1);
    if (fault == SimFault::AbsurdLength) {
        // Only the header goes out, with no data. Returning true keeps the session alive.
        DataHeader(kAbsurdLength);
        return true;
    }
    // For example, 65536 / 7650 gives 8 rows per block; the max keeps at least one row per block.
    const int nRowsPerBlock = std::max(1, static_cast<int>(kBlockBytes / nRowBytes));
    // Ceiling division: a height of 3300 with 8 rows per block gives 413 blocks, and the last
    // block has 4 rows.
    const int nBlocks = (nHeight + nRowsPerBlock - 1) / nRowsPerBlock;
    std::vector<uint8_t> rows;
    for (int b = 0; b < nBlocks; ++b) {
        if (CancelRequested())
            return !m_bStopped;
        // With 413 blocks, blocks 0..205 are sent and the session stops before block 206.
        if (fault == SimFault::Drop && b >= nBlocks / 2) {
            m_bStopped = true;
            return false;
        }
        const int nFirst = b * nRowsPerBlock;
        const int nRows = std::min(nRowsPerBlock, nHeight - nFirst);
        // Fills rows with nRows rows of chart page 0, starting at row nFirst.
        SimChartRows(rows, 0, nDpi, nWidth, nWidth, nFirst, nRows, bColour, false);
        if (fault == SimFault::Truncated && b == nBlocks / 2) {
            // The block is announced whole and ends halfway: the device falls silent.
            DataHeader(static_cast<uint32_t>(rows.size()));
            // Only half of the announced bytes follow the header.
            m_pConn->WriteAll(rows.data(), rows.size() / 2);
            m_bStopped = true;
            return false;
        }
        if (!DataHeader(static_cast<uint32_t>(rows.size())) || !m_pConn->WriteAll(rows))
            return false;
    }
    if (fault == SimFault::Malformed)
        return Status(kDeviceError, 0x42);   // a detail the host does not know
    return Status(0);
}
