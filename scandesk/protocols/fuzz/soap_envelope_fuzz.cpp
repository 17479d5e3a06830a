// libFuzzer target: a SOAP reply envelope and the page it may carry, on any
// bytes: the envelope's fields, the JPEG found in it and its decoding. A
// page comes out whole and within its bounds, or not at all.
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "family_soap.h"
#include "jpegdecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const ScanFamilySoap::Reply reply = ScanFamilySoap::ParseReply(body);
    if (!reply.strJobToken.isEmpty() && reply.strJobToken.size() > body.size())
        abort();
    int nStart = 0, nEnd = 0;
    if (!ScanFamilySoap::FindJPGFlag(body, nStart, nEnd))
        return 0;
    if (nStart < 0 || nEnd > body.size() || nEnd <= nStart)
        abort();
    constexpr qint64 kMaxSide = 2000;
    std::vector<unsigned char> rows;
    int w = 0, h = 0;
    if (DecodeJpeg(data + nStart, static_cast<size_t>(nEnd - nStart), JpegPixels::Grey, kMaxSide, rows, w, h) &&
        (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || rows.size() != size_t(w) * size_t(h)))
        abort();
    return 0;
}
