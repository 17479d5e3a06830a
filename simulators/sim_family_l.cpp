/*
 * Plays two device families over a byte connection. SimFamilyL exchanges 8-byte little-endian
 * headers of signature, message, length and status. Its start message stores the settings and runs
 * RunJob, which sends a calibrating event, each sheet side through SendPage, then head-returned.
 * SendPage renders raw chart rows and sends them as 32 KiB data events between start-page and
 * end-page events, applying the play's faults. m_settings is read at fixed byte offsets.
 * m_bStopped, set by a closed connection or a drop, ends Serve. SimFamilyLRgb uses 10-byte headers
 * with a 32-bit length and JSON text replies, and hands its jobs to SimSendPxmJob with send and
 * cancel callbacks.
 */
#include "sim_family_l.h"

#include <algorithm>

#include "sim_chart.h"
#include "sim_connection.h"
#include "sim_pxm.h"

namespace {
constexpr uint16_t kSignatureL = 0x531B;
constexpr uint16_t kSignatureRgb = 0x4E1B;
constexpr size_t kBlockBytes = 32 * 1024;
// Caps the body of an Rgb request at 1 MiB.
constexpr uint32_t kMaxRequest = 1 << 20;

enum : uint16_t { kStart = 1, kImage = 2, kAttribute = 3, kStatus = 4, kSettings = 5, kLock = 6, kCancel = 15 };
// Event codes, carried as the first data word of image messages.
enum : uint16_t { kEvData = 0, kEvHeadReturned = 1, kEvCancelled = 3, kEvJam = 5, kEvEndPage = 7,
                  kEvCalibrating = 8, kEvStartPage = 9, kEvStartBack = 521 };
// Status words. kJobEnd is only the status of the final empty Rgb image frame.
enum : uint16_t { kOk = 0x0080, kNoPaper = 0x0180, kCoverOpen = 0x0480, kBusy = 0x0088, kJobEnd = 1 };
// Byte offsets into the settings block.
enum { kColorMode = 0, kWidth = 4, kHeight = 8, kResolution = 20, kSource = 24, kDuplex = 25 };

void Put16(std::vector<uint8_t> &out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t> &out, uint32_t v)
{
    // The low half goes first, so the whole 32-bit value is little-endian.
    Put16(out, static_cast<uint16_t>(v));
    Put16(out, static_cast<uint16_t>(v >> 16));
}

uint16_t Get16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t Get32(const uint8_t *p)
{
    return Get16(p) | uint32_t(Get16(p + 2)) << 16;
}
} // namespace

void SimFamilyL::Serve(SimConnection &conn, const SimDevice &device)
{
    m_pConn = &conn;
    m_device = device;
    const SimFault fault = device.play.fault;
    Header h;
    while (!m_bStopped && ReadHeader(h)) {
        switch (h.nMsg) {
        case kLock:
            Send(kLock, kOk);
            break;
        case kStatus:
            // No paper takes precedence over an open cover.
            Send(kStatus, fault == SimFault::NoPaper || device.play.nSheets < 1 ? kNoPaper
                          : fault == SimFault::CoverOpen                       ? kCoverOpen
                                                                               : kOk);
            break;
        case kSettings:
            // The header's 16-bit length sets the block size; a block under 36 bytes ends the
            // session.
            if (!conn.ReadExact(m_settings, h.nLength) || m_settings.size() < 36)
                return;
            // A malformed device answers the settings with another message.
            Send(fault == SimFault::Malformed ? kLock : kSettings, fault == SimFault::Busy ? kBusy : kOk);
            break;
        case kStart:
            if (!conn.ReadExact(m_settings, h.nLength) || m_settings.size() < 36)
                return;
            // The start reply carries one zero byte, then the whole job runs before the next host
            // message is read.
            if (!Send(kStart, kOk, {0}) || !RunJob())
                return;
            break;
        case kCancel:
            break;   // nothing runs
        default:
            // Unknown messages are echoed back with status 3.
            Send(h.nMsg, 0x0003);
            break;
        }
    }
}

bool SimFamilyL::ReadHeader(Header &h)
{
    uint8_t wire[8];
    // Bytes 6..7, the status field, are ignored. A wrong signature ends the session like a closed
    // connection.
    if (!m_pConn->ReadExact(wire, sizeof(wire)) || Get16(wire) != kSignatureL)
        return false;
    h.nMsg = Get16(wire + 2);
    h.nLength = Get16(wire + 4);
    return true;
}

bool SimFamilyL::Send(uint16_t nMsg, uint16_t nStatus, const std::vector<uint8_t> &data)
{
    std::vector<uint8_t> out;
    for (uint16_t v : {kSignatureL, nMsg, static_cast<uint16_t>(data.size()), nStatus})
        Put16(out, v);
    out.insert(out.end(), data.begin(), data.end());
    return m_pConn->WriteAll(out);
}

bool SimFamilyL::SendEvent(uint16_t nEvent, const uint8_t *pData, size_t nData)
{
    std::vector<uint8_t> out;
    // The length counts the 2-byte event code plus the data: a 32768-byte block gives 32770.
    for (uint16_t v : {kSignatureL, uint16_t(kImage), static_cast<uint16_t>(2 + nData), uint16_t(kOk), nEvent})
        Put16(out, v);
    out.insert(out.end(), pData, pData + nData);
    return m_pConn->WriteAll(out);
}

bool SimFamilyL::CancelRequested()
{
    if (!m_pConn->HasInput())
        return false;
    // A closed connection ends the job as a cancel does.
    Header h;
    // A failed read sets m_bStopped and counts as a cancel.
    m_bStopped = !ReadHeader(h);
    // A message other than cancel is consumed and answered with nothing.
    if (m_bStopped || h.nMsg != kCancel)
        return m_bStopped;
    SendEvent(kEvCancelled);
    return true;
}

bool SimFamilyL::RunJob()
{
    const uint8_t nSource = m_settings[kSource];
    const bool bTwoSided = m_settings[kDuplex] == 2;
    // Only source 3 takes the play's sheet count; every other source scans one sheet.
    const int nSheets = nSource == 3 ? std::max(0, m_device.play.nSheets) : 1;
    if (!SendEvent(kEvCalibrating))
        return false;
    for (int nSheet = 0; nSheet < nSheets; ++nSheet) {
        for (int nSide = 0; nSide < (bTwoSided ? 2 : 1); ++nSide) {
            // With two sides, sheet 2 gives pages 4 (front) and 5 (back).
            if (!SendPage(nSheet * (bTwoSided ? 2 : 1) + nSide, nSide == 1))
                return !m_bStopped;
        }
    }
    return SendEvent(kEvHeadReturned);
}

bool SimFamilyL::SendPage(int nPage, bool bBack)
{
    const SimPlay &play = m_device.play;
    // nPage is 0-based while nFaultPage is 1-based.
    const bool bFault = play.nFaultPage == nPage + 1;
    if (bFault && play.fault == SimFault::Jam) {
        SendEvent(kEvJam);
        return false;
    }
    if (!SendEvent(bBack ? kEvStartBack : kEvStartPage))
        return false;
    const int nWidth = static_cast<int>(Get32(&m_settings[kWidth]));
    const int nHeight = static_cast<int>(Get32(&m_settings[kHeight]));
    // A resolution of 0 is raised to 1.
    const int nDpi = std::max<int>(1, Get16(&m_settings[kResolution]));
    std::vector<uint8_t> rows;
    const bool bColour = m_settings[kColorMode] == 3;
    SimChartRows(rows, nPage, nDpi, nWidth, nWidth, 0, nHeight, bColour, true, play.bTextChart);
    if (bBack) {
        // The back of a sheet comes out upside down: pixels in reverse order.
        std::reverse(rows.begin(), rows.end());
        for (size_t i = 0; bColour && i + 2 < rows.size(); i += 3)
            std::swap(rows[i], rows[i + 2]);
    }
    if (bFault && play.fault == SimFault::AbsurdLength)
        rows.resize(rows.size() + kBlockBytes, 0);   // the page runs past its end
    // A few white rows of over-scan after the page.
    rows.resize(rows.size() + static_cast<size_t>(play.nSurplusRows) * nWidth * (bColour ? 3 : 1), 255);
    for (size_t nAt = 0; nAt < rows.size(); nAt += kBlockBytes) {
        if (CancelRequested())
            return false;
        // A drop or truncation fault strikes at the first block that starts at or past the middle.
        if (bFault && nAt >= rows.size() / 2) {
            if (play.fault == SimFault::Drop) {
                m_pConn->Drop();
                m_bStopped = true;
                return false;
            }
            if (play.fault == SimFault::Truncated) {
                // Five bytes of an image message go out, then the connection is dropped.
                const uint8_t cut[5] = {0x1B, 0x53, kImage, 0, 2};   // an image message cut short
                m_pConn->WriteAll(cut, sizeof(cut));
                m_pConn->Drop();
                m_bStopped = true;
                return false;
            }
        }
        const size_t nEnd = std::min(rows.size(), nAt + kBlockBytes);
        if (!SendEvent(kEvData, rows.data() + nAt, nEnd - nAt))
            return false;
    }
    return SendEvent(kEvEndPage);
}

void SimFamilyLRgb::Serve(SimConnection &conn, const SimDevice &device)
{
    m_pConn = &conn;
    m_device = device;
    uint8_t wire[10];
    // Unlike SimFamilyL, this loop has no stop flag. It ends on a failed read, a wrong signature,
    // or a return below.
    while (conn.ReadExact(wire, sizeof(wire)) && Get16(wire) == kSignatureRgb) {
        const uint16_t nMsg = Get16(wire + 2);
        // The 32-bit length sits at bytes 4..7; bytes 8..9 are not read.
        const uint32_t nLength = Get32(wire + 4);
        std::vector<uint8_t> request;
        // An oversized length ends the session before any body is read.
        if (nLength > kMaxRequest || !conn.ReadExact(request, nLength))
            return;
        switch (nMsg) {
        case kAttribute:
            SendFrame(kAttribute, kOk, "{\"model\":\"" + device.strModel + "\",\"adf\":true,\"duplex\":true}");
            break;
        case kStatus:
            SendFrame(kStatus, kOk, StatusText());
            break;
        case kStart: {
            if (!SendFrame(kStart, kOk, "{\"jobId\":1}"))
                return;
            const std::string strStart(request.begin(), request.end());
            // Each piece of the job goes out as an image frame with status 0.
            const auto send = [this](const std::string &strBytes) { return SendFrame(kImage, 0, strBytes); };
            // Reads a full 10-byte header when input is waiting. A message other than cancel is
            // discarded, and its body is not read.
            const auto cancelled = [&conn] {
                uint8_t cancel[10];
                return conn.HasInput() && conn.ReadExact(cancel, sizeof(cancel)) && Get16(cancel + 2) == kCancel;
            };
            // A cut job ends with a dropped connection and no job-end frame.
            if (SimSendPxmJob(device.play, strStart, false, send, cancelled) == SimPxmEnd::Cut) {
                conn.Drop();
                return;
            }
            // The job closes with an empty image frame whose status is kJobEnd.
            if (!SendFrame(kImage, kJobEnd, std::string()))
                return;
            break;
        }
        default:
            // Cancel and every other message get no reply here.
            break;   // the cancel outside a job
        }
    }
}

bool SimFamilyLRgb::SendFrame(uint16_t nMsg, uint16_t nStatus, const std::string &strData)
{
    std::vector<uint8_t> out;
    Put16(out, kSignatureRgb);
    Put16(out, nMsg);
    Put32(out, static_cast<uint32_t>(strData.size()));
    // The status word follows the length, which makes the header 10 bytes.
    Put16(out, nStatus);
    out.insert(out.end(), strData.begin(), strData.end());
    return m_pConn->WriteAll(out);
}

std::string SimFamilyLRgb::StatusText() const
{
    // Mixed case, as the device writes it; the host compares lower-cased.
    const SimPlay &play = m_device.play;
    const bool bPaper = play.fault != SimFault::NoPaper && play.nSheets > 0;
    auto flag = [](bool b) { return b ? "true" : "false"; };
    // Busy is written "TRUE" in capitals when set; every other value is lower-case.
    return std::string("{\"Busy\":") + (play.fault == SimFault::Busy ? "TRUE" : "false") +
           ",\"Ready\":true,\"AdfPaperLoaded\":" + flag(bPaper) +
           ",\"AdfCoverOpen\":" + flag(play.fault == SimFault::CoverOpen) +
           ",\"JamPresent\":" + flag(play.fault == SimFault::Jam) + ",\"FlatbedCoverOpen\":false}";
}
