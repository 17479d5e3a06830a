// The device side of the L family over HTTP (family 5 over the network):
// the JSON status and start requests, after which the device connects from
// its own address to the port the host named and pushes the pages of the
// test chart as a PXM stream.
#pragma once

#include <mutex>
#include <string>

#include "sim_family.h"

struct SimNetLState {
    std::mutex mutex;
    bool bAnswered = false;   // the first request has been answered
    bool bPushedEmpty = false;   // the empty page stream of the play was sent
};

class SimFamilyNetL : public SimFamily {
public:
    explicit SimFamilyNetL(std::shared_ptr<SimNetLState> pState) : m_pState(std::move(pState)) {}
    void Serve(SimConnection &conn, const SimDevice &device) override;

private:
    // Connects to the host from strFrom and sends the stream of the job.
    static void PushStream(const SimDevice &device, const std::string &strFrom, const std::string &strStart,
                           bool bForged);

    std::shared_ptr<SimNetLState> m_pState;
};
