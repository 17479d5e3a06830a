/*
 * Plays the device end of a session whose 12-byte host messages carry a 16-bit message number at
 * byte 6; replies are little-endian, signature-prefixed responses and events. Serve answers lock,
 * settings, feeder and control messages directly. A data request hands control to RunJob, which
 * orders the pages by the source byte of the settings. SendPage renders each chart page as JPEG
 * and frames it as start-page, image-data and end-page events. m_settings holds the 128 bytes last
 * set, which GetSettings returns and the job reads. m_nPagesStarted counts pages across the
 * session, to match the play's fault page. m_bStopped, set by a drop, ends Serve.
 */
#include "sim_family_jotta.h"

#include <algorithm>

#include "sim_chart.h"
#include "sim_connection.h"

namespace {
constexpr uint32_t kSignature = 0x41535001;
constexpr size_t kBlockBytes = 64 * 1024;
constexpr uint32_t kAbsurdLength = 0x7ffffff0;

// Host message numbers, read from bytes 6..7 of each message.
enum : uint16_t {
    kLock = 0, kRelease = 1, kStart = 2, kCancel = 3, kEnd = 4, kRequestData = 5, kGetSettings = 6,
    kSetSettings = 7, kQueryFeeder = 11, kJobInformation = 46,
};
// Event numbers sent to the host in the data phase.
enum : uint16_t {
    kImageData = 0, kAbort = 13, kTurnPages = 14, kBackPass = 15, kStartPage = 16, kEndPage = 17, kEndJob = 18,
};
// Reason values carried by abort and cancel events.
enum : uint32_t { kReasonCancel = 0, kReasonJam = 3, kReasonCoverOpen = 4 };

void Put16(std::vector<uint8_t> &out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t> &out, uint32_t v)
{
    // Low byte first.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

uint32_t Get16(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

int DpiOfCode(int nCode)
{
    static const int kDpi[] = {75, 150, 200, 300, 600, 1200};
    // Codes 0..5 index the table, so code 4 gives 600; any other code gives 300.
    return nCode >= 0 && nCode < 6 ? kDpi[nCode] : 300;
}
} // namespace

// A response is 12 bytes: signature, 128, code and value.
bool SimFamilyJotta::Respond(uint16_t nCode, uint32_t nValue)
{
    std::vector<uint8_t> out;
    Put32(out, kSignature);
    Put16(out, 128);
    Put16(out, nCode);
    Put32(out, nValue);
    return m_pConn->WriteAll(out);
}

// An event is 12 header bytes, a 4-byte reason and 16 zero bytes, followed by the data.
bool SimFamilyJotta::Event(uint16_t nEvent, uint32_t nReason, const std::vector<uint8_t> &data, uint32_t nValue)
{
    std::vector<uint8_t> out;
    Put32(out, kSignature);
    Put16(out, 128);
    Put16(out, nEvent);
    // The value counts the bytes that follow; a device may leave it 0 on
    // events that carry no image data.
    if (nValue == 0 && !(nEvent != kImageData && m_device.play.bZeroEventValues))
        nValue = static_cast<uint32_t>(20 + data.size());
    Put32(out, nValue);
    Put32(out, nReason);
    out.resize(out.size() + 16, 0);
    out.insert(out.end(), data.begin(), data.end());
    return m_pConn->WriteAll(out);
}

void SimFamilyJotta::Serve(SimConnection &conn, const SimDevice &device)
{
    m_pConn = &conn;
    m_device = device;
    uint8_t head[12];
    while (!m_bStopped && conn.ReadExact(head, sizeof(head))) {
        const uint16_t nMsg = static_cast<uint16_t>(Get16(head + 6));
        const SimFault fault = device.play.fault;
        bool bOk = true;
        switch (nMsg) {
        case kLock:
            if (fault == SimFault::Busy) {
                bOk = Respond(2);
            } else if (device.play.bAskJobInfo) {
                std::vector<uint8_t> info;
                // The device answers 33, then requires the next message to be job information and
                // reads its 100 bytes before answering 0. Any mismatch ends the session. head is
                // reused for this read.
                bOk = Respond(33) && conn.ReadExact(head, sizeof(head)) && Get16(head + 6) == kJobInformation &&
                      conn.ReadExact(info, 100) && Respond(0);
            } else {
                bOk = Respond(0);
            }
            break;
        case kGetSettings: {
            std::vector<uint8_t> out;
            Put32(out, kSignature);
            Put16(out, 128);
            Put16(out, 0);
            // The value 128 counts the settings bytes that follow. Before any set, these are 128
            // zeros.
            Put32(out, 128);
            out.insert(out.end(), m_settings.begin(), m_settings.end());
            bOk = conn.WriteAll(out);
            break;
        }
        case kSetSettings:
            bOk = conn.ReadExact(m_settings, 128) && Respond(0);
            break;
        case kQueryFeeder: {
            std::vector<uint8_t> out;
            Put32(out, kSignature);
            Put16(out, 128);
            Put16(out, 0);
            Put32(out, 0);
            // An extra word after the usual 12 bytes: 1 when paper is present, 0 for a no-paper
            // fault or no sheets.
            Put32(out, (fault == SimFault::NoPaper || device.play.nSheets < 1) ? 0 : 1);
            bOk = conn.WriteAll(out);
            break;
        }
        case kStart:
        case kEnd:
        case kCancel:
            bOk = Respond(0);
            break;
        case kRequestData:
            bOk = RunJob();
            break;
        case kRelease:
            // Release is answered and the session ends whatever the write returns.
            Respond(0);
            return;
        default:
            // Unknown messages get code 4 and the session continues.
            bOk = Respond(4);
            break;
        }
        if (!bOk)
            return;
    }
}

bool SimFamilyJotta::CancelRequested()
{
    if (!m_pConn->HasInput())
        return false;
    uint8_t head[12];
    // A host that went away stops the job as its cancel would.
    return !m_pConn->ReadExact(head, sizeof(head)) || Get16(head + 6) == kCancel;
}

bool SimFamilyJotta::SendPage(int nChartPage)
{
    // This counter is 1-based and is not reset between jobs in this class, so nFaultPage counts
    // pages across the whole session.
    ++m_nPagesStarted;
    const SimPlay &play = m_device.play;
    const bool bFault = play.nFaultPage == m_nPagesStarted;
    // A jam or cover-open fault aborts with its reason before any start-page event.
    if (bFault && (play.fault == SimFault::Jam || play.fault == SimFault::CoverOpen)) {
        Event(kAbort, play.fault == SimFault::Jam ? kReasonJam : kReasonCoverOpen);
        return false;
    }
    const int nDpi = DpiOfCode(m_settings[29]);
    // Height comes from bytes 8..9 and width from bytes 10..11, each capped at 4*dpi*17; at 300
    // dpi the cap is 20400.
    const int nHeight = std::min<int>(static_cast<int>(Get16(&m_settings[8])), 4 * nDpi * 17);
    const int nWidth = std::min<int>(static_cast<int>(Get16(&m_settings[10])), 4 * nDpi * 17);
    const bool bColour = m_settings[30] == 2;
    std::vector<uint8_t> jpeg = SimChartJpeg(nChartPage, nDpi, nWidth, nHeight, bColour, false, play.bTextChart);
    if (bFault && play.fault == SimFault::Truncated)
        jpeg.resize(jpeg.size() / 2);
    if (!Event(kStartPage))
        return false;
    // A page to be dropped goes in two blocks, so that the drop falls between them.
    const bool bDrop = bFault && play.fault == SimFault::Drop;
    // For example, 1000 bytes give a block size of 501, so blocks start at 0 and 501 and the drop
    // hits the second. A 1-byte JPEG forms a single block and is never dropped.
    const size_t nBlock = bDrop ? jpeg.size() / 2 + 1 : kBlockBytes;
    for (size_t nAt = 0; nAt < jpeg.size(); nAt += nBlock) {
        // Cancel is checked before every block. The open page is closed, then the job ends or
        // aborts as the play chooses.
        if (CancelRequested()) {
            Event(kEndPage);
            if (play.bCancelEndsJob)
                Event(kEndJob);   // the job ends as a finished one does
            else
                Event(kAbort, kReasonCancel);
            return false;
        }
        if (bFault && play.fault == SimFault::AbsurdLength) {
            // Checked at the first block: a lone image event declaring the absurd length, with no
            // data.
            Event(kImageData, 0, {}, kAbsurdLength);
            return false;
        }
        if (bDrop && nAt > 0) {
            m_pConn->Drop();
            m_bStopped = true;
            return false;
        }
        const size_t nEnd = std::min(jpeg.size(), nAt + nBlock);
        if (!Event(kImageData, 0, std::vector<uint8_t>(jpeg.begin() + long(nAt), jpeg.begin() + long(nEnd))))
            return false;
    }
    return Event(kEndPage);
}

bool SimFamilyJotta::RunJob()
{
    // Byte 41 selects the source. Values 0 and 1 send chart page 0, 3 is manual duplex, 4 is
    // two-sided, and any other value sends one chart page per sheet.
    const int nSource = m_settings[41];
    const int nSheets = m_device.play.nSheets;
    bool bGoOn = true;
    if (nSource == 0 || nSource == 1) {
        bGoOn = SendPage(0);
    } else if (nSource == 3) {
        // Fronts of all sheets, the prompt, then the backs from the last sheet.
        for (int s = 0; s < nSheets && bGoOn; ++s)
            bGoOn = SendPage(2 * s);
        // SimWaitForUser is given CancelRequested to poll. A false result is taken as a stop
        // during the turn-over.
        if (bGoOn && Event(kTurnPages) && !SimWaitForUser(m_device.play.nTurnWaitMs, [this] { return CancelRequested(); })) {
            // Stopped while the user was to turn the stack: no page is open.
            Event(m_device.play.bCancelEndsJob ? kEndJob : kAbort, kReasonCancel);
            // Returning true keeps the session serving after the stopped job.
            return true;
        }
        bGoOn = bGoOn && Event(kBackPass);
        // Backs use the odd chart pages: with 3 sheets, chart pages 5, 3, 1.
        for (int s = nSheets - 1; s >= 0 && bGoOn; --s)
            bGoOn = SendPage(2 * s + 1);
    } else {
        const bool bTwoSided = nSource == 4;
        for (int s = 0; s < nSheets && bGoOn; ++s) {
            // Two-sided sheet s uses chart pages 2s and 2s+1; otherwise sheet s uses chart page s.
            bGoOn = SendPage(bTwoSided ? 2 * s : s);
            if (bGoOn && bTwoSided)
                bGoOn = SendPage(2 * s + 1);
        }
    }
    // After a drop, the session ends.
    if (m_bStopped)
        return false;
    // A job that stopped early has already sent its own closing event, so the end-job event is
    // sent only after every page went out.
    return !bGoOn || Event(kEndJob);
}
