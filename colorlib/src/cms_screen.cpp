/* Screening one work plane: a pixel's level is the number of its matrix
 * cell's thresholds that its ink reaches (ink 0 reaches none), packed most
 * significant bits first. */
#include "cms_screen.h"

#include <string.h>

#include "cms_request.h"

namespace {

inline unsigned level_of(unsigned v, const uint8_t *cell, int n)
{
    if (v == 0)
        return 0;
    unsigned level = 0;
    for (int i = 0; i < n; ++i)
        level += v >= cell[i];
    return level;
}

/* Eight work bytes of no ink make a group of device pixels at level 0. */
inline bool blank_group(const uint8_t *in, int count)
{
    if (count == 8) {
        uint64_t v;
        memcpy(&v, in, sizeof v);
        return v == 0;
    }
    uint32_t v;
    memcpy(&v, in, sizeof v);
    return v == 0;
}

} // namespace

void cms_screen_plane(const uint8_t *work, const CMS_TRANSFER_SRC *src, const CMS_TRANSFER_DST *dst,
                      const CMS_DITHER_THRESH *matrix, uint8_t *out)
{
    const int bits = matrix->bits;
    if (matrix->width == 0 || matrix->height == 0 || !matrix->thresh || (bits != 1 && bits != 2))
        return;
    const int n = (1 << bits) - 1;
    const int per_byte = 8 / bits;
    const int w = matrix->width;
    const size_t rw = cms_work_row_bytes(src->InputDataWidth);
    const int width = src->InputDataWidth;
    for (int r = 0; r < src->InputDataHeight; ++r) {
        const uint8_t *in = work + (size_t)r * rw;
        const uint8_t *mrow = matrix->thresh + (size_t)((dst->OutputDataY + r) % matrix->height) * w * n;
        uint8_t *line = out + (size_t)r * dst->OutputDataLineByte;
        int col = dst->OutputDataX % w;
        for (int x = 0; x < width; x += per_byte) {
            unsigned byte = 0;
            if (blank_group(in + x, per_byte)) {
                col += per_byte;
                if (col >= w)
                    col -= w;
            } else {
                for (int i = 0; i < per_byte; ++i) {
                    byte = (byte << bits) | level_of(in[x + i], mrow + (size_t)col * n, n);
                    if (++col == w)
                        col = 0;
                }
            }
            line[x / per_byte] = (uint8_t)byte;
        }
    }
}
