// Any image with any width and stripe height: the coder reads only the rows
// it was given and always closes every stripe with its marker.
#include "velorajbig.h"

#include <stdint.h>
#include <stdlib.h>

namespace {
struct Out {
    size_t bytes = 0;
    uint8_t last[2] = {0, 0};
};
void collect(unsigned char *block, size_t len, void *ctx)
{
    Out *o = static_cast<Out *>(ctx);
    o->bytes += len;
    o->last[0] = len >= 2 ? block[len - 2] : o->last[1];
    o->last[1] = block[len - 1];
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    unsigned long width = 1 + data[0] % 64 + (data[1] & 1) * 200;
    unsigned long l0 = 1 + data[2] % 40;
    data += 3;
    size -= 3;
    unsigned long height = size / ((width + 7) / 8);
    Out out;
    if (!velora_compress(width, height, l0, data, &out, collect))
        abort();
    if (height > 0 && (out.last[0] != 0xFF || out.last[1] != 0x02))
        abort();
    return 0;
}
