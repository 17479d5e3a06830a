// The device side of the K family (family 3, USB only): the lock and unlock
// documents on the resource pipes 0x01/0x81, the 20-byte command blocks on
// 0x02/0x82 with their data phases and 12-byte status blocks, and the pages
// of the test chart as JPEG (true colour, grey) or packed bits (black and
// white), fetched in chunks; "no image ready" once before the first page,
// the blank-page mark and the faults the play asks for.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim_family.h"

class SimUsbConnection;

// What the device was asked, in order: "lock", "cmd N" and "unlock ID".
struct SimKLog {
    void Add(const std::string &strEvent)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(strEvent);
    }
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }

    std::mutex mutex;
    std::vector<std::string> events;
};

class SimFamilyK : public SimFamily {
public:
    explicit SimFamilyK(std::shared_ptr<SimKLog> pLog = std::make_shared<SimKLog>()) : m_pLog(std::move(pLog)) {}
    void Serve(SimConnection &conn, const SimDevice &device) override;

private:
    bool Resource(const std::vector<uint8_t> &doc);
    // Plays one command; false when the session ends.
    bool Command(uint32_t nCode, uint32_t nLength);
    bool Status(uint8_t nCode);
    bool Reply(const std::vector<uint8_t> &data, uint8_t nStatus = 0);
    bool Header();
    bool FaultNow(SimFault fault) const;

    std::shared_ptr<SimKLog> m_pLog;
    SimUsbConnection *m_pUsb = nullptr;
    SimDevice m_device;
    std::vector<uint8_t> m_config = std::vector<uint8_t>(757, 0x5a);
    int m_nColourCode = 1;
    int m_nDpi = 300;
    int m_nThreshold = 128;
    uint32_t m_nWidth1200 = 9921;
    uint32_t m_nLength1200 = 14032;
    int m_nCameras = 0;
    int m_nImages = 0;           // images of the job
    int m_nPage = 0;             // images started
    bool m_bNotReadyOnce = false;
    std::vector<uint8_t> m_image;
    size_t m_nSent = 0;
};
