// One device-side TCP connection of the simulator, with blocking reads and
// writes for a family's request/response script. SimUsbConnection
// (sim_usb_connection.h) plays a USB device on the same kind of connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class SimConnection {
public:
    explicit SimConnection(int fd) : m_fd(fd) {}
    virtual ~SimConnection();
    SimConnection(const SimConnection &) = delete;
    SimConnection &operator=(const SimConnection &) = delete;

    // Reads exactly n bytes; false when the host closed the connection or it failed.
    bool ReadExact(void *pData, size_t n);
    bool ReadExact(std::vector<uint8_t> &buf, size_t n);
    // Reads whatever arrives next (at most n bytes); 0 at end of stream.
    virtual size_t ReadSome(void *pData, size_t n);
    virtual bool WriteAll(const void *pData, size_t n);
    // Whether the host has sent something that is not read yet.
    virtual bool HasInput();
    bool WriteAll(const std::vector<uint8_t> &buf) { return WriteAll(buf.data(), buf.size()); }
    // Ends the connection at once, as a device that is switched off; also
    // unblocks a read pending on another thread. Safe from any thread.
    void Drop();

private:
    int m_fd;
};
