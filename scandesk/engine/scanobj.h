// The scan engine: runs one scan job at a time in its own worker thread.
//
// The top pane sets the job up with SetScanParam (GUI thread, worker idle) and
// starts it with a queued call of StartScan. StartScan opens the device (USB)
// or connects to it (TCP), then hands the job to the protocol family that the
// scanner table names. The families share this object's transport (Write,
// Read ...), its page toolkit (CreateDataFile ... DataHandle) and its job
// state, and report through ScanStatus_sig and DataHandle_sig.
#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QObject>
#include <QString>
#include <QVariant>

#include <atomic>
#include <map>
#include <memory>

#include "adjustcolor.h"
#include "scanfamily.h"
#include "scantypes.h"
#include "usbtransport.h"

class QTcpSocket;

// Process-wide job state.
extern int g_nFileIndex;                      // running page number of file names
extern int g_nHasScanImageIndex;              // pages announced in the current job
extern std::atomic<bool> g_bHasAbortScan;     // the device aborted the last job
// The scan worker and the push-scan monitor keep each other off a USB device:
// each sets its own flag first and then tests the other's (the job waits for
// a pass that had begun; the monitor skips its pass).
extern std::atomic<bool> g_bUSBScanning;      // a USB job owns a device
extern std::atomic<bool> g_bMonitoring;       // the push-scan monitor polls devices

class ScanObj : public QObject {
    Q_OBJECT
public:
    explicit ScanObj(QObject *parent = nullptr);
    ~ScanObj() override;

    void SetScanParam(const QString &strPrinterNm, const QString &strAddr, const TPreSetPara &para);
    // Registers the driver's family; an empty factory leaves it out.
    void RegisterFamily(ScanDriver driver, ScanFamilyFactory factory);
    // Port of the device's scan stream (9200) or web service (the HTTP
    // families' own port); a simulator may listen elsewhere.
    void SetScanPort(quint16 nPort)
    {
        nScanPort = nPort;
        bScanPortGiven = true;
    }
    void UseStandardPorts()
    {
        nScanPort = 9200;
        bScanPortGiven = false;
    }
    // The device port of an HTTP family whose standard port is nStandard.
    quint16 WebPort(quint16 nStandard) const { return bScanPortGiven ? nScanPort : nStandard; }
    // Stop request from the user interface; any thread.
    void RequestCancel();

    // Transport (USB bulk pipe or TCP stream); results are status codes.
    // Opens the model's scanner (usbtransport.h); null when none opens.
    std::unique_ptr<UsbTransport> OpenUsb(const QString &strName);
    int Write(const unsigned char *pData, int nLen);
    int Read(QByteArray &buf, int nSize);
    int Read_Once(QByteArray &buf, int nSize, int &nActual);
    int Read_K(QByteArray &buf, int nSize, int &nActual, int nChunk);
    // How long a read may wait for the device before its size is counted
    // in: nStandardMs, or KEST_SCAN_READ_TIMEOUT_MS when set (tests shorten
    // it to show what outlasts it without waiting that long).
    static qint64 ReadTimeoutMs(qint64 nStandardMs);
    // Manual duplex: while the user turns the stack the device sends nothing
    // for as long as that takes. Waits, with no time limit, until the device
    // sends (2), the user stops (17) or the connection ends (5, or 31 after
    // a reported socket error). A USB job returns 2 at once: its reads of a
    // manual-duplex job wait for the user themselves.
    int WaitForDevice();
    void clearRemainData();
    void CloseScanHandle();

    // Page toolkit.
    int CreateDataFile();
    int SaveDatatoFile(const unsigned char *pData, int nLen);
    // Appends bytes to an open data file; 2, or 33 when they could not be stored.
    int WriteToDataFile(QFile &file, const char *pData, int nLen);
    void CloseDataFile();
    // The job's texts into the page record, which starts unturned.
    void CopyJobTexts();
    // Whether a page size a device announced fits the largest area at the
    // job's resolution.
    bool PageSizeFits(qint64 nWidth, qint64 nHeight) const;
    // The longest side in pixels of any area at the job's resolution.
    qint64 MaxPageSide() const;
    // The most data a device may send for one side of a page: the job's page
    // uncompressed with a quarter more, and 1 MiB for headers and padding.
    qint64 PageDataLimit() const;
    // Whether nMore bytes of a page side holding nSoFar stay within
    // PageDataLimit; logs the refusal.
    bool PageDataFits(qint64 nSoFar, qint64 nMore) const;
    // Closes and deletes the data files of a page that is not handed over.
    void DiscardDataFiles();
    void DataHandle();
    // The record of the current page as it stands, as DataHandle hands it over.
    tagDataHandleInfo PageRecord() const;
    QString GetValidFileName();
    QString GetValidFileNameMannalDuplex();
    void ImgSharp(int nRows, unsigned char *pData, int nFirstRow);
    void ImgGamma(int nRows, unsigned char *pData);
    void ComputeImageSize();
    bool HasEnoughDiskSpace(float fNeedMB);
    // Pages stream to their data files and the converter holds one page at
    // a time: memory is not refused on an estimate, so this always holds.
    bool HasEnoughMemorySpace(float fNeedMB);
    int CheckHasPCSpace();
    void Sleep(int ms);
    void ReportStatus(int nCode, int nValue = 0);
    // The manual-duplex turn-over prompt: shown once until hidden.
    void ShowDuplexWaitDlg();
    void HideDuplexWaitDlg();

    QString GetMsgName(int nMsg) const { return MsgNameOfFamily(nFamily, nMsg); }
    static QString MsgNameOfFamily(int nFamilyCode, int nMsg);
    static QString GetStatusName(int nStatus);

signals:
    void ScanStatus_sig(int nCode, int nValue);
    void DataHandle_sig(QVariant info);
    // The data file strFile of the current page (info: the page record as
    // it stands) holds nBytes now, all written; the converter may begin on
    // them. Sent about every megabyte written. The file stays the page's until DataHandle_sig or
    // DataDiscarded_sig.
    void DataWritten_sig(QVariant info, QString strFile, qint64 nBytes);
    // The data file strFile was removed with the page it held.
    void DataDiscarded_sig(QString strFile);
    void SendEmpty_sig();
    // Manual duplex: the device waits for the user to turn the stack over
    // and press its button; the answer of the window's dialog (or the
    // terminal's prompt) is either nothing or a stop through RequestCancel.
    void ShowDuplexWaitDlg_sig();
    void HideDuplexWaitDlg_sig();
    void AddImage_sig(QVariant info);

public slots:
    void StartScan();
    void Scan();
    void Scan_M();
    void Scan_C();
    void Scan_L();
    void Scan_Net_L();
    void Scan_K();
    void Scan_L_RGB();
    void Scan_Net_L_A4();
    void Scan_FennoA3();
    void Scan_jotta();
    void SocketError(QAbstractSocket::SocketError error);
    // The K family's flatbed type (0 when the device does not answer), asked
    // through a blocking queued call while no job runs.
    void GetFlatbedType_K(int &value, QString strAddr, QString strPrinterNm);

public:
    // Transport state.
    bool bUsb = false;
    std::unique_ptr<UsbTransport> hUsb;   // the open USB scanner
    unsigned char epRead = 0x82;
    unsigned char epWrite = 0x02;
    QTcpSocket *pSocket = nullptr;
    bool bConnected = false;
    // The job's TCP connection was refused or timed out before it was up:
    // nothing answers at the address (read once the job has ended).
    bool bNoAnswer = false;
    std::atomic<bool> bCancel{false};
    bool bBusyOnTimeout = false;
    bool bAbortSent = false;
    unsigned char nFamily = 0;
    quint16 nScanPort = 9200;
    bool bScanPortGiven = false;
    bool bNetStarted = false;      // the job came through StartScan (SOAP pages as JPEG)

    // Job state.
    QString strPreSetName;
    QString strPrinterNm;
    QString strAddr;
    QString strSource;
    QString strColor;
    QString strResolution;
    QString strArea;
    int nGamma = 18;
    int nThreshold = 72;
    bool bLandscape = false;
    bool bSkipBlank = false;
    bool bHalftone = false;
    bool bFlipBack = false;
    bool bA3 = false;
    bool bLowGammaBw = false;      // black and white pages use gamma 0.3
    TScanInfo scanInfo;
    bool bDuplexFiles = false;
    int nDataType = 1;
    int m_nDataSize = 0;
    int nLastPercent = -1;
    int nNeedMB = 0;
    QFile m_CurSaveFile;
    QFile m_CurSaveFile_R;
    QString strLog;
    QDateTime tStart;
    QString strLogScanner;
    QString strLogFirstFile;
    QString strLogResult;
    bool bManualDuplex = false;
    int nManualDuplexPages = 0;
    bool bDuplexDlgShown = false;
    int nJobPages = 0;             // pages handed over in the current job

private:
    void RunDriver(ScanDriver driver);
    void StartUsbJob();
    void StartNetJob();
    void ConnectNet();
    // 2 while the job's connection is up; else 31 after a reported socket
    // error, 5 when the scanner closed it.
    int NetLinkStatus();
    int UsbRead(QByteArray &buf, int nSize);
    int NetRead(QByteArray &buf, int nSize);
    int UsbWrite(const unsigned char *pData, int nLen);
    void CloseUsb();

    int m_nFinalReported = -1;               // final status reported in the current job
    AdjustColor m_gammaTables;               // ImgGamma's tables, kept from block to block
    qint64 m_nToldFront = 0;                 // bytes of the page's data files the converter has heard of
    qint64 m_nToldBack = 0;
    std::map<ScanDriver, ScanFamilyFactory> m_families;
    std::unique_ptr<ScanFamily> m_pFamily;   // family of the current or last job
};
