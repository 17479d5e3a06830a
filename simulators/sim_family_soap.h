// The device side of the SOAP family (families 2, 4 and 6 over the network):
// the scanner state, job creation, image retrieval as JPEG or single-strip
// uncompressed TIFF of the test chart, and job cancel, one HTTP request per
// connection; the device's state lives across connections.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "sim_family.h"

struct SimSoapState {
    std::mutex mutex;
    bool bStatusAnswered = false;   // the first request has been answered
    int nPagesLeft = 0;             // images of the current job not yet retrieved
    int nPagesSent = 0;             // images started in this job, in scan order
    bool bJammed = false;
    int nStateRequests = 0;          // state requests answered
    std::vector<std::string> jobs;   // jobs held: created, neither done nor cancelled
    // The job's ticket.
    bool bJpeg = true;
    bool bColour = false;
    int nDpi = 300;
    int nWidth = 0;
    int nHeight = 0;
};

class SimFamilySoap : public SimFamily {
public:
    explicit SimFamilySoap(std::shared_ptr<SimSoapState> pState) : m_pState(std::move(pState)) {}
    void Serve(SimConnection &conn, const SimDevice &device) override;

private:
    std::string Status(const SimPlay &play);
    std::string CreateJob(const std::string &strTicket, const SimPlay &play);
    // Answers a retrieve request; false when the connection is dropped.
    bool RetrieveImage(SimConnection &conn, const SimPlay &play);

    std::shared_ptr<SimSoapState> m_pState;
};
