// The device side of the jotta family (family 11): little-endian 12-byte
// messages, the 128-byte job settings, and a data phase of page events with
// JPEG pages of the test chart (colour samples coded B,G,R, as the host
// places them): flatbed, feeder, two-sided and manual duplex
// (fronts, the turn-over prompt, then the backs from the last sheet).
#pragma once

#include <cstdint>
#include <vector>

#include "sim_family.h"

class SimFamilyJotta : public SimFamily {
public:
    void Serve(SimConnection &conn, const SimDevice &device) override;

private:
    bool Respond(uint16_t nCode, uint32_t nValue = 0);
    bool Event(uint16_t nEvent, uint32_t nReason = 0, const std::vector<uint8_t> &data = {},
               uint32_t nValue = 0);
    // Plays the data phase; false when the session must end.
    bool RunJob();
    // Sends one page; false when the job stops there (fault or cancel).
    bool SendPage(int nChartPage);
    bool CancelRequested();

    SimConnection *m_pConn = nullptr;
    SimDevice m_device;
    std::vector<uint8_t> m_settings = std::vector<uint8_t>(128, 0);
    int m_nPagesStarted = 0;
    bool m_bStopped = false;
};
