// The message layer of the K family: 20-byte command blocks and the length
// of each command's data phase, the lock and unlock documents of the
// resource channel and their replies, the host's camera, window, window
// order and configuration blocks, and the checked decoding of the device's
// replies. Everything the device sends is length-checked before use.
#pragma once

#include <QByteArray>
#include <QString>

enum MsgCode_K : unsigned short {
    Msg_LockScanResource_K = 1,
    Msg_CheckInterfaceVersion_K = 2,
    Msg_UnLockScanResource_K = 3,
    Msg_Inquiry_K = 4,
    Msg_GetPaperDetected_K = 13,
    Msg_GetConfig_K = 14,
    Msg_SetConfig_K = 15,
    Msg_CreateCamera_K = 16,
    Msg_WindowAdd_K = 17,
    Msg_SetWindowOrder_K = 18,
    Msg_ScanBegin_K = 19,
    Msg_RequestHeader_K = 20,
    Msg_ScanRequestStop_K = 21,
    Msg_ScanEnd_K = 22,
    Msg_RequestImage_K = 255,
};

// Results of the K steps besides the job status codes.
enum : int {
    KResult_LockAgain = 19,     // the device is waking: lock again
    KResult_LockBusy = 20,
    KResult_LockWaking = 21,
    KResult_NoImageReady = 22,
    KResult_EndOfOutput = 23,
};

struct CommandInfo_K {
    unsigned short nMsg;
    bool bDeviceToHost;
    unsigned char nOperation;
    int nDataLength;            // Msg_RequestImage_K: the chunk asked for
};
// The row of a command code; null for codes the table does not have.
const CommandInfo_K *FindCommand_K(unsigned short nMsg);
QByteArray CommandBlock_K(const CommandInfo_K &cmd, unsigned int nLength);

constexpr int kStatusBlockBytes_K = 12;
constexpr int kConfigBytes_K = 757;
constexpr int kLockReplyMaxBytes_K = 300;
// Upper bound of the image chunk a device may ask for; larger asks are refused.
constexpr int kMaxImageChunk_K = 4 << 20;

// The job status of a status block's code, logging the device's word.
int GetStatus_K(int nStatus);

QByteArray LockDocument_K();
// The unlock document for the lock id; false when the id would not fit the
// 170-byte document or holds other than letters, digits, '-' and '_'.
bool UnlockDocument_K(const QString &strLockId, QByteArray &doc);
// A lock reply: 2 with the lock id, KResult_LockBusy, KResult_LockAgain
// (waking, count 0), KResult_LockWaking, or 27 for anything else.
int ParseLockReply_K(const QByteArray &xml, QString &strLockId);

struct ScanBegin_K {
    int nChunkSize = 0;
    int nMaxHeight = 0;
};
// False when the reply is short or the chunk size is outside 1..kMaxImageChunk_K.
bool ParseScanBegin_K(const QByteArray &data, ScanBegin_K &out);

struct ImageHeader_K {
    qint64 nImageSize = 0;      // bytes
    qint64 nWidth1200 = 0;      // delivered size in 1/1200 inch
    qint64 nHeight1200 = 0;
    bool bBlank = false;
};
// False when the reply is short.
bool ParseImageHeader_K(const QByteArray &data, ImageHeader_K &out);

// Flatbed type byte of an inquiry reply; -1 when the reply is short.
int FlatbedTypeOfInquiry_K(const QByteArray &data);

QByteArray CameraBlock_K(int nCamera);
struct WindowSettings_K {
    int nCamera = 0;
    int nColourCode = 1;        // 2 true colour, 1 grey, 0 black and white
    int nDpi = 300;
    int nWidth1200 = 0;
    int nLength1200 = 0;
    bool bCard = false;
    int nThreshold = 0;
    bool bSkipBlank = false;
};
QByteArray WindowBlock_K(const WindowSettings_K &w);
QByteArray WindowOrderBlock_K(bool bTwoSided);

// The device's configuration with the host's fields set. nSourceCode: 5
// flatbed, 6 auto, 0 feeder.
void ApplyConfig_K(QByteArray &config, bool bCard, int nSourceCode, bool bA3Flatbed);
