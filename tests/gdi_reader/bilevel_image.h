// A 1-bit page image as the GDI path holds it: rows of (width + 7) / 8 bytes,
// most significant bit first, 1 = black.
#ifndef GDI_BILEVEL_IMAGE_H
#define GDI_BILEVEL_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gdi {

struct BilevelImage {
    unsigned long width = 0;
    unsigned long height = 0;
    std::vector<uint8_t> bits;

    size_t rowBytes() const { return (width + 7) / 8; }
    // Padding bits past `width` are not part of the image.
    bool samePixels(const BilevelImage &other) const;
};

// Renders one page (from 1) of a PDF with Ghostscript's pbmraw device.
// Returns false, with the reason in `error`, when Ghostscript fails.
bool renderPdfPage(const std::string &gs, const std::string &pdf, int page, int dpi,
                   BilevelImage &out, std::string &error);

// Reads a binary PBM (P4) file.
bool readPbm(const std::string &path, BilevelImage &out);

} // namespace gdi

#endif
