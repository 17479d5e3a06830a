// libFuzzer target: the C family's device message, the K family's lock
// reply, scan-begin reply, image header and inquiry, and the push command of
// the scan button, on any bytes. What the host builds from them stays within
// its bounds.
#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "family_c.h"
#include "kprotocol.h"
#include "pushcommand.h"
#include "scantypes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));

    if (size >= 8) {
        const int nStatus = StatusOfDeviceMsg_C(ParseDeviceMsg_C(data));
        if (nStatus != ScanStatus_OK && nStatus != ScanStatus_Error_MFPCancle && nStatus != ScanStatus_Error_Busy &&
            nStatus != ScanStatus_Error_Interrupt)
            abort();
    }

    // A lock id from the device fits the unlock document or is refused.
    QString strLockId;
    QByteArray doc;
    if (ParseLockReply_K(bytes, strLockId) == ScanStatus_OK && UnlockDocument_K(strLockId, doc) &&
        (doc.size() != 170 || !doc.contains("<lockid>" + strLockId.toLatin1() + "</lockid>")))
        abort();

    ScanBegin_K begin;
    if (ParseScanBegin_K(bytes, begin) && (begin.nChunkSize < 1 || begin.nChunkSize > kMaxImageChunk_K))
        abort();
    ImageHeader_K header;
    if (ParseImageHeader_K(bytes, header) && (header.nImageSize < 0 || header.nWidth1200 < 0))
        abort();
    if (FlatbedTypeOfInquiry_K(bytes) > 255)
        abort();

    // Every family's tables; a taken command names a file type.
    for (int nFamily : {1, 7, 10, 11}) {
        TPushJob job;
        if (TranslatePushCommand(data, static_cast<int>(std::min<size_t>(size, PUSH_COMMAND_READ)), nFamily, 0x030b,
                                 TPreSetPara(), job) &&
            job.strFileType.isEmpty())
            abort();
    }
    return 0;
}
