/*
 * Builds and parses the K family's wire data: command blocks, the XML documents that lock and
 * unlock the scan resource, and the binary camera, window and config blocks, all written
 * big-endian. Each parser checks the reply's minimum size before reading fields at fixed offsets.
 * Device status codes and lock replies become the job's result codes, and each mapping logs its
 * outcome.
 */
#include "kprotocol.h"

#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <climits>

#include "logging.h"
#include "scantypes.h"

namespace {
// The columns are the message, whether the device replies, the operation byte and a byte count.
// The counts 8, 213 and 236 are the sizes that ParseScanBegin_K, ParseImageHeader_K and
// FlatbedTypeOfInquiry_K require. GetConfig and SetConfig share operation 0x20 and differ only in
// direction.
const CommandInfo_K kCommands[] = {
    {Msg_CheckInterfaceVersion_K, true, 0x01, 2},
    {Msg_Inquiry_K, true, 0x10, 236},
    {Msg_GetPaperDetected_K, true, 0x17, 1},
    {Msg_GetConfig_K, true, 0x20, kConfigBytes_K},
    {Msg_SetConfig_K, false, 0x20, kConfigBytes_K},
    {Msg_CreateCamera_K, false, 0x21, 36},
    {Msg_WindowAdd_K, false, 0x22, 87},
    {Msg_SetWindowOrder_K, false, 0x23, 4},
    {Msg_ScanBegin_K, true, 0x30, 8},
    {Msg_RequestHeader_K, true, 0x31, 213},
    {Msg_RequestImage_K, true, 0x32, 0},
    {Msg_ScanRequestStop_K, false, 0x33, 0},
    {Msg_ScanEnd_K, true, 0x34, 12},
};

const char kLockText[] = "<task bytes='00000000000000000130' id='00000000000000000001' "
                         "reply='00000000000000000000'>\n\t<resourcelock></resourcelock>\n</task>\n";
const char kUnlockText[] = "<task bytes='00000000000000000170' id='00000000000000000001' "
                           "reply='00000000000000000000'>\n\t<resourceunlock>\n\t<lockid>LOCKIDXXXX</lockid>"
                           "</resourceunlock>\n</task>\n";
constexpr int kUnlockBytes = 170;

quint32 Get32(const QByteArray &data, int nAt)
{
    // Reads four big-endian bytes at nAt with no length check, so callers test the size first.
    return qFromBigEndian<quint32>(data.constData() + nAt);
}

void Put(QByteArray &out, quint32 v, int nBytes)
{
    // Appends the low nBytes bytes of v, most significant first, and drops any higher bytes. For
    // example, Put(out, 0x1234, 2) appends 0x12 and then 0x34.
    for (int shift = (nBytes - 1) * 8; shift >= 0; shift -= 8)
        out.append(static_cast<char>(v >> shift));
}

QString Between(const QString &strText, const QString &strOpen, const QString &strClose)
{
    const int nStart = strText.indexOf(strOpen);
    // The close tag is searched for only after the open tag. For example, "<a>x</a>" gives nStart
    // 0, nEnd 4 and mid(3, 1), which is "x". If either tag is missing, the result is an empty
    // string.
    const int nEnd = nStart < 0 ? -1 : strText.indexOf(strClose, nStart + strOpen.size());
    return nEnd < 0 ? QString() : strText.mid(nStart + strOpen.size(), nEnd - nStart - strOpen.size());
}
} // namespace

const CommandInfo_K *FindCommand_K(unsigned short nMsg)
{
    for (const CommandInfo_K &cmd : kCommands) {
        if (cmd.nMsg == nMsg)
            return &cmd;
    }
    return nullptr;
}

QByteArray CommandBlock_K(const CommandInfo_K &cmd, unsigned int nLength)
{
    QByteArray block;
    // The block is always 20 bytes: a constant, the message, the length, a direction byte (0x80
    // when the device replies), the operation and six trailing bytes.
    Put(block, 0x434D4400, 4);
    Put(block, cmd.nMsg, 4);
    Put(block, nLength, 4);
    Put(block, cmd.bDeviceToHost ? 0x80 : 0x00, 1);
    Put(block, cmd.nOperation, 1);
    // Only the second trailing byte varies: it is 0x0E for the interface version check, 0x40 for
    // scan begin and zero for every other command.
    const int x = cmd.nMsg == Msg_CheckInterfaceVersion_K ? 0x0E : cmd.nMsg == Msg_ScanBegin_K ? 0x40 : 0;
    for (int v : {0, x, 0, 0, 0, 0})
        Put(block, static_cast<quint32>(v), 1);
    return block;
}

int GetStatus_K(int nStatus)
{
    static const struct {
        int nStatus;
        const char *pszWord;
        int nResult;
    } kStatuses[] = {
        {0, "success", ScanStatus_OK},
        {1, "no image ready", KResult_NoImageReady},
        {2, "end of output", KResult_EndOfOutput},
        {3, "jam", ScanStatus_Error_AdfJam},
        {4, "multi-feed", ScanStatus_Error_MultiFeed},
        {6, "critical error", ScanStatus_Error_Param},
        {7, "cover open", ScanStatus_Error_AdfCoverOpen},
        {11, "clean imaging guides and re-feed", ScanStatus_Error_CleanAdf},
    };
    // Looks the status up, logs its word and returns the mapped result. Codes 5, 8 to 10 and any
    // other unlisted code fall through to a communication error.
    for (const auto &row : kStatuses) {
        if (row.nStatus == nStatus) {
            OutputString(QLatin1String(row.pszWord));
            return row.nResult;
        }
    }
    OutputString(QStringLiteral("ohther error:%1").arg(nStatus));
    return ScanStatus_Error_Communication;
}

QByteArray LockDocument_K()
{
    return QByteArray(kLockText);
}

bool UnlockDocument_K(const QString &strLockId, QByteArray &doc)
{
    // The id goes into XML text of a fixed size: only plain ids that fit.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    doc = QByteArray(kUnlockText);
    // The id's room is the fixed size minus the text around the ten-character placeholder. Ids
    // that are empty, too long or contain anything but letters, digits, underscore and hyphen are
    // refused. As a result, the document never exceeds 170 bytes and needs no XML escaping.
    const int nRoom = kUnlockBytes - (doc.size() - 10);
    if (strLockId.size() > nRoom || !plain.match(strLockId).hasMatch())
        return false;
    doc.replace(QByteArrayLiteral("LOCKIDXXXX"), strLockId.toLatin1());
    // Pads with zero bytes to exactly 170. When an id is refused, doc is left holding the unfilled
    // template.
    doc.append(QByteArray(kUnlockBytes - doc.size(), '\0'));
    return true;
}

int ParseLockReply_K(const QByteArray &xml, QString &strLockId)
{
    // Only the first kLockReplyMaxBytes_K bytes are read. The tests run in the order success,
    // busy, waking, so the first match wins. A success reply without lockid tags yields an empty
    // id.
    const QString strText = QString::fromLatin1(xml.left(kLockReplyMaxBytes_K));
    OutputString(strText);
    if (strText.contains(QLatin1String("<status>success</status>"))) {
        strLockId = Between(strText, QStringLiteral("<lockid>"), QStringLiteral("</lockid>"));
        OutputString(QStringLiteral("LockScanResource_K success : lockId = %1").arg(strLockId));
        return ScanStatus_OK;
    }
    if (strText.contains(QLatin1String("<status>busy</status>"))) {
        OutputString(QStringLiteral("LockScanResource_K status: busy"));
        return KResult_LockBusy;
    }
    if (strText.contains(QLatin1String("<status>waking</status>"))) {
        OutputString(QStringLiteral("LockScanResource_K status: waking"));
        // A waking count of exactly 0 maps to KResult_LockAgain, and any other count maps to
        // KResult_LockWaking.
        return strText.contains(QLatin1String("<wakingcount>0</wakingcount>")) ? KResult_LockAgain : KResult_LockWaking;
    }
    return ScanStatus_Error_Communication;
}

bool ParseScanBegin_K(const QByteArray &data, ScanBegin_K &out)
{
    if (data.size() < 8)
        return false;
    const quint32 nChunk = Get32(data, 0);
    const quint32 nHeight = Get32(data, 4);
    OutputString(QStringLiteral("RequiredImageChunkSize = %1, ImageHeightMax = %2").arg(nChunk).arg(nHeight));
    // A chunk size of 0, or one above kMaxImageChunk_K, is refused and leaves out untouched. The
    // height is clamped to INT_MAX so that a value with its top bit set cannot turn negative.
    if (nChunk < 1 || nChunk > quint32(kMaxImageChunk_K))
        return false;
    out.nChunkSize = static_cast<int>(nChunk);
    out.nMaxHeight = static_cast<int>(std::min<quint32>(nHeight, INT_MAX));
    return true;
}

bool ParseImageHeader_K(const QByteArray &data, ImageHeader_K &out)
{
    // 213 is the RequestHeader size, so the reads at offsets 4, 21, 25, 190 and 191 all stay
    // inside the reply.
    if (data.size() < 213)
        return false;
    out.nImageSize = Get32(data, 4);
    out.nWidth1200 = Get32(data, 21);
    out.nHeight1200 = Get32(data, 25);
    out.bBlank = data[190] != 0 && static_cast<unsigned char>(data[191]) <= 2;
    return true;
}

int FlatbedTypeOfInquiry_K(const QByteArray &data)
{
    // Returns -1 for a reply shorter than the 236-byte inquiry, otherwise byte 220 as a value from
    // 0 to 255.
    return data.size() < 236 ? -1 : static_cast<unsigned char>(data[220]);
}

QByteArray CameraBlock_K(int nCamera)
{
    // The block is 36 bytes, the CreateCamera size. Byte 0 is 18 for camera 0 and 19 for any other
    // camera, and the pairs at 30 and 34 each hold big-endian 0x04B0.
    QByteArray block(36, '\0');
    block[0] = static_cast<char>(nCamera == 0 ? 18 : 19);
    block[1] = static_cast<char>(nCamera);
    block[3] = 0x01;
    block[4] = 0x14;
    for (int i : {30, 34}) {
        block[i] = 0x04;
        block[i + 1] = static_cast<char>(0xB0);
    }
    return block;
}

QByteArray WindowBlock_K(const WindowSettings_K &w)
{
    // Each pair below is (value, width), and the widths add up to 87, the WindowAdd size. A colour
    // code of 0 enables the threshold and black-and-white bytes, while any other code enables the
    // compression bytes. The threshold is clamped so it fits one byte, and each DPI field keeps
    // only its low 16 bits.
    const bool bCompressed = w.nColourCode != 0;
    const bool bBw = w.nColourCode == 0;
    // (value, bytes) in wire order.
    const std::pair<quint32, int> fields[] = {
        {quint32(w.nCamera), 1}, {bCompressed, 1}, {quint32(w.nCamera == 0 ? 18 : 19), 1},
        {quint32(w.nColourCode), 1}, {quint32(w.nDpi), 2}, {quint32(w.nDpi), 2}, {0, 4}, {0, 4},
        {quint32(w.nWidth1200), 4}, {quint32(w.nLength1200), 4}, {w.bCard ? 0u : 2u, 1}, {0, 1}, {100, 1},
        {0, 1}, {0, 1}, {bBw ? 3u : 0u, 1}, {bBw ? quint32(std::clamp(w.nThreshold, 0, 255)) : 0u, 1},
        {100, 1}, {100, 1}, {100, 1}, {100, 1}, {100, 1}, {bCompressed ? 2u : 0u, 1}, {bCompressed ? 0u : 3u, 1},
        {2, 1}, {0xFF, 1}, {1, 1}, {100, 1}, {0, 1}, {0, 4}, {0, 4}, {0, 4}, {0, 4}, {0, 1}, {bBw, 1}, {0, 1},
        {0, 1}, {1, 1}, {0, 1}, {3, 1}, {0, 1}, {w.bSkipBlank, 1}, {w.bSkipBlank, 1}, {3600000, 4}, {0, 1},
        {100, 1}, {bCompressed, 1}, {0, 1}, {bCompressed ? 2u : 0u, 1}, {2, 1}, {100, 1}, {0, 1}, {100, 1},
        {100, 1}, {0, 1}, {0, 1}, {0, 1}, {0xFF, 1},
    };
    QByteArray block;
    for (const auto &f : fields)
        Put(block, f.first, f.second);
    return block;
}

QByteArray WindowOrderBlock_K(bool bTwoSided)
{
    QByteArray block;
    // The second byte is 1 for two-sided scanning and 0xFF otherwise.
    for (quint32 v : {0u, bTwoSided ? 1u : 0xFFu, 0xFFu, 0u})
        Put(block, v, 1);
    return block;
}

void ApplyConfig_K(QByteArray &config, bool bCard, int nSourceCode, bool bA3Flatbed)
{
    // Only the listed offsets are overwritten, big-endian, so every other byte of the given config
    // is kept.
    config.resize(kConfigBytes_K);
    auto set = [&config](int nAt, quint32 v, int nBytes) {
        for (int i = 0; i < nBytes; ++i)
            config[nAt + i] = static_cast<char>(v >> (8 * (nBytes - 1 - i)));
    };
    set(0, 1, 1);
    set(1, 0, 1);
    set(2, 1, 1);
    set(3, 2, 2);
    set(5, 2, 2);
    set(7, 0, 1);
    set(85, 0, 1);
    set(86, 0, 2);
    set(88, 0, 1);
    set(89, 0x960, 4);
    set(93, bCard ? 0 : 2, 1);
    set(94, bCard ? 0 : 2, 1);
    set(101, bCard ? 0 : 1, 1);
    set(104, static_cast<quint32>(nSourceCode), 1);
    // The larger value at offset 532 is written only for an A3 flatbed with source code 5 or 6.
    // Offset 755 is set to 1 only for code 5.
    const bool bFlatbedOrAuto = nSourceCode == 5 || nSourceCode == 6;
    set(532, bA3Flatbed && bFlatbedOrAuto ? 20400 : 16800, 4);
    set(755, nSourceCode == 5 ? 1 : 0, 2);
}
