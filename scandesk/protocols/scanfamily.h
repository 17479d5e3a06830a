// The seam between the scan job driver and the device protocol families.
//
// A family is a class derived from ScanFamily that holds its own protocol
// state and talks to the device through the job's transport and page toolkit
// (ScanObj::Write, Read, CreateDataFile, DataHandle, ReportStatus ...). Each
// job creates a fresh family object through the factory registered for its
// driver; see RegisterBuiltinFamilies in scanfamilies.cpp.
#pragma once

#include <functional>
#include <memory>

class ScanObj;
struct tagDataHandleInfo;

// The protocol drivers a family code leads to.
enum class ScanDriver {
    M,          // Scan_M
    C,          // Scan_C
    L,          // Scan_L
    L_RGB,      // Scan_L_RGB
    K,          // Scan_K
    Net_L,      // Scan_Net_L (SOAP)
    Net_L_A4,   // Scan_Net_L_A4 (HTTP/JSON)
    FennoA3,    // Scan_FennoA3
    jotta,      // Scan_jotta
};

const char *ScanDriverName(ScanDriver driver);

class ScanFamily {
public:
    virtual ~ScanFamily() = default;

    // Runs the job on an opened transport. Ends with exactly one final
    // ScanStatus report and ScanObj::CloseScanHandle(), or starts work that
    // does so later (the family object lives until the next job starts).
    virtual void Run(ScanObj &scan) = 0;

    // Called by a USB read that timed out after the user asked to stop
    // (the jotta family sends its cancel message from there).
    virtual void SendCancel(ScanObj &scan) {}

    // The user's stop for a job whose steps run in reply handlers; called
    // on the scan worker's thread, also after the job ended.
    virtual void Stop(ScanObj &scan) {}

    // Last changes to a page record before it is handed to the converter.
    virtual void PrepareHandOver(ScanObj &scan, tagDataHandleInfo &info) {}
};

using ScanFamilyFactory = std::function<std::unique_ptr<ScanFamily>()>;

// Registers the families this build contains with a new ScanObj.
void RegisterBuiltinFamilies(ScanObj &scan);
