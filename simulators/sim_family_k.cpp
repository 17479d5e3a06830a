/*
 * Plays a device that exists only on USB. Transfers on endpoint 0x01 carry lock and unlock
 * documents, answered on 0x81. Every other transfer must be a 20-byte command block whose words
 * give the command code and data length. Command keeps the job state in members: 15 stores the
 * configuration and sets the image count, 16 counts cameras, 17 stores scan parameters, 19
 * multiplies the image count by the cameras and resets the page counter, 20 renders the next page,
 * and 255 hands out chunks of it. Replies go out on 0x82 followed by a 12-byte status block. Each
 * lock, unlock and command is appended to the shared SimKLog in order.
 */
#include "sim_family_k.h"

#include <algorithm>

#include "sim_chart.h"
#include "sim_usb_connection.h"

namespace {
// Device-to-host endpoints for resource replies and for command replies.
constexpr uint8_t kResourceIn = 0x81, kCommandIn = 0x82;
// Announced in the begin reply; code 255 serves whatever length the host asks for.
constexpr uint32_t kChunkSize = 16000;
constexpr uint32_t kAbsurdLength = 0x7ffffff0;
constexpr char kLockId[] = "LCK-0042";
enum : uint8_t { kOk = 0, kNotReady = 1, kEndOfOutput = 2, kJam = 3, kOther = 9 };

uint32_t Get32(const uint8_t *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void Put32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (24 - 8 * i));
}

std::vector<uint8_t> Bytes(const std::string &strText)
{
    return std::vector<uint8_t>(strText.begin(), strText.end());
}

// The page as packed bits, most significant first, 1 for white.
std::vector<uint8_t> PackedPage(int nPage, int nDpi, int nWidth, int nHeight, int nThreshold)
{
    // Rows are padded to whole bytes: a width of 2550 gives 319 bytes, and the last 2 bits stay 0.
    const size_t nRowBytes = static_cast<size_t>(nWidth + 7) / 8;
    std::vector<uint8_t> out(nRowBytes * static_cast<size_t>(nHeight), 0);
    std::vector<uint8_t> row;
    for (int y = 0; y < nHeight; ++y) {
        SimChartRows(row, nPage, nDpi, nWidth, nWidth, y, 1, false, false);
        for (int x = 0; x < nWidth; ++x) {
            // A grey value at or above the threshold sets the bit. Pixel x = 10 lands in byte 1
            // with mask 0x20.
            if (row[static_cast<size_t>(x)] >= nThreshold)
                out[static_cast<size_t>(y) * nRowBytes + static_cast<size_t>(x) / 8] |= uint8_t(0x80 >> (x % 8));
        }
    }
    return out;
}
} // namespace

void SimFamilyK::Serve(SimConnection &conn, const SimDevice &device)
{
    // A connection of any other kind is left without a reply.
    m_pUsb = dynamic_cast<SimUsbConnection *>(&conn);
    if (!m_pUsb)
        return;   // the family has no network side
    m_device = device;
    uint8_t ep = 0;
    std::vector<uint8_t> data;
    // ReadTransfer reports the transfer's endpoint through ep.
    while (m_pUsb->ReadTransfer(ep, data)) {
        if (ep == 0x01) {
            if (!Resource(data))
                return;
            continue;
        }
        // A block of the wrong size or with the wrong first word ends the session.
        if (data.size() != 20 || Get32(data.data()) != 0x434D4400)
            return;
        // Bytes 4..7 hold the code and bytes 8..11 the data length, both big-endian.
        if (!Command(Get32(&data[4]), Get32(&data[8])))
            return;
    }
}

bool SimFamilyK::Resource(const std::vector<uint8_t> &doc)
{
    const std::string strDoc(doc.begin(), doc.end());
    std::string strReply;
    // Matched by substring, not parsed; any other document is handled as an unlock.
    if (strDoc.find("<resourcelock>") != std::string::npos) {
        m_pLog->Add("lock");
        // A busy fault answers busy; a malformed fault answers with a reply cut off inside a tag.
        if (m_device.play.fault == SimFault::Busy)
            strReply = "<task><status>busy</status></task>\n";
        else if (m_device.play.fault == SimFault::Malformed)
            strReply = "<task><stat";
        else
            strReply = std::string("<task><status>success</status><lockid>") + kLockId + "</lockid></task>\n";
    } else {
        const size_t nOpen = strDoc.find("<lockid>");
        const size_t nClose = strDoc.find("</lockid>");
        const bool bIds = nOpen != std::string::npos && nClose != std::string::npos && nClose > nOpen;
        // The ID starts 8 bytes past "<lockid>". When a tag is missing or out of order, an empty
        // ID is logged. Unlock always succeeds.
        m_pLog->Add("unlock " + (bIds ? strDoc.substr(nOpen + 8, nClose - nOpen - 8) : std::string()));
        strReply = "<task><status>success</status></task>\n";
    }
    return m_pUsb->WriteTransfer(kResourceIn, Bytes(strReply));
}

bool SimFamilyK::Status(uint8_t nCode)
{
    std::vector<uint8_t> block(12, 0);
    // The status code sits at byte 8 of the 12-byte block.
    block[8] = nCode;
    return m_pUsb->WriteTransfer(kCommandIn, block);
}

bool SimFamilyK::Reply(const std::vector<uint8_t> &data, uint8_t nStatus)
{
    // The status is sent only after the data transfer succeeds.
    return m_pUsb->WriteTransfer(kCommandIn, data) && Status(nStatus);
}

bool SimFamilyK::FaultNow(SimFault fault) const
{
    // m_nPage is 1-based once Header has incremented it, so the fault hits the play's nFaultPage
    // directly.
    return m_device.play.fault == fault && m_nPage == m_device.play.nFaultPage;
}

bool SimFamilyK::Command(uint32_t nCode, uint32_t nLength)
{
    m_pLog->Add("cmd " + std::to_string(nCode));
    uint8_t ep = 0;
    std::vector<uint8_t> data;
    // Commands with host data: the data transfer follows the block.
    if (nCode >= 15 && nCode <= 18) {
        // The data transfer must be exactly the announced length.
        if (!m_pUsb->ReadTransfer(ep, data) || data.size() != nLength)
            return false;
    }
    switch (nCode) {
    case 2:
        return Reply({0x01, 0x00});
    case 4: {
        std::vector<uint8_t> inquiry(236, 0);
        // The inquiry reply is all zeros except the flatbed type at byte 220.
        inquiry[220] = uint8_t(m_device.play.nFlatbedType);
        return Reply(inquiry);
    }
    case 13: {
        const bool bPaper = m_device.play.fault != SimFault::NoPaper && m_device.play.nSheets > 0;
        return Reply({uint8_t(bPaper ? 1 : 0)});
    }
    case 14:
        // Returns the last configuration set, or 757 bytes of 0x5a before any set.
        return Reply(m_config);
    case 15: {
        m_config = data;
        // Byte 104 equal to 5 means flatbed; 6 means flatbed only when no sheets are loaded.
        // Otherwise there is one image per sheet, and negative sheet counts give 0.
        const bool bFlatbed = data[104] == 5 || (data[104] == 6 && m_device.play.nSheets < 1);
        m_nImages = bFlatbed ? 1 : std::max(0, m_device.play.nSheets);
        m_nCameras = 0;
        return Status(kOk);
    }
    case 16:
        ++m_nCameras;
        return Status(kOk);
    case 17:
        m_nColourCode = data[3];
        // Dpi is big-endian in bytes 4..5, clamped to 50..1200. Width and length are capped at
        // 20000, and a threshold of 0 means 128.
        m_nDpi = std::clamp((data[4] << 8) | data[5], 50, 1200);
        m_nWidth1200 = std::min<uint32_t>(Get32(&data[16]), 20000);
        m_nLength1200 = std::min<uint32_t>(Get32(&data[20]), 20000);
        m_nThreshold = data[30] ? data[30] : 128;
        return Status(kOk);
    case 18:
        return Status(kOk);
    case 19: {
        std::vector<uint8_t> begin(8, 0);
        Put32(&begin[0], kChunkSize);
        Put32(&begin[4], m_nLength1200);
        // At least one camera counts: 3 sheets with 2 cameras give 6 images.
        m_nImages *= std::max(1, m_nCameras);
        m_nPage = 0;
        // The first header after begin answers "not ready".
        m_bNotReadyOnce = true;
        return Reply(begin);
    }
    case 20:
        return Header();
    case 255: {
        // The device vanishes once half of the page has been handed out.
        if (FaultNow(SimFault::Drop) && m_nSent >= m_image.size() / 2)
            return false;   // the device vanishes
        // Takes the bytes that remain. A 40000-byte image fetched in 16000-byte requests yields
        // 16000, 16000 and 8000, then empty chunks.
        const size_t nTake = std::min<size_t>(nLength, m_image.size() - std::min(m_nSent, m_image.size()));
        std::vector<uint8_t> chunk(m_image.begin() + static_cast<long>(m_nSent),
                                   m_image.begin() + static_cast<long>(m_nSent + nTake));
        m_nSent += nTake;
        return Reply(chunk);
    }
    case 21:
        return Status(kOk);
    case 22:
        return Reply(std::vector<uint8_t>(12, 0));
    default:
        // Unknown codes get the "other" status and no data.
        return Status(kOther);
    }
}

bool SimFamilyK::Header()
{
    if (m_bNotReadyOnce) {
        m_bNotReadyOnce = false;
        return Status(kNotReady);
    }
    // Once every image has gone out, each further header request gets end-of-output.
    if (m_nPage >= m_nImages)
        return Status(kEndOfOutput);
    ++m_nPage;
    if (FaultNow(SimFault::Jam))
        return Status(kJam);
    // Sizes arrive in 1200ths: 9921 by 14032 at 300 dpi gives 2480 by 3508 pixels.
    const int nWidth = static_cast<int>(m_nWidth1200) * m_nDpi / 1200;
    const int nHeight = static_cast<int>(m_nLength1200) * m_nDpi / 1200;
    const int nChart = m_nPage - 1;
    if (m_nColourCode == 0)
        m_image = PackedPage(nChart, m_nDpi, nWidth, nHeight, m_nThreshold);
    else
        m_image = SimChartJpeg(nChart, m_nDpi, nWidth, nHeight, m_nColourCode == 2, true);
    m_nSent = 0;
    std::vector<uint8_t> header(213, 0);
    // The image length goes in bytes 4..7; the sizes in 1200ths go at the unaligned offsets 21 and
    // 25.
    Put32(&header[4], FaultNow(SimFault::AbsurdLength) ? kAbsurdLength : static_cast<uint32_t>(m_image.size()));
    Put32(&header[21], m_nWidth1200);
    Put32(&header[25], m_nLength1200);
    // Marks the 1-based page the play names as blank.
    if (m_nPage == m_device.play.nBlankPage)
        header[190] = 1;
    if (FaultNow(SimFault::Truncated))
        header.resize(100);   // the reply ends early
    return Reply(header);
}
