// The device side of the M protocol (families 1, 7, 9, 10 and every non-L
// family over the network) and of the A3 auto-duplex family 8: 32-byte
// big-endian headers, the job settings exchange, then the pages of the job
// from the test chart, raw or JPEG, with the faults the play asks for.
//
// Raw colour rows go out as B,G,R, which the host stores as is; families 8
// and 3 send R,G,B, which their host turns round. JPEG pages hold their
// samples in the same order as the raw rows.
#pragma once

#include <cstdint>
#include <vector>

#include "sim_family.h"

class SimFamilyM : public SimFamily {
public:
    void Serve(SimConnection &conn, const SimDevice &device) override;

private:
    struct Header {
        uint32_t nMsg = 0, nParam1 = 0, nParam2 = 0, nStatus = 0, nLength = 0;
    };
    // One page side of the job: its chart page and the side it is sent as.
    struct Side {
        int nChartPage;
        uint32_t nParam1;
    };

    bool ReadHeader(Header &h);
    bool Send(uint32_t nMsg, uint32_t nStatus = 0, uint32_t nParam1 = 0, const std::vector<uint8_t> &data = {});
    // Plays the job after Msg_StartScanJob; false when the session must end.
    bool RunJob();
    // Sends one page (one or two sides whose blocks interleave); false when
    // the session must end (fault, cancel or a closed connection).
    bool SendPage(const std::vector<Side> &sides, bool bBackEndsFirst);
    bool SendAbort(uint32_t nStatus);
    // A cancel from the host between blocks: answered with the abort.
    bool CancelRequested();
    // Whether the fault of the play happens on the page about to start.
    bool FaultNow(SimFault fault) const;

    SimConnection *m_pConn = nullptr;
    SimDevice m_device;
    std::vector<uint8_t> m_settings;   // the host's job settings record
    int m_nPagesStarted = 0;
    unsigned long long m_nImageBytes = 0;   // image data of the job
    double m_fSendSeconds = 0;              // time spent sending it
    bool m_bStopped = false;
};
