// What the L family's RGB variants share over USB and over HTTP: the JSON
// start request, the page geometry of a job, and the pages of the PXM stream
// written to the job's data files.
#pragma once

#include <QByteArray>
#include <QString>

#include "pxmstream.h"

class ScanObj;

// Where the HTTP variant's device pushes its page stream.
struct LStreamTarget {
    QString strIp;
    int nPort = 0;
};

// The start request's JSON text, members in the device's order; pTarget
// only for the HTTP variant. Lowers the resolution the device is asked for
// to what it scans (strResolution); scanInfo.nDpi keeps the user's.
QByteArray LStartJson(ScanObj &scan, const LStreamTarget *pTarget);

// Image size and margins of the job's pages; the delivered size comes with
// each page's header.
void LRgbPageGeometry(ScanObj &scan, bool bFeeder);

// Writes the pages of a PXM stream to the job's data files and hands every
// complete page over; a page still open when the object goes is removed.
class PxmPages {
public:
    PxmPages(ScanObj &scan, bool bTwoSided) : m_scan(scan), m_bTwoSided(bTwoSided) {}
    ~PxmPages();
    PxmPages(const PxmPages &) = delete;
    PxmPages &operator=(const PxmPages &) = delete;

    // Opens the first page's data file; 2 or the file's status.
    int Begin();
    void Append(const QByteArray &bytes) { m_stream.Append(bytes); }
    // Handles the buffered bytes. While the stream needs more, 2 with bEnd
    // false; otherwise bEnd is set and the result is the job's: 2 after
    // "JOBDONE" (5 when no page came), 17 after "JOBCANCEL", 5 for a broken
    // stream or a page size beyond the job's largest area.
    int Pump(bool &bEnd);
    // Ends the page in progress: a page with data is handed over (rows its
    // header promised and that never came stay white), an empty one
    // dropped; 2.
    int ClosePage();

private:
    ScanObj &m_scan;
    PxmStream m_stream;
    bool m_bTwoSided;
};
