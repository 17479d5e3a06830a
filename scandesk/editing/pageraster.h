// Top-down byte access to the pixels of a page BMP: 8- and 24-bit pixels in
// place, 1-bit pixels unpacked to one byte (0 black, 1 white) and packed
// back by Store().
#pragma once

#include "pagebmp.h"

#include <QByteArray>

#include <cstddef>

class PageRaster {
public:
    // The image must outlive the raster and keep its pixel buffer.
    explicit PageRaster(PageBmp &image);

    unsigned char *Row(int y) const { return m_pTop + static_cast<std::ptrdiff_t>(y) * m_nPitch; }
    // Bytes from one row to the next (negative for rows stored bottom first).
    std::ptrdiff_t Pitch() const { return m_nPitch; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    int BytesPerPixel() const { return m_nBpp; }
    // The value of a white byte in Row(): 1 for 1-bit images, else 255.
    unsigned char White() const { return m_white; }

    // Packs 1-bit rows back into the image; nothing to do for other depths.
    void Store();

private:
    PageBmp &m_image;
    QByteArray m_unpacked;
    unsigned char *m_pTop;
    std::ptrdiff_t m_nPitch;
    int m_nWidth;
    int m_nHeight;
    int m_nBpp;
    unsigned char m_white;
};

// A new image of the given size with the source's headers and colour table,
// its pixels (stride padding included) set to bPad.
PageBmp NewBmpLike(const PageBmp &source, int nWidth, int nHeight, unsigned char bPad);
