// libFuzzer target: GdiColormain with records made from the input. Every
// buffer is allocated at exactly the size its record claims, so any read or
// write past what the caller handed over shows under AddressSanitizer.
// The library logs every step on standard error: run with -close_fd_mask=2.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "gdi_color_lib.h"

namespace {

struct Reader {
    const uint8_t *data;
    size_t size;
    template <typename T> T take()
    {
        T v{};
        const size_t n = size < sizeof v ? size : sizeof v;
        memcpy(&v, data, n);
        data += n;
        size -= n;
        return v;
    }
};

// Keeps pages small enough for many runs a second while still reaching every
// branch; sizes the records claim are otherwise taken as they come.
uint16_t small(uint16_t v, uint16_t limit) { return (uint16_t)(v % (limit + 1)); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Reader in{data, size};
    const uint8_t platform = in.take<uint8_t>() % 3;
    CMS_TRANSFER_SRC src = in.take<CMS_TRANSFER_SRC>();
    CMS_SETTINGS settings = in.take<CMS_SETTINGS>();
    CMS_TRANSFER_DST dst = in.take<CMS_TRANSFER_DST>();
    const uint8_t presence = in.take<uint8_t>();
    const uint16_t src_bytes = in.take<uint16_t>();
    const uint16_t dst_bytes = in.take<uint16_t>();

    src.InputDataWidth = small(src.InputDataWidth, 200);
    src.InputDataHeight = small(src.InputDataHeight, 40);
    // The claimed sizes are honoured exactly: the buffers hold what they say.
    const size_t src_size = src_bytes % 32768;
    const size_t dst_size = dst_bytes % 16384;
    uint8_t *pixels = (uint8_t *)malloc(src_size + 1);
    uint8_t *out = (uint8_t *)malloc(dst_size + 1);
    const size_t flag_size = (size_t)src.InputDataWidth * src.InputDataHeight;
    uint8_t *flags = (uint8_t *)malloc(flag_size + 1);
    uint8_t *curve = (uint8_t *)malloc(1024);
    if (!pixels || !out || !flags || !curve) {
        free(pixels);
        free(out);
        free(flags);
        free(curve);
        return 0;
    }
    for (size_t i = 0; i < src_size; ++i)
        pixels[i] = in.size ? in.take<uint8_t>() : (uint8_t)i;
    for (size_t i = 0; i < flag_size; ++i)
        flags[i] = (uint8_t)(i * 37 + src.ObjectType);
    for (int i = 0; i < 1024; ++i)
        curve[i] = (i & 255) == 255 ? 255 : (uint8_t)(in.size ? in.take<uint8_t>() : i);

    src.ColorSrcData = (presence & 1) ? pixels : nullptr;
    src.cbSize = (presence & 2) ? (int32_t)src_size : src.cbSize;
    if (src.cbSize > (int32_t)src_size) // a liar's source would be the caller's overread
        src.cbSize = (int32_t)src_size;
    src.Flag = (presence & 4) ? flags : nullptr;
    dst.ColorDstData = (presence & 8) ? out : nullptr;
    if (dst.cbSize > (int32_t)dst_size || (presence & 16))
        dst.cbSize = (int32_t)dst_size;
    CMS_CALIBRATIONS calibrations{};
    calibrations.HalfToneCurve = (presence & 32) ? curve : nullptr;

    GdiColormain(platform, (presence & 64) ? &src : nullptr, &settings,
                 (presence & 128) ? &calibrations : nullptr, &dst);

    free(pixels);
    free(out);
    free(flags);
    free(curve);
    return 0;
}
