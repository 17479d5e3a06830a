// The C family (Scan_C): the small USB protocol of the family-0 flatbed
// scanners. Host messages are 4 bytes, device messages 8; a job is one
// lock / settings / data / release cycle and yields at most one page of raw
// rows, whitened and gamma-corrected as they arrive.
#pragma once

#include <QByteArray>

#include "scanfamily.h"

enum MsgCode_C : unsigned {
    Msg_LockScanResource_C = 32,
    Msg_SetScanJobSettings_C = 33,
    Msg_Abortscanjob_C = 34,
    Msg_ReleaseScanResource_C = 48,
    Msg_ScanStatus_C = 83,
    Msg_ScanImageData_C = 84,
    Msg_Any_C = 0xFF00,   // receive whatever message comes
};

// The job settings block that follows Msg_SetScanJobSettings_C: forty
// big-endian 32-bit words, numbered 1 to 40.
constexpr int kJobSettingWords_C = 40;
QByteArray BuildJobSettings_C(bool bColour, int nDpi, int nWidth32, int nLength32);

// A device message of 8 bytes as GetRespond_C reads it.
struct DeviceMsg_C {
    unsigned nMsg = 0;
    quint32 nLength = 0;     // 84: bytes of the data block that follows
    int nStatus = 0;         // 83: status byte
    int nDetail = 0;         // 83 with status 15: error detail
    int nParam2 = 0;         // 84: byte 7
};
DeviceMsg_C ParseDeviceMsg_C(const unsigned char *p);
// The job status of a status message (83), logging the device's words.
int StatusOfDeviceMsg_C(const DeviceMsg_C &msg);

class ScanFamilyC : public ScanFamily {
public:
    void Run(ScanObj &scan) override;

    int SendMsg_C(ScanObj &scan, unsigned char nMsg);
    int GetRespond_C(ScanObj &scan, unsigned &nMsg, int *pRetVal1, int *pRetVal2);
    int SendJobSetting_C(ScanObj &scan);
    int GetImageData_C(ScanObj &scan, int nDataLen);

private:
    enum class State { Lock, Settings, Any, Release };
    int Step(ScanObj &scan);
    void ErrorExit(ScanObj &scan, int r);

    State m_state = State::Lock;
    bool m_bAbortSent = false;
    bool m_bDone = false;
    qint64 m_nPageBytes = 0;   // bytes of a whole page at the job's geometry
    int m_nImageHeight32 = 0;
};
