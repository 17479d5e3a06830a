// The L family's compact USB protocol (Scan_L, family 2): 8-byte
// little-endian messages, a 36-byte job settings record, and the page rows
// in image messages whose event code tells what the device is doing.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include "scanfamily.h"

enum MsgCode_L : quint16 {
    Msg_StartScanJob_L = 1,
    Msg_ScanImageData_L = 2,
    Msg_GetAttribute_L = 3,
    Msg_QueryStatus_L = 4,
    Msg_SetScanJobSettings_L = 5,
    Msg_LockScanResource_L = 6,
    Msg_GetPaperSize_L = 10,
    Msg_CancelScanJob_L = 15,
    Msg_ReleaseScanResource_L = 0xFFF6,   // driver state: the lock message sent again
};

// Events of an image message.
enum ImageEvent_L : quint16 {
    Event_Data_L = 0,
    Event_HeadReturned_L = 1,
    Event_Cancelled_L = 3,
    Event_Jam_L = 5,
    Event_EndPage_L = 7,
    Event_Calibrating_L = 8,
    Event_StartPage_L = 9,
    Event_StartTwoSidedPage_L = 521,
    Event_None_L = 0xFFFF,                // an image message without an event
};

struct ScanHeader_L {
    quint16 Signature = 0;
    quint16 Message = 0;
    quint16 Length = 0;
    quint16 Status = 0;
};

struct ScanJobSettings_L {
    quint8 colorMode = 0;
    quint16 Reserver1 = 0;
    quint8 contentType = 0;
    quint32 width = 0;
    quint32 height = 0;
    quint16 xResolution = 0;
    quint16 yResolution = 0;
    quint8 source = 0;
    quint8 duplex = 0;

    static constexpr int kSize = 36;
    // The record as the device reads it (little-endian, packed).
    QByteArray Encode() const;
};

class ScanFamilyL : public ScanFamily {
public:
    static constexpr quint16 kSignature = 0x531B;

    void Run(ScanObj &scan) override;

    // The job's settings record; sets the page geometry (scanInfo) and
    // lowers a resolution above 400 dpi to 400 (scanInfo.nDpi keeps the
    // user's).
    static ScanJobSettings_L JobSettings(ScanObj &scan);
    // Bytes the host reads for the answer to nMsg.
    static int AnswerSize(quint16 nMsg);

private:
    int SendMsg_L(ScanObj &scan, quint16 nMsg, int nDataLength);
    // Reads the answer to nMsg into header (and its event for an image
    // message); 5 for another message, or the transport's code.
    int GetRespond_L(ScanObj &scan, quint16 nMsg, ScanHeader_L &header, quint16 &nEvent);
    int SendJobSetting_L(ScanObj &scan, int nMsg, const ScanJobSettings_L &settings);
    // n bytes of rows into the page's data file.
    int GetImageData_L(ScanObj &scan, int n);

    // Runs the step of m_nState and sets the next one.
    int Step(ScanObj &scan);
    int ImageEvent(ScanObj &scan, const ScanHeader_L &header, quint16 nEvent);
    int StartPage(ScanObj &scan, bool bBackSide);
    int EndPage(ScanObj &scan);
    void Release(ScanObj &scan);
    void ErrorExit(ScanObj &scan, int r);

    quint16 m_nState = Msg_LockScanResource_L;
    bool m_bFeeder = false;
    bool m_bTwoSided = false;
    bool m_bCancelSent = false;
    bool m_bDone = false;
    qint64 m_nSurplus = 0;   // bytes of the page beyond its rows, read and dropped
    ScanJobSettings_L m_settings;
};
