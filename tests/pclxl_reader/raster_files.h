// Page rasters (fixture PDFs rendered by Ghostscript) as the image-mode
// drivers take them: BMP files, and the part of a page they print.
#ifndef RASTER_FILES_H
#define RASTER_FILES_H

#include <cstdint>
#include <string>
#include <vector>

#include "pnm_render.h"

// The bytes of a bottom-up BMP of the raster: 8-bit with a grey palette or
// 24-bit blue-green-red, rows padded to 4 bytes.
std::vector<uint8_t> bmp_bytes(const Raster &r);

bool write_file(const std::string &path, const std::vector<uint8_t> &bytes);

// What the image-mode drivers print of a page image: the image less `xm`
// columns and `ym` rows on each side, printable line i taken from stored line
// height - ym - i of the bottom-up data (top-down row ym - 1 + i).
std::vector<uint8_t> image_mode_print_area(const Raster &r, int xm, int ym);

#endif
