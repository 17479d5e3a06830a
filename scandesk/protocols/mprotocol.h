// The message layer shared by the M and the A3 auto-duplex families: 32-byte
// big-endian headers, the 100-byte job settings record, the job information
// block, image blocks, the set-up exchange before a job and the mapping of
// device statuses to job status codes.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include "scanfamily.h"

enum MsgCode : unsigned {
    Msg_LockScanResource = 0,
    Msg_ReleaseScanResource = 1,
    Msg_StartScanJob = 2,
    Msg_CancelScanJob = 3,
    Msg_Abortscanjob = 4,
    Msg_ScanImageData = 5,
    Msg_GetScanJobSettings = 6,
    Msg_SetScanJobSettings = 7,
    Msg_SetDefaultScanJobSettings = 8,
    Msg_StartJob = 9,
    Msg_StartSheet = 10,
    Msg_StartPage = 11,
    Msg_EndJob = 12,
    Msg_EndSheet = 13,
    Msg_EndPage = 14,
    Msg_AdfIsPaperPresent = 15,
    Msg_NextIsBackSide = 27,
    Msg_WaitNextSheet = 28,
    Msg_SetJobInformation = 46,
    Msg_Unknow = 0xFF00,     // driver state: any message
    Msg_Error = 0xFF01,      // driver state: error exit
};

struct ScanHeader {
    quint32 Signature = 0;
    quint32 Message = 0;
    quint32 Param1 = 0;
    quint32 Param2 = 0;
    quint32 Status = 0;
    quint32 DataLength = 0;
    quint32 Reserved1 = 0;
    quint32 Reserved2 = 0;
};

// Fields of the job settings record, in wire order.
enum JobSettingField {
    Gamma, Brightness, Contrast, Resolution,
    x_numerator, x_denominator, y_numerator, y_denominator,
    Sharp, Smooth, BitsPerPixel, reserved1, reserved2, reserved3,
    SourceFlag, DataType,
    ScanWindow_top, ScanWindow_left, ScanWindow_bottom, ScanWindow_right,
    ScannableArea_top, ScannableArea_left, ScannableArea_bottom, ScannableArea_right,
    ScanType,
    JobSettingCount
};

struct ScanJobSettings {
    qint32 f[JobSettingCount] = {};
};

struct ImageBlock {
    qint32 DataType = 0;            // 15: the rows are JPEG data
    qint32 RowNumber = 0;
    qint32 NumberOfRows = 0;
    qint32 BytesPerPixelPerColor = 0;
    qint32 PixelsPerRow = 0;
    qint32 PixelsPerRowPadded = 0;
};

constexpr quint32 kScanSignature = 0x41535001;

// What arrived of a page side before a block.
struct PageSoFar {
    bool bStarted = false;   // a block of the page came
    bool bJpeg = false;      // its blocks are JPEG data
    int nRows = 0;           // rows of the side so far
    int nWidth = 0;          // the page's row width
};
// The 24-byte block header at p.
ImageBlock DecodeImageBlock(const char *p);
// Whether a block's sizes are sound and it carries (nDataBytes) what it announces.
bool BlockHoldsItsRows(const ImageBlock &block, qint64 nDataBytes, int nBytesPerPixel);
// Whether a block goes on the page: same width and kind of data, raw rows
// going on where the last block ended. A block that does not is a device error.
bool BlockFitsPage(const ImageBlock &block, const PageSoFar &page);

class QString;
// Length and width in 1/1200 inch of a job's area (a UI text); the whole
// flatbed's size for an area without a row.
void JobAreaSize(const QString &strArea, int &nLength, int &nWidth);
// The 100-byte job information block (host name, user name, local time).
QByteArray JobInformationBlock();
constexpr qint32 kJpegDataType = 15;

class MProtocol : public ScanFamily {
public:
    static int GetStatus_M(unsigned nStatus);
    static int GetStatus_M_AbortScan(unsigned nStatus);

protected:
    int SendMsg(ScanObj &scan, unsigned nMsg, int nDataLength);
    // Waits for nMsg (Msg_Unknow: any message, stored in nMsg); the header
    // stays in m_header. Result: the mapped device status, 13 for the
    // device's abort, 5 for another message, or the transport's code. A
    // status asking for the job information counts as success and marks
    // it to be given before the next step.
    int GetRespond(ScanObj &scan, unsigned &nMsg);
    int GetJobSetting(ScanObj &scan, quint32 nLength, ScanJobSettings &settings);
    int SendJobSetting(ScanObj &scan, ScanJobSettings &settings);
    // Gives the job information and reads the answer; 51 when that answer
    // asks for it once more.
    int SendJobInformation(ScanObj &scan);

    // One step of the exchange from the lock to Msg_StartScanJob: runs the
    // step of `state` and sets the next one (Msg_StartJob after the last).
    // The lock's send is tried nLockSends times, 500 ms apart.
    int SetUpStep(ScanObj &scan, unsigned &state, bool bFeeder, int nLockSends);
    // Before each step: gives the job information when an answer asked for
    // it, and sends the cancel when the user asked for one.
    int BeforeStep(ScanObj &scan);

    // Reads the image block of a Msg_ScanImageData header into m_block and
    // m_rows, with every length the device announced bounded (the rows by
    // what the page side may still take: it holds nSideBytes); 2 or 5.
    int ReadImageBlock(ScanObj &scan, const ScanHeader &header, qint64 nSideBytes);
    // Whitens and gamma-corrects the raw rows of m_rows in place, the first
    // one being row nFirstRow of the page; sets the job's data type.
    void TreatRows(ScanObj &scan, int nFirstRow);
    // Msg_StartPage of a job whose pages go to the job's data files.
    int StartPage(ScanObj &scan);
    // Msg_ScanImageData of such a job.
    int GetImageData(ScanObj &scan, const ScanHeader &header);

    // The end of a job that failed with r: removes unfinished page files,
    // releases the device (unless the transport failed), reports r and
    // closes the transport; 31 ends silently.
    void ErrorExit(ScanObj &scan, int r);
    // The end of a job that went well.
    void EndJob(ScanObj &scan);
    // Drops the data files of a page that was not handed over.
    virtual void DiscardOpenPages(ScanObj &scan);

    // The status of m_header, the request for the job information noted.
    int MessageStatus();

    ScanHeader m_header;
    bool m_bJobInfoAsked = false;
    ScanJobSettings m_settings;
    ImageBlock m_block;
    QByteArray m_rows;
};
