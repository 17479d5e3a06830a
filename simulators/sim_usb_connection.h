// The device side of the USB transport's test socket: the host's transfers
// arrive as frames (usbsocketframe.h) and each write of the device goes out
// as one IN transfer. Through the SimConnection interface a family sees the
// bulk OUT data of every endpoint as one stream and writes to the bulk IN
// endpoint 0x82, so the network device sides serve USB jobs unchanged; a
// family of several pipes (the K family) uses the endpoint-aware calls.
#pragma once

#include <chrono>
#include <deque>
#include <mutex>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim_connection.h"

// The device's scan button: its presses in time order, each offering one
// push command from its time on, once, to the next host that asks which
// device this is (the push-scan monitor does). Until then it waits in the
// device, as on a real scanner.
struct SimPushButton {
    struct Press {
        std::chrono::steady_clock::time_point due;
        std::vector<uint8_t> cmd;
    };
    std::mutex mutex;
    std::deque<Press> presses;

    // The command due now, taken from the queue; false when none is due.
    bool TakeDue(std::vector<uint8_t> &cmd);
};

class SimUsbConnection : public SimConnection {
public:
    explicit SimUsbConnection(int fd, std::string strModel = {}, std::shared_ptr<SimPushButton> push = nullptr)
        : SimConnection(fd), m_strModel(std::move(strModel)), m_push(std::move(push))
    {
    }

    size_t ReadSome(void *pData, size_t n) override;
    bool WriteAll(const void *pData, size_t n) override;
    bool HasInput() override;

    // The next bulk OUT transfer whole, and its endpoint; false when the
    // host is gone.
    bool ReadTransfer(uint8_t &ep, std::vector<uint8_t> &data);
    // One bulk IN transfer on endpoint ep.
    bool WriteTransfer(uint8_t ep, const void *pData, size_t n);
    bool WriteTransfer(uint8_t ep, const std::vector<uint8_t> &data) { return WriteTransfer(ep, data.data(), data.size()); }
    // The host's next IN transfer on ep fails with this libusb error code.
    bool FailNextTransfer(uint8_t ep, int nLibusbError);
    // Device resets the host asked for so far.
    int Resets() const { return m_nResets; }

private:
    bool ReadRaw(void *pData, size_t n);
    bool ReadFrame(uint8_t &kind, uint8_t &ep, std::vector<uint8_t> &payload);
    bool WriteFrame(uint8_t kind, uint8_t ep, uint32_t nField, const void *pData, size_t n);
    // The product string, and the button's command when it is due.
    bool Describe();

    std::vector<uint8_t> m_rest;   // unread bytes of the current OUT transfer
    size_t m_nRestAt = 0;
    uint8_t m_restEp = 0;
    int m_nResets = 0;
    std::string m_strModel;
    std::shared_ptr<SimPushButton> m_push;
};
