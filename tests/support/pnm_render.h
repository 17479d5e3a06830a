// Pages of a PDF as pixels from independent renderers: an 8-bit grey or RGB
// raster, the binary PGM/PPM reader it comes through, and pages rendered by
// Ghostscript (the reference of the encoder's tests) or poppler's pdftoppm.
#ifndef KEST_PNM_RENDER_H
#define KEST_PNM_RENDER_H

#include <cstdint>
#include <string>
#include <vector>

struct Raster {
    int width = 0, height = 0;
    int channels = 1;            // 1 grey, 3 RGB
    std::vector<uint8_t> pixels; // top-down rows, no padding
};

// Reads a binary PGM (P5) or PPM (P6) file with 8-bit samples; header
// comments are allowed. False, with the reason in `error`, otherwise.
bool read_pnm(const std::string &path, Raster &out, std::string *error);

// Page `page` (1-based) of `pdf` at `dpi`, grey or RGB.
bool render_with_ghostscript(const std::string &pdf, int page, bool rgb, int dpi, Raster &out,
                             std::string *error);
// The same, grey only, by pdftoppm.
bool render_with_pdftoppm(const std::string &pdf, int page, int dpi, Raster &out, std::string *error);

#endif
