// The device side of the C family (family 0, USB only): 4-byte host
// messages, 8-byte device messages (status 83, image data 84 with a
// little-endian length), the 160-byte job settings block, and one flatbed
// page of the test chart as raw rows (grey, or B,G,R), with the faults the
// play asks for.
#pragma once

#include <cstdint>
#include <vector>

#include "sim_family.h"

class SimFamilyC : public SimFamily {
public:
    void Serve(SimConnection &conn, const SimDevice &device) override;

private:
    bool Status(uint8_t nStatus, uint8_t nDetail = 0);
    bool DataHeader(uint32_t nLength);
    // Sends the page; false when the session must end.
    bool SendPage(const std::vector<uint8_t> &settings);
    // Whether the host sent its stop meanwhile; answered at once.
    bool CancelRequested();

    SimConnection *m_pConn = nullptr;
    SimDevice m_device;
    bool m_bStopped = false;
};
