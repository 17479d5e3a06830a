// The L family's RGB variant over USB (Scan_L_RGB, families 4 to 6): 10-byte
// little-endian frames with JSON texts, a JSON start request, and the pages
// as a PXM stream carried in image frames.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include "scanfamily.h"

class PxmPages;

class ScanFamilyLRgb : public ScanFamily {
public:
    static constexpr quint16 kSignature = 0x4E1B;
    static constexpr int kHeaderSize = 10;
    // Longest answer text a device may announce.
    static constexpr quint32 kMaxText = 64 * 1024;

    void Run(ScanObj &scan) override;

    // The job status of a status text (2: ready to start); the text is
    // compared lower-cased.
    static int StatusOfText(const QByteArray &text, bool bFeeder);

private:
    int SendMsg_L_RGB(ScanObj &scan, quint16 nMsg);
    // Reads one answer frame and its text; for the status query the job
    // status of the text, else 2 (or the transport's code).
    int GetRespond_L_RGB(ScanObj &scan, int nMsg);
    int SendStartScan_L_RGB(ScanObj &scan);
    // The attribute and status queries and the start request; 2 when the
    // device scans.
    int StartJob(ScanObj &scan);
    // The status query, up to five times while the device is busy.
    int QueryStatus(ScanObj &scan);
    // Receives the job's pages; 2, 17 for a cancelled job, or the failure.
    int GetImageData_L_RGB(ScanObj &scan);
    // The end of the image frames: the job's result.
    int EndOfStream(ScanObj &scan, PxmPages &pages, bool bCancelSent);

    bool m_bFeeder = false;
    bool m_bTwoSided = false;
};
