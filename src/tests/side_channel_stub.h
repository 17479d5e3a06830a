// A backend's end of the CUPS side channel for tests: a real socket pair
// whose filter end is placed on descriptor 4, answered by a thread that
// replies to every request with a fixed status and device id, `delay` after
// the request, as a backend that first asks the device itself.
#ifndef KEST_SIDE_CHANNEL_STUB_H
#define KEST_SIDE_CHANNEL_STUB_H

#include <cups/sidechannel.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

class SideChannelStub {
public:
    SideChannelStub(cups_sc_status_t status, std::string device_id,
                    std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    ~SideChannelStub();
    SideChannelStub(const SideChannelStub &) = delete;
    SideChannelStub &operator=(const SideChannelStub &) = delete;

    int requests() const { return requests_; }

private:
    void serve();

    cups_sc_status_t status_;
    std::string device_id_;
    std::chrono::milliseconds delay_;
    int backend_fd_ = -1;
    int saved_fd4_ = -1;
    std::atomic<int> requests_{0};
    std::thread thread_;
};

// Puts a regular file on descriptor 4 for its lifetime, as a process started
// outside CUPS may have; nothing must be written to it.
class NotASideChannel {
public:
    NotASideChannel();
    ~NotASideChannel();
    NotASideChannel(const NotASideChannel &) = delete;
    NotASideChannel &operator=(const NotASideChannel &) = delete;

    long size() const;

private:
    int saved_fd4_ = -1;
    std::string path_;
};

#endif
