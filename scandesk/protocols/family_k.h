// The K family (Scan_K, USB only): the scanner is locked and unlocked with
// XML documents on the resource channel (endpoints 0x01 and 0x81); between
// the two, 20-byte command blocks on the command channel (0x02 and 0x82)
// set up cameras and windows and fetch each page's header and its image in
// chunks (JPEG for true colour and grey, packed bits for black and white).
// The device may flag a page blank. Every job that locked the scanner
// unlocks it, also after a failure or a stop.
#pragma once

#include <QByteArray>
#include <QString>

#include "kprotocol.h"
#include "scanfamily.h"

class ScanFamilyK : public ScanFamily {
public:
    void Run(ScanObj &scan) override;
    // The flatbed type byte of the device's inquiry on the opened
    // transport; 0 when it does not answer.
    int QueryFlatbedType(ScanObj &scan);

private:
    int SendMsg_K(ScanObj &scan, unsigned short nMsg, unsigned int nSize = 0);
    int SendData_K(ScanObj &scan, const QByteArray &data);
    // The reply of a command: its data phase (when it has one) into data,
    // then the status block, mapped by GetStatus_K.
    int GetRespond_K(ScanObj &scan, unsigned short nMsg, QByteArray &data, unsigned int nSize = 0);
    // A command without host data, then its reply.
    int Command_K(ScanObj &scan, unsigned short nMsg, QByteArray &data, unsigned int nSize = 0);
    // A command followed by its host data, then its status.
    int CommandWithData_K(ScanObj &scan, unsigned short nMsg, const QByteArray &data);
    // Writes a document on the resource channel and reads the device's reply.
    int ResourceExchange(ScanObj &scan, unsigned short nMsg, const QByteArray &doc, QByteArray &reply);
    int LockScanResource_K(ScanObj &scan);
    // Locks, asking again while the device wakes up.
    int Lock(ScanObj &scan);
    int UnLockScanResource_K(ScanObj &scan);
    void ResetBoth(ScanObj &scan);
    int SetUp(ScanObj &scan);
    int Pages(ScanObj &scan);
    int GetImageData_K(ScanObj &scan, const ImageHeader_K &header);
    void Finish(ScanObj &scan, int r);

    QString m_strLockId;
    QByteArray m_config;
    int m_nFlatbedType = 0;
    bool m_bTwoSided = false;
    bool m_bScanBegun = false;
    bool m_bPaper = true;
    ScanBegin_K m_begin;
    int m_nDpi = 300;
    int m_nWidth1200 = 0;
    int m_nLength1200 = 0;
};
