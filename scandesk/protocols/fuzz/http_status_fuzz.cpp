// libFuzzer target: a JSON state reply of an HTTP L scanner, on any bytes.
// Every reply maps to one of the job's statuses; none is read past its end.
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "family_net_l_a4.h"
#include "scantypes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), static_cast<int>(size));
    for (const bool bFeeder : {false, true}) {
        switch (ScanFamilyNetLA4::StatusOfReply(body, bFeeder)) {
        case ScanStatus_OK:
        case ScanStatus_Error_Interrupt:
        case ScanStatus_Error_Busy:
        case ScanStatus_Error_FeedNoDoc:
        case ScanStatus_Error_AdfJam:
        case ScanStatus_Error_AdfCoverOpen:
        case ScanStatus_Error_FlatbedCoverOpen:
            break;
        default:
            abort();
        }
    }
    return 0;
}
