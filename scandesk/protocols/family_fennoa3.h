// The A3 auto-duplex family (Scan_FennoA3): the M protocol with a retried
// lock, and two-sided feeder jobs whose front and back pages arrive
// interleaved and are gathered in one side file each until their end.
#pragma once

#include <QFile>

#include "mprotocol.h"
#include "scantypes.h"

class ScanFamilyFennoA3 : public MProtocol {
public:
    void Run(ScanObj &scan) override;
    void PrepareHandOver(ScanObj &scan, tagDataHandleInfo &info) override;

private:
    // One side of the sheet in auto-duplex mode.
    struct SidePage {
        QFile file;
        TScanInfo info;       // taken from the job when the side's page starts
        int nCounter = 0;     // number in the side file's name
    };

    int Event(ScanObj &scan, unsigned nMsg, bool &bEnd);
    void FennoA3AutoDuplex_StartJob(ScanObj &scan);
    int FennoA3AutoDuplex_StartPage(ScanObj &scan, const ScanHeader &header);
    int FennoA3AutoDuplex_GetImageData(ScanObj &scan, const ScanHeader &header);
    int FennoA3AutoDuplex_EndPage(ScanObj &scan, const ScanHeader &header);
    void FennoA3AutoDuplex_Send(ScanObj &scan, SidePage &side, bool bBack);
    void DiscardOpenPages(ScanObj &scan) override;

    static bool IsFront(const ScanHeader &header) { return header.Param1 == 1; }

    bool m_bAutoDuplex = false;
    SidePage m_front;
    SidePage m_back;
};
