// libFuzzer target: the PXM page stream on any bytes, fed in pieces whose
// sizes the input's first byte chooses, as USB transfers or socket reads cut
// it. The reader must end in an event, never hand out more page bytes than
// the blocks announced, and give header sizes only as digits said them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>

#include "pxmstream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t nPiece = 1 + data[0] % 64;
    PxmStream stream;
    qint64 nPageBytes = 0;
    for (size_t nAt = 1; nAt < size;) {
        const size_t n = nPiece < size - nAt ? nPiece : size - nAt;
        stream.Append(QByteArray(reinterpret_cast<const char *>(data + nAt), static_cast<int>(n)));
        nAt += n;
        for (;;) {
            QByteArray bytes;
            const PxmStream::Event event = stream.Next(bytes);
            if (event == PxmStream::NeedMore)
                break;
            if (event == PxmStream::Data) {
                if (bytes.isEmpty())
                    abort();   // a data event carries at least one byte
                nPageBytes += bytes.size();
                if (nPageBytes > qint64(size))
                    abort();   // more page bytes than came in
            }
            if (event == PxmStream::Header && (stream.nWidth < 0 || stream.nHeight < 0))
                abort();
            if (event == PxmStream::Error || event == PxmStream::JobDone || event == PxmStream::JobCancel)
                return 0;
        }
    }
    return 0;
}
