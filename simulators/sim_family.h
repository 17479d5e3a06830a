// The device side of a scan protocol family. The simulator creates one object
// per accepted connection and runs Serve on a thread of its own; Serve plays
// the device until the host is done or the script ends.
#pragma once

#include <functional>
#include <memory>
#include <string>

class SimConnection;

// Faults the device can play during a job.
enum class SimFault {
    None,
    Busy,          // the lock is answered "busy"
    NoPaper,       // empty feeder; on the flatbed no original is found
    Jam,           // the paper jams before the fault page
    CoverOpen,     // the feeder cover opens before the fault page
    Drop,          // the connection drops halfway through the fault page
    AbsurdLength,  // the fault page's first block announces about 2 GiB
    Malformed,     // the web service answers with broken XML or JSON
    Truncated,     // the fault page's image ends halfway
    Http500,       // the web service answers its first request with status 500
};

// What the device holds and plays during a job.
struct SimPlay {
    int nSheets = 1;             // sheets in the feeder (the flatbed scans one page)
    bool bJpeg = false;          // pages as JPEG data instead of raw rows
    bool bAskJobInfo = false;    // the lock asks for the job information first
    bool bBackFirst = false;     // auto-duplex: a sheet's back page ends before its front
    SimFault fault = SimFault::None;
    int nFaultPage = 1;          // page, counted from 1 in scan order, where the fault happens
    bool bReportTimes = false;   // print, per job, the bytes of image data and the time spent sending them
    bool bTextChart = false;     // pages of English and Chinese words instead of the colour cells
    int nBlankPage = 0;          // K family: the device flags this page (from 1, scan order) blank
    int nFlatbedType = 1;        // K family: the flatbed its inquiry reports (0 none, 1 A4, 3 A3)
    // HTTP L: another local address that connects to the host's page port
    // with a forged stream before the device does (empty: none).
    std::string strIntruder;

    // What real devices do within their protocol, beyond what the host asks.
    bool bZeroEventValues = false;   // jotta: control events carry 0 as their value
    bool bCancelEndsJob = false;     // jotta: a stop ends the page and the job instead of aborting
    int nSurplusRows = 0;            // compact L: every page has this many rows more than asked
    int nShortPage = 0;              // PXM: this page (from 1) ends halfway, its header unchanged
    bool bNestedStatus = false;      // HTTP L: the status flags sit in a nested object
    bool bEmptyPush = false;         // HTTP L: the first page stream closes before any data
    int nBusyPolls = 0;              // SOAP: the first state requests answer "Processing"
    bool bCancelFails = false;       // SOAP: a cancel is answered with a fault
    bool bMalformedJob = false;      // SOAP: the create-job reply is broken XML
    // Manual duplex (M and jotta): how long the user takes to turn the stack
    // once the fronts are scanned; a stop ends the wait.
    int nTurnWaitMs = 300;
    // M: how long the scan head takes to warm up between the job's start and
    // its first sheet; a stop ends the wait.
    int nWarmUpMs = 0;
};

// What a family needs to know about the simulated device.
struct SimDevice {
    std::string strModel;
    int nFamily;
    SimPlay play;
    std::string strAddress;      // the device's own address
};

class SimFamily {
public:
    virtual ~SimFamily() = default;
    virtual void Serve(SimConnection &conn, const SimDevice &device) = 0;
};

// Waits nMs as a device waits for the user, asking bStopped every few
// milliseconds; false as soon as it says the host stopped the job.
bool SimWaitForUser(int nMs, const std::function<bool()> &bStopped);

using SimFamilyFactory = std::function<std::unique_ptr<SimFamily>()>;

// The device sides of the given family code, one per connection (those of
// an HTTP family share the state of the device), over the network or over
// USB, or null when the simulator does not speak it yet (see
// sim_families.cpp).
SimFamilyFactory SimFamilyFactoryOf(int nFamily, bool bUsb = false);
