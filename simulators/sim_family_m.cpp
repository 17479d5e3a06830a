/*
 * Serves one M-protocol session. Serve reads 32-byte headers in a loop and answers the lock,
 * paper, settings and job-information messages; a start-scan message hands over to RunJob. RunJob
 * turns the source field of the settings record into a list of steps (sheets, sides, back passes)
 * and calls SendPage for each step, between start-sheet and end-sheet messages. SendPage builds
 * every side's image blocks from the test chart first, then sends them interleaved, checking for a
 * host cancel between blocks. m_bStopped ends the Serve loop; it is set by a failed read, an
 * absurd length or a played drop. m_nPagesStarted counts pages across the session, which is how
 * FaultNow finds the faulty page.
 */
#include "sim_family_m.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "sim_chart.h"
#include "sim_connection.h"

namespace {
constexpr uint32_t kSignature = 0x41535001;
// Upper bound on the image bytes of one block: raw rows are grouped to fit it, and JPEG data is
// cut into pieces of this size.
constexpr size_t kBlockBytes = 128 * 1024;
constexpr uint32_t kAbsurdLength = 0x7ffffff0;

// Message codes. Any code that is not handled in Serve's switch falls to the default
// not-recognized answer.
enum : uint32_t {
    kLock = 0, kRelease = 1, kStartScanJob = 2, kCancel = 3, kAbort = 4, kImageData = 5, kGetSettings = 6,
    kSetSettings = 7, kSetDefaults = 8, kStartJob = 9, kStartSheet = 10, kStartPage = 11, kEndJob = 12,
    kEndSheet = 13, kEndPage = 14, kPaperPresent = 15, kNextIsBack = 27, kJobInformation = 46,
};
enum : uint32_t { kOk = 0, kBusy = 2, kNotRecognized = 3, kAdfJam = 7, kCoverOpen = 8, kNoOriginal = 9, kJobInfo = 33 };
// Indexes of 32-bit fields in the settings record. A field's byte offset is four times its index,
// so the source flag is at byte 56.
enum { kResolution = 3, kSourceFlag = 14, kWindowBottom = 18, kWindowRight = 19, kScanType = 24 };

// Appends v big-endian, most significant byte first: 0x01020304 gives 01 02 03 04.
void Put32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// The inverse of Put32. The caller must make sure four bytes are there.
uint32_t Get32(const uint8_t *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Builds the 100-byte record of 25 fields. By the indexes above it sets 300 dpi, source 0x100 (a
// flatbed value in RunJob), a window 850 wide and 1169 high, and scan type 1, which SendPage takes
// as colour.
std::vector<uint8_t> DefaultSettings()
{
    const uint32_t fields[25] = {10, 0, 0, 300, 1, 1, 1, 1, 0, 0, 24, 0, 0, 0, 0x100, 0,
                                 0, 0, 1169, 850, 0, 0, 1169, 850, 1};
    std::vector<uint8_t> out;
    for (uint32_t v : fields)
        Put32(out, v);
    return out;
}

// Six big-endian fields (24 bytes) go before each image block: the type (0 for raw rows, 15 for a
// JPEG piece), the first row, the row count, a constant 1, the width and the padded width.
std::vector<uint8_t> BlockHeader(uint32_t nType, int nFirst, int nRows, int nWidth, int nPadded)
{
    std::vector<uint8_t> out;
    for (uint32_t v : {nType, uint32_t(nFirst), uint32_t(nRows), 1u, uint32_t(nWidth), uint32_t(nPadded)})
        Put32(out, v);
    return out;
}
} // namespace

void SimFamilyM::Serve(SimConnection &conn, const SimDevice &device)
{
    m_pConn = &conn;
    m_device = device;
    m_settings = DefaultSettings();
    // Job information is asked for once per session; after the host has given it, later locks are
    // granted directly.
    bool bInfoGiven = false;
    Header h;
    while (!m_bStopped && ReadHeader(h)) {
        const SimFault fault = device.play.fault;
        switch (h.nMsg) {
        case kLock:
            if (fault == SimFault::Busy) {
                Send(kLock, kBusy);
            } else if (device.play.bAskJobInfo && !bInfoGiven) {
                Send(kLock, kJobInfo);
                Header info;
                std::vector<uint8_t> block;
                if (!ReadHeader(info) || info.nMsg != kJobInformation || !conn.ReadExact(block, info.nLength))
                    return;
                bInfoGiven = true;
                Send(kJobInformation);
            } else {
                Send(kLock);
            }
            break;
        case kPaperPresent:
            // The third argument goes out as the header's first parameter. It is 0 when the
            // no-paper fault is played or the play has no sheets, and 1 otherwise.
            Send(kPaperPresent, kOk, (fault == SimFault::NoPaper || device.play.nSheets < 1) ? 0 : 1);
            break;
        case kSetDefaults:
            m_settings = DefaultSettings();
            Send(kSetDefaults);
            break;
        case kGetSettings:
            Send(kGetSettings, kOk, 0, m_settings);
            break;
        case kSetSettings:
            // The host's record replaces the settings wholesale. Field reads go up to byte 99, so
            // a record shorter than 100 bytes ends the session.
            if (!conn.ReadExact(m_settings, h.nLength) || m_settings.size() < 100)
                return;
            Send(kSetSettings);
            break;
        case kStartScanJob: {
            const uint32_t nSource = Get32(&m_settings[4 * kSourceFlag]);
            // The no-paper fault refuses only the flatbed sources 0 and 0x100; feeder sources
            // still start.
            if (fault == SimFault::NoPaper && (nSource == 0 || nSource == 0x100)) {
                Send(kStartScanJob, kNoOriginal);
                break;
            }
            Send(kStartScanJob);
            // A false result means the session is over, so Serve returns.
            if (!RunJob())
                return;
            break;
        }
        case kRelease:
            Send(kRelease);
            break;
        case kCancel:
            SendAbort(1);
            break;
        case kJobInformation: {
            // Taken whenever the host gives it (a device may ask in any answer).
            std::vector<uint8_t> block;
            if (!conn.ReadExact(block, h.nLength))
                return;
            Send(kJobInformation);
            break;
        }
        default:
            Send(h.nMsg, kNotRecognized);
            break;
        }
    }
}

// The header holds, as big-endian words at offsets 0 to 20: the signature, the message, two
// parameters, the status and the payload length. The last 8 bytes are ignored. A wrong signature
// ends the session just as a closed connection does.
bool SimFamilyM::ReadHeader(Header &h)
{
    uint8_t wire[32];
    if (!m_pConn->ReadExact(wire, sizeof(wire)) || Get32(wire) != kSignature)
        return false;
    h = {Get32(wire + 4), Get32(wire + 8), Get32(wire + 12), Get32(wire + 16), Get32(wire + 20)};
    return true;
}

// Mirrors ReadHeader's layout, with the second parameter and the last two words zero. The length
// field is filled from the size of the payload, which follows the header.
bool SimFamilyM::Send(uint32_t nMsg, uint32_t nStatus, uint32_t nParam1, const std::vector<uint8_t> &data)
{
    std::vector<uint8_t> out;
    out.reserve(32 + data.size());
    for (uint32_t v : {kSignature, nMsg, nParam1, 0u, nStatus, uint32_t(data.size()), 0u, 0u})
        Put32(out, v);
    out.insert(out.end(), data.begin(), data.end());
    return m_pConn->WriteAll(out);
}

bool SimFamilyM::SendAbort(uint32_t nStatus)
{
    return Send(kAbort, nStatus);
}

// SendPage raises m_nPagesStarted before it checks faults, so nFaultPage counts from 1: with
// nFaultPage 2, the fault hits the second page of the session.
bool SimFamilyM::FaultNow(SimFault fault) const
{
    return m_device.play.fault == fault && m_nPagesStarted == m_device.play.nFaultPage;
}

// Polls without blocking. True stops the current page in two cases: the host sent a cancel
// (answered with abort status 1), or the read failed and m_bStopped is set. Any other message
// arriving now is consumed and ignored.
bool SimFamilyM::CancelRequested()
{
    if (!m_pConn->HasInput())
        return false;
    Header h;
    if (!ReadHeader(h)) {
        m_bStopped = true;
        return true;
    }
    if (h.nMsg != kCancel)
        return false;
    SendAbort(1);
    return true;
}

bool SimFamilyM::RunJob()
{
    // The start-job message echoes the current settings record to the host.
    if (!Send(kStartJob, kOk, 0, m_settings))
        return false;
    // When the wait ends early, the job ends without end-job. RunJob then returns true after a
    // cancel, so Serve goes on, and false once m_bStopped is set.
    if (m_device.play.nWarmUpMs > 0 && !SimWaitForUser(m_device.play.nWarmUpMs, [this] { return CancelRequested(); }))
        return !m_bStopped;
    const uint32_t nSource = Get32(&m_settings[4 * kSourceFlag]);
    const bool bFlatbed = nSource == 0 || nSource == 0x100;
    // The flatbed scans one page whatever the play says. Feeders use play.nSheets, and a negative
    // count gives none.
    const int nSheets = bFlatbed ? 1 : std::max(0, m_device.play.nSheets);
    // Each step: the sides of one page, whether message 27 goes before it.
    struct Step {
        std::vector<Side> sides;
        bool bBackPass;
    };
    std::vector<Step> steps;
    for (int s = 0; s < nSheets; ++s) {
        // Example for source 0x600 with two sheets: chart page 0 as side 0; then page 1 as side 1,
        // preceded by message 27; then pages 2 and 3 the same way. Source 0x400 sends both sides
        // of a sheet in one page, 0x700 does the same as sides 1 and 2, and other sources send one
        // side per sheet with chart page s.
        switch (nSource) {
        case 0x400: steps.push_back({{{2 * s, 0}, {2 * s + 1, 1}}, false}); break;
        case 0x600:
            steps.push_back({{{2 * s, 0}}, false});
            steps.push_back({{{2 * s + 1, 1}}, true});
            break;
        case 0x700: steps.push_back({{{2 * s, 1}, {2 * s + 1, 2}}, false}); break;
        case 0x300: steps.push_back({{{2 * s, 0}}, false}); break;
        default: steps.push_back({{{s, 0}}, false}); break;
        }
    }
    // With 3 sheets, the fronts go out as chart pages 0, 2 and 4, then the backs as 5, 3 and 1.
    // Only the first back step carries the back-pass flag, so message 27 and the turn wait come
    // once.
    if (nSource == 0x300) {
        // Manual duplex: the stack comes back turned over, last sheet first.
        for (int s = nSheets - 1; s >= 0; --s)
            steps.push_back({{{2 * s + 1, 0}}, s == nSheets - 1});
    }
    for (const Step &step : steps) {
        if (step.bBackPass && !Send(kNextIsBack))
            return false;
        // Manual duplex: the backs come once the user has turned the stack.
        if (step.bBackPass && nSource == 0x300 &&
            !SimWaitForUser(m_device.play.nTurnWaitMs, [this] { return CancelRequested(); }))
            return !m_bStopped;
        // Returns !m_bStopped. A fault abort or a cancel leaves the session open for the host's
        // next message; a drop, an absurd length or a failed read stops it.
        if (!Send(kStartSheet) || !SendPage(step.sides, m_device.play.bBackFirst))
            return !m_bStopped;
        if (!Send(kEndSheet))
            return false;
    }
    if (m_device.play.bReportTimes) {
        std::printf("kest-scansim: job sent %llu bytes of image data in %.3f s\n", m_nImageBytes, m_fSendSeconds);
        std::fflush(stdout);
    }
    return Send(kEndJob);
}

bool SimFamilyM::SendPage(const std::vector<Side> &sides, bool bBackEndsFirst)
{
    // Counted before the fault check, so a faulted page still uses up its number.
    ++m_nPagesStarted;
    if (FaultNow(SimFault::Jam) || FaultNow(SimFault::CoverOpen)) {
        SendAbort(FaultNow(SimFault::Jam) ? kAdfJam : kCoverOpen);
        return false;
    }
    // Resolution is clamped to 50..1200 dpi. Window fields are capped at 2000 and scaled by
    // dpi/100, i.e. hundredths of an inch: the default 850 by 1169 at 300 dpi gives 2550 by 3507
    // pixels.
    const int nDpi = std::clamp(static_cast<int>(Get32(&m_settings[4 * kResolution])), 50, 1200);
    const int nWidth = static_cast<int>(std::min<uint32_t>(Get32(&m_settings[4 * kWindowRight]), 2000)) * nDpi / 100;
    const int nHeight = static_cast<int>(std::min<uint32_t>(Get32(&m_settings[4 * kWindowBottom]), 2000)) * nDpi / 100;
    const bool bColour = Get32(&m_settings[4 * kScanType]) == 1;
    // The host turns round the colour rows of the A3 family and of K devices
    // reached over the network; it stores the others as they come.
    const bool bRgb = m_device.nFamily == 8 || m_device.nFamily == 3;
    // Raw rows are padded to a multiple of 8 pixels, so 2550 becomes 2552; JPEG keeps the exact
    // width.
    const int nPadded = m_device.play.bJpeg ? nWidth : (nWidth + 7) & ~7;
    const size_t nRowBytes = static_cast<size_t>(nPadded) * (bColour ? 3 : 1);

    // The A3 family starts and ends each side on its own; the M family's
    // two-sided page has one start and one end.
    const size_t nStarts = m_device.nFamily == 8 ? sides.size() : 1;
    for (size_t i = 0; i < nStarts; ++i) {
        if (!Send(kStartPage, kOk, sides[i].nParam1))
            return false;
    }
    // The absurd-length fault sends an image header that announces kAbsurdLength bytes with no
    // data. It then drains input until the host closes, and stops the session.
    if (FaultNow(SimFault::AbsurdLength)) {
        std::vector<uint8_t> out;
        for (uint32_t v : {kSignature, uint32_t(kImageData), sides[0].nParam1, 0u, 0u, kAbsurdLength, 0u, 0u})
            Put32(out, v);
        m_pConn->WriteAll(out);
        char rest[256];
        while (m_pConn->ReadSome(rest, sizeof(rest)) > 0) {
        }
        m_bStopped = true;
        return false;
    }

    // The blocks of every side, in the order they go out.
    std::vector<std::vector<std::vector<uint8_t>>> blocks(sides.size());
    std::vector<uint8_t> rows;
    for (size_t i = 0; i < sides.size(); ++i) {
        if (m_device.play.bJpeg) {
            const std::vector<uint8_t> jpeg = SimChartJpeg(sides[i].nChartPage, nDpi, nWidth, nHeight, bColour, bRgb,
                                                            m_device.play.bTextChart);
            for (size_t nAt = 0; nAt < jpeg.size(); nAt += kBlockBytes) {
                std::vector<uint8_t> block = BlockHeader(15, 0, nHeight, nWidth, nPadded);
                block.insert(block.end(), jpeg.begin() + nAt, jpeg.begin() + std::min(jpeg.size(), nAt + kBlockBytes));
                blocks[i].push_back(std::move(block));
            }
            continue;
        }
        // A colour row at 2552 padded pixels is 7656 bytes, giving 17 rows per block. The minimum
        // of one row still applies when a single row exceeds kBlockBytes.
        const int nRowsPerBlock = std::max(1, static_cast<int>(kBlockBytes / nRowBytes));
        for (int nFirst = 0; nFirst < nHeight; nFirst += nRowsPerBlock) {
            const int nRows = std::min(nRowsPerBlock, nHeight - nFirst);
            SimChartRows(rows, sides[i].nChartPage, nDpi, nWidth, nPadded, nFirst, nRows, bColour, bRgb,
                         m_device.play.bTextChart);
            std::vector<uint8_t> block = BlockHeader(0, nFirst, nRows, nWidth, nPadded);
            block.insert(block.end(), rows.begin(), rows.end());
            blocks[i].push_back(std::move(block));
        }
    }
    size_t nMost = 0;
    for (const auto &side : blocks)
        nMost = std::max(nMost, side.size());
    const auto tStart = std::chrono::steady_clock::now();
    const auto tSentFrom = std::chrono::system_clock::now();
    // Blocks go out round-robin, block b of each side in turn, so two sides interleave. A side
    // with fewer blocks simply drops out of the rotation.
    for (size_t b = 0; b < nMost; ++b) {
        // The drop fault cuts the page halfway, with no end-page: with 10 blocks it stops before
        // block index 5.
        if (FaultNow(SimFault::Drop) && b >= nMost / 2) {
            m_bStopped = true;   // the session ends: the connection drops
            return false;
        }
        if (CancelRequested())
            return false;
        for (size_t i = 0; i < sides.size(); ++i) {
            if (b < blocks[i].size() && !Send(kImageData, kOk, sides[i].nParam1, blocks[i][b]))
                return false;
            if (b < blocks[i].size())
                m_nImageBytes += blocks[i][b].size();
        }
    }
    m_fSendSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    if (m_device.play.bReportTimes) {
        // On the system clock, which a benchmark can set beside the host's files and exit.
        const auto since = [](std::chrono::system_clock::time_point t) {
            return std::chrono::duration<double>(t.time_since_epoch()).count();
        };
        std::printf("kest-scansim: page %d data sent from %.6f to %.6f\n", m_nPagesStarted, since(tSentFrom),
                    since(std::chrono::system_clock::now()));
        std::fflush(stdout);
    }
    // One end-page goes out per start-page sent above. bBackEndsFirst reverses their order when
    // two sides were started.
    std::vector<Side> ends(sides.begin(), sides.begin() + static_cast<long>(nStarts));
    if (bBackEndsFirst)
        std::reverse(ends.begin(), ends.end());
    for (const Side &side : ends) {
        if (!Send(kEndPage, kOk, side.nParam1))
            return false;
    }
    return true;
}
