/*
 * Builds raster files in memory and writes them out. bmp_bytes lays out a BMP header, an optional
 * grey palette and flipped, padded rows. write_file saves any byte vector. image_mode_print_area
 * crops a top-down raster.
 */
#include "raster_files.h"

#include <cstdio>

std::vector<uint8_t> bmp_bytes(const Raster &r)
{
    // Each stored row is rounded up to a multiple of four bytes: a 5-pixel grey row takes 8 bytes
    // and a 5-pixel RGB row takes 16.
    const size_t line = ((size_t)r.width * r.channels + 3) / 4 * 4;
    const size_t palette = r.channels == 1 ? 1024 : 0;
    const size_t image = line * r.height;
    // A 14-byte file header and a 40-byte info header come first, then, only for one channel, 256
    // palette entries of four bytes each.
    const size_t offset = 14 + 40 + palette;
    std::vector<uint8_t> b(offset + image, 0);
    auto put32 = [&b](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            b[at + i] = (uint8_t)(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, (uint32_t)b.size());
    put32(10, (uint32_t)offset);
    put32(14, 40);
    put32(18, (uint32_t)r.width);
    put32(22, (uint32_t)r.height);
    b[26] = 1;
    b[28] = (uint8_t)(8 * r.channels);
    put32(34, (uint32_t)image);
    put32(38, 11811);   // 300 dpi
    put32(42, 11811);
    // Entry i is grey level i; its fourth byte stays zero from the vector's initial fill, as do
    // the row padding bytes.
    for (size_t i = 0; i < palette / 4; i++)
        b[54 + 4 * i] = b[55 + 4 * i] = b[56 + 4 * i] = (uint8_t)i;
    for (int y = 0; y < r.height; y++) {
        const uint8_t *src = &r.pixels[(size_t)y * r.width * r.channels];
        // A positive height in the header means bottom-up storage, so top-down row y lands at
        // stored line height - 1 - y.
        uint8_t *dst = &b[offset + (size_t)(r.height - 1 - y) * line];
        for (int x = 0; x < r.width; x++) {
            if (r.channels == 1) {
                dst[x] = src[x];
            } else {
                // Red and blue swap places, because stored pixels are blue, green, red.
                dst[3 * x] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x];
            }
        }
    }
    return b;
}

bool write_file(const std::string &path, const std::vector<uint8_t> &bytes)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose runs even after a failed write, and a failure while closing also makes the result
    // false.
    return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> image_mode_print_area(const Raster &r, int xm, int ym)
{
    const int w = r.width - 2 * xm, rows = r.height - 2 * ym;
    std::vector<uint8_t> out;
    out.reserve((size_t)w * rows * r.channels);
    for (int i = 0; i < rows; i++) {
        const uint8_t *src = &r.pixels[((size_t)(ym - 1 + i) * r.width + xm) * r.channels];
        out.insert(out.end(), src, src + (size_t)w * r.channels);
    }
    return out;
}
