// Quarter and half turns and the blank-page test of in-memory pictures.
#include "bmpimage.h"

#include <utility>

// At 1 bit, pixel 0 is the top bit of byte 0. At 24 bits the three bytes are packed low byte first
// into one int, and SetPixel unpacks them in the same order.
int BmpImage::Pixel(int x, int y) const
{
    const unsigned char *p = Row(y);
    if (m_nBits == 1)
        return (p[x / 8] >> (7 - x % 8)) & 1;
    if (m_nBits == 8)
        return p[x];
    return p[3 * x] | (p[3 * x + 1] << 8) | (p[3 * x + 2] << 16);
}

void BmpImage::SetPixel(int x, int y, int nValue)
{
    unsigned char *p = Row(y);
    if (m_nBits == 1) {
        // For example x = 10 uses mask 0x80 >> 2 = 0x20 in byte 1.
        const unsigned char mask = static_cast<unsigned char>(0x80 >> (x % 8));
        p[x / 8] = static_cast<unsigned char>(nValue ? p[x / 8] | mask : p[x / 8] & ~mask);
    } else if (m_nBits == 8) {
        p[x] = static_cast<unsigned char>(nValue);
    } else {
        p[3 * x] = static_cast<unsigned char>(nValue);
        p[3 * x + 1] = static_cast<unsigned char>(nValue >> 8);
        p[3 * x + 2] = static_cast<unsigned char>(nValue >> 16);
    }
}

void BmpImage::Rotate(int nRotate)
{
    if (nRotate < 1 || nRotate > 3 || m_pixels.empty())
        return;
    const int w = m_nWidth;
    const int h = m_nHeight;
    BmpImage out;
    // A half turn keeps the size; a quarter turn swaps width and height.
    if (nRotate == 3)
        out.Create(w, h, m_nBits);
    else
        out.Create(h, w, m_nBits);
    for (int y = 0; y < out.m_nHeight; ++y) {
        for (int x = 0; x < out.m_nWidth; ++x) {
            int nValue;
            // Each output pixel is fetched from its source position; at code 1 the source's right
            // column (x = w - 1) becomes the top output row.
            if (nRotate == 1)
                nValue = Pixel(w - 1 - y, x);
            else if (nRotate == 2)
                nValue = Pixel(y, h - 1 - x);
            else
                nValue = Pixel(w - 1 - x, h - 1 - y);
            out.SetPixel(x, y, nValue);
        }
    }
    // m_nBits is left as it is. The old pixels move into out and are cleared by its destructor.
    std::swap(m_nWidth, out.m_nWidth);
    std::swap(m_nHeight, out.m_nHeight);
    std::swap(m_nStride, out.m_nStride);
    std::swap(m_pixels, out.m_pixels);
}

void BlankTest::AddRow(const unsigned char *p)
{
    qint64 nRowDark = 0;
    for (int x = 0; x < m_nWidth; ++x) {
        bool bDark;
        // At 1 bit a 0 bit (black entry) is dark; otherwise a pixel is dark when any channel is
        // below 230.
        if (m_nBits == 1)
            bDark = !((p[x / 8] >> (7 - x % 8)) & 1);
        else if (m_nBits == 8)
            bDark = p[x] < 230;
        else
            bDark = p[3 * x] < 230 || p[3 * x + 1] < 230 || p[3 * x + 2] < 230;
        nRowDark += bDark;
    }
    m_nDark += nRowDark;
    // For example, in a row 2000 pixels wide, 3 dark pixels (0.0015) count the row as light, and
    // 20 dark pixels (0.01) also count it as dense.
    const double fRow = static_cast<double>(nRowDark) / m_nWidth;
    m_nLightRows += fRow >= 0.0015;
    m_nDenseRows += fRow >= 0.01;
}

bool BlankTest::IsBlank(int nHeight, qint64 nStride) const
{
    const double fBytes = static_cast<double>(nStride) * nHeight;
    // The dark share is taken over the padded bytes: at 1 bit bits are counted, and at 24 bits
    // every 3 bytes count as one pixel.
    const double fDark = m_nBits == 1   ? m_nDark / (fBytes * 8)
                         : m_nBits == 8 ? m_nDark / fBytes
                                        : m_nDark * 3 / fBytes;
    const double fDense = static_cast<double>(m_nDenseRows) / nHeight;
    const double fLight = static_cast<double>(m_nLightRows) / nHeight;
    // The page is marked when 2% of its rows are dense, 1% of it is dark, over 5% of its rows are
    // light, or over 1% of its rows are light while under 1.5% are dense.
    const bool bMarked = fDense >= 0.02 || fDark >= 0.01 || fLight > 0.05 || (fLight > 0.01 && fDense < 0.015);
    return !bMarked;
}

bool BmpImage::IsBlank() const
{
    // An empty picture is never reported blank.
    if (m_pixels.empty())
        return false;
    BlankTest test(m_nWidth, m_nBits);
    for (int y = 0; y < m_nHeight; ++y)
        test.AddRow(Row(y));
    return test.IsBlank(m_nHeight, m_nStride);
}
