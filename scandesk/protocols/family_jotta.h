// The jotta family (Scan_jotta): little-endian 12-byte messages, a 128-byte
// job settings record built from scratch, and a data phase in which the
// device pushes page events (JPEG pages, manual-duplex prompts, end of job).
#pragma once

#include <QtGlobal>

#include "scanfamily.h"

class ScanFamilyJotta : public ScanFamily {
public:
    void Run(ScanObj &scan) override;
    void SendCancel(ScanObj &scan) override;

    // Device status to job status (2 for 0).
    static int StatusCode(unsigned nStatus);
    // Reason of a device abort (first word of the data header) to job status.
    static int CancelCode(quint32 nReason);

    // A device response (12 bytes).
    struct Respond {
        quint32 nSignature = 0;
        quint16 nKind = 0;
        quint16 nCode = 0;
        quint32 nValue = 0;
    };

private:
    int SendMsg(ScanObj &scan, int nMsg, int nDataLength);
    // Reads one 12-byte response; its code in nCode (1 when it is no response).
    int GetRespond(ScanObj &scan, unsigned &nCode);
    // Reads an answer and gives the job information when it asks for it.
    int WaitRespond(ScanObj &scan);
    int SendJobInformation(ScanObj &scan);
    int GetAdfStatus(ScanObj &scan);
    int GetJobSetting(ScanObj &scan);
    int SendJobSetting(ScanObj &scan);
    int Lock(ScanObj &scan);
    int SetUp(ScanObj &scan);
    // The data phase; 2 after the device's end of job.
    int DataPhase(ScanObj &scan);
    int GetDataHeader(ScanObj &scan, unsigned &nEvent);
    int GetImageData(ScanObj &scan, qint64 nBytes);
    int EndOfPage(ScanObj &scan);
    void FinishManualDuplex(ScanObj &scan);
    void SuccessExit(ScanObj &scan);
    void ErrorExit(ScanObj &scan, int r);

    Respond m_respond;
    quint32 m_nReason = 0;   // reason word of the last data header
    bool m_bStopSent = false;   // the user's stop went to the device
};
