// Top-down byte access to page pixels.
#include "pageraster.h"

#include "imageprocessutil.h"

// 24-bit pixels take 3 bytes and the other depths one byte. White is 1 after unpacking and 255
// otherwise.
PageRaster::PageRaster(PageBmp &image)
    : m_image(image), m_nWidth(image.nWidth), m_nHeight(image.nHeight),
      m_nBpp(image.nBits == 24 ? 3 : 1), m_white(image.nBits == 1 ? 1 : 255)
{
    if (image.nBits == 1) {
        // The unpacked copy holds one byte per pixel with no padding, so its pitch equals the
        // width.
        m_unpacked.resize(static_cast<qsizetype>(m_nWidth) * m_nHeight);
        m_pTop = reinterpret_cast<unsigned char *>(m_unpacked.data());
        m_nPitch = m_nWidth;
        // Stored rows run bottom first: walk them backwards from the top row.
        ImageProcessUtil::BwToGray(m_pTop, image.TopRow(0), m_nWidth, m_nHeight, -image.nStride);
    } else {
        m_pTop = image.TopRow(0);
        // Rows are stored bottom first, so the pitch is negative and Row(y) steps back one stride
        // per row from the top.
        m_nPitch = -static_cast<std::ptrdiff_t>(image.nStride);
    }
}

void PageRaster::Store()
{
    // Only 1-bit pages have a separate copy, because other depths were edited in place.
    if (m_image.nBits == 1)
        ImageProcessUtil::GrayToBw(m_image.TopRow(0), -m_image.nStride, m_pTop, m_nWidth, m_nHeight);
}

PageBmp NewBmpLike(const PageBmp &source, int nWidth, int nHeight, unsigned char bPad)
{
    PageBmp image;
    image.header = source.header;
    image.colorTable = source.colorTable;
    image.nBits = source.nBits;
    // SetBmpSize derives the stride from nBits, which is why the depth is copied first. Its zero
    // fill is then replaced by bPad.
    SetBmpSize(image, nWidth, nHeight);
    image.pixels.fill(static_cast<char>(bPad));
    return image;
}
