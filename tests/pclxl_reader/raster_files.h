// Page rasters for the tests: fixture PDFs rendered by Ghostscript, and BMP
// files written from them for the image-mode drivers.
#ifndef RASTER_FILES_H
#define RASTER_FILES_H

#include <cstdint>
#include <string>
#include <vector>

struct Raster {
    int width = 0, height = 0;
    int channels = 1;               // 1 grey, 3 RGB
    std::vector<uint8_t> pixels;    // top-down rows, no padding
};

// Renders one page (1-based) of a PDF with Ghostscript as grey (pgmraw) or
// RGB (ppmraw) at `dpi`.
bool render_pdf_page(const std::string &pdf, int page, bool rgb, int dpi, Raster &out, std::string *error);

// The bytes of a bottom-up BMP of the raster: 8-bit with a grey palette or
// 24-bit blue-green-red, rows padded to 4 bytes.
std::vector<uint8_t> bmp_bytes(const Raster &r);

bool write_file(const std::string &path, const std::vector<uint8_t> &bytes);

// What the image-mode drivers print of a page image: the image less `xm`
// columns and `ym` rows on each side, printable line i taken from stored line
// height - ym - i of the bottom-up data (top-down row ym - 1 + i).
std::vector<uint8_t> image_mode_print_area(const Raster &r, int xm, int ym);

#endif
