// The M family (Scan_M): the general scan protocol of the multifunction
// devices, a state machine whose state is the message it sends or expects next.
#pragma once

#include "mprotocol.h"

class ScanFamilyM : public MProtocol {
public:
    void Run(ScanObj &scan) override;

private:
    // Runs the step of m_nState; sets the next state (m_bDone after the release).
    int Step(ScanObj &scan);
    int AnyMessage(ScanObj &scan);
    // A page started or the user stopped: reads wait no longer than usual.
    void EndTurnWait(ScanObj &scan);

    unsigned m_nState = Msg_LockScanResource;
    bool m_bFeeder = false;
    bool m_bAlternate = false;   // family 7 two-sided: every other page is turned
    bool m_bDone = false;
    bool m_bTurnWait = false;    // manual duplex: the device may be waiting for the user
};
