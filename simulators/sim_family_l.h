// The USB device sides of the L family: the compact byte protocol of family
// 2 (8-byte messages, the 36-byte settings record, image messages with
// event codes) and the RGB variant of families 4 to 6 (10-byte frames with
// JSON texts, the pages as a PXM stream in image frames). Both scan the test
// chart from the flatbed or a feeder of play.nSheets sheets and play the
// faults of the play.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim_family.h"

class SimFamilyL : public SimFamily {
public:
    void Serve(SimConnection &conn, const SimDevice &device) override;

private:
    struct Header {
        uint16_t nMsg = 0, nLength = 0;
    };
    bool ReadHeader(Header &h);
    bool Send(uint16_t nMsg, uint16_t nStatus, const std::vector<uint8_t> &data = {});
    bool SendEvent(uint16_t nEvent, const uint8_t *pData = nullptr, size_t nData = 0);
    // Plays the job of the settings record; false when the session must end.
    bool RunJob();
    // Sends one page; false when the job ends here (fault, cancel, closed connection).
    bool SendPage(int nPage, bool bBack);
    // A cancel from the host between blocks, answered with the event.
    bool CancelRequested();

    SimConnection *m_pConn = nullptr;
    SimDevice m_device;
    std::vector<uint8_t> m_settings;
    bool m_bStopped = false;
};

class SimFamilyLRgb : public SimFamily {
public:
    void Serve(SimConnection &conn, const SimDevice &device) override;

private:
    bool SendFrame(uint16_t nMsg, uint16_t nStatus, const std::string &strData);
    std::string StatusText() const;

    SimConnection *m_pConn = nullptr;
    SimDevice m_device;
};
