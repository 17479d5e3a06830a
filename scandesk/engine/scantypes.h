// Records that carry a scan job and its pages, and the job's status codes.
#pragma once

#include <QMetaType>
#include <QString>

// First argument of ScanObj::ScanStatus_sig and the result of every protocol
// step (2 = success).
enum ScanStatus {
    ScanStatus_Start = 0,
    ScanStatus_OK = 2,
    ScanStatus_Progress = 3,
    ScanStatus_Error_NotConnect = 4,
    ScanStatus_Error_Interrupt = 5,
    ScanStatus_Error_Busy = 6,
    ScanStatus_Error_FeedNoDoc = 7,
    ScanStatus_Error_AdfJam = 8,
    ScanStatus_Error_AdfCoverOpen = 9,
    ScanStatus_Error_Internal = 10,
    ScanStatus_Error_NoSpace = 11,
    ScanStatus_Error_MFPCancle = 12,
    ScanStatus_Error_DeviceAbort = 13,      // internal: the device aborted the job
    ScanStatus_Busy = 14,
    ScanStatus_Error_CheckAdf = 15,
    ScanStatus_Error_Cancel = 17,
    ScanStatus_Error_ConnectFail = 21,
    ScanStatus_Error_MultiFeed = 24,
    ScanStatus_Error_Param = 25,
    ScanStatus_Error_CleanAdf = 26,
    ScanStatus_Error_Communication = 27,
    ScanStatus_NewPage = 29,
    ScanStatus_Error_CreateFile = 30,
    ScanStatus_Error_Socket = 31,
    ScanStatus_Error_HostName = 32,
    ScanStatus_Error_NoDisk = 33,
    ScanStatus_Error_NoMemory = 34,
    ScanStatus_Error_FlatbedCoverOpen = 35,
    ScanStatus_Busy_Prepare = 36,
    ScanStatus_ProgressRange = 37,
    ScanStatus_PageOf = 42,                 // the window: page n of those announced is in
    ScanStatus_ResetUi = 43,                // a new scan begins: the window resets
    ScanStatus_Error_Size = 38,
    ScanStatus_Error_NoOriginal = 39,
    ScanStatus_Error_AdfPick = 49,
    ScanStatus_Error_FlatbedSize = 50,
    ScanStatus_JobInfo = 51,                // the device asks for the job information (again)
    ScanStatus_DeviceCommand = 46,          // jotta: the device did not recognise a command
    ScanStatus_DeviceStatus9 = 48,          // jotta: the device stopped with its status 9
    ScanStatus_Error_PortInUse = 52,        // the port a device pushes its pages to is taken
};

// Whether a reported status code ends a job. Start, progress, busy and page
// reports do not; every other code does, also one without a text of its
// own. kest-scan, the window and the tests all decide by this. The codes
// the protocols use inside a step (13, and 51 while the job information is
// being given) are reported only when the job ends with them.
constexpr bool IsFinalStatus(int nCode)
{
    switch (nCode) {
    case ScanStatus_Start:
    case ScanStatus_Progress:
    case ScanStatus_Busy:
    case ScanStatus_NewPage:
    case ScanStatus_Busy_Prepare:
    case ScanStatus_ProgressRange:
    case ScanStatus_PageOf:
    case ScanStatus_ResetUi:
        return false;
    default:
        return true;
    }
}

// A scan preset; every text is a UI text.
struct TPreSetPara {
    QString strName;
    QString strSource;
    QString strColor;
    QString strResolution;
    QString strArea;
    int nGamma = 18;         // gamma x 10
    int nThreshold = 72;
    bool bLandscape = false;
    bool bSkipBlank = false;
    bool bHalftone = false;
    bool bFlipBack = false;
    bool bMerge = false;     // push scan only: one file for the whole job
};

// Page geometry and files of the current page.
struct TScanInfo {
    QString strFile;         // front data file (".dat")
    QString strFileR;        // back data file when the job writes two
    QString strSource;
    QString strColor;
    QString strResolution;
    QString strArea;
    int nImageWidth = 0;
    int nImageHeight = 0;
    int nBytesPerPixel = 1;
    int nSharpLeftLen = 0;
    int nSharpTopLen = 0;
    int nSharpRightLen = 0;
    int nSharpBottomLen = 0;
    int nReportWidth = 0;    // pixels per row as delivered
    int nReportHeight = 0;   // front rows received
    int nReportHeightR = 0;  // back rows received
    bool bRotate180 = false;
    int nRotate = 0;
    int nDpi = 0;            // resolution the user asked for
};

// One finished page, handed to the converter through DataHandle_sig.
struct tagDataHandleInfo {
    int nFamily = 0;
    int nDataType = 1;       // 1 raw rows, 2 JPEG
    bool bDuplex = false;
    int nThreshold = 0;
    int nGamma = 0;
    int nDataSize = 0;
    int nPageNo = 0;
    bool bSplit = false;
    bool bSkipBlank = false;
    bool bHalftone = false;
    TScanInfo scanInfo;
};

Q_DECLARE_METATYPE(tagDataHandleInfo)

// One page of the image list: a BMP in the data folder and how it was scanned.
// Registered with the meta-type system as "TImageInfo".
struct tagTImageInfo {
    QString strPath;         // the page's BMP
    QString strPath2;        // left empty by the conversion; carried along
    QString strSource;
    QString strColor;
    QString strResolution;
    QString strArea;
    qint32 nWidth = 0;
    qint32 nHeight = 0;
    quint8 bKeep = 1;        // 0: found blank while blank pages are removed
    quint8 nFlag = 0;        // reserved
    quint32 nDpi = 0;        // resolution the user asked for
    qint32 nInsertPage = 0;  // manual-duplex back page: the front page it follows
};
typedef tagTImageInfo TImageInfo;

Q_DECLARE_METATYPE(tagTImageInfo)
