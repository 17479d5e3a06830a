// A page bitmap held in memory in BMP order (rows bottom-up, padded to four
// bytes), its file writer and the whole-page operations the converter needs.
#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

class QFile;

// Closes the temporary file of a page (named strPath + ".part") and gives it
// the page's name when bWritten and nothing else failed; else removes it.
bool CommitPageFile(QFile &file, const QString &strPath, bool bWritten);

// The blank-page test of a picture, taken a row at a time in any order.
class BlankTest {
public:
    BlankTest(int nWidth, int nBits) : m_nWidth(nWidth), m_nBits(nBits) {}
    void AddRow(const unsigned char *pRow);
    // Whether the nHeight rows added, of nStride bytes each, make a blank page.
    bool IsBlank(int nHeight, qint64 nStride) const;

private:
    int m_nWidth;
    int m_nBits;
    qint64 m_nDark = 0;
    qint64 m_nLightRows = 0;
    qint64 m_nDenseRows = 0;
};

class BmpImage {
public:
    // Row length in bytes of a BMP row of w pixels at 1, 8 or 24 bits.
    static qint64 Stride(qint64 w, int nBits);

    // A white picture; false (and empty) when the size is not positive.
    bool Create(int w, int h, int nBits);

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    int Bits() const { return m_nBits; }
    qint64 StrideBytes() const { return m_nStride; }
    const std::vector<unsigned char> &Pixels() const { return m_pixels; }

    // Row y counted from the top of the picture.
    unsigned char *Row(int y) { return m_pixels.data() + (m_nHeight - 1 - y) * m_nStride; }
    const unsigned char *Row(int y) const { return m_pixels.data() + (m_nHeight - 1 - y) * m_nStride; }

    // Turns the picture: 1 a quarter counter-clockwise, 2 a quarter
    // clockwise, 3 half a turn; other codes change nothing.
    void Rotate(int nRotate);

    // The blank-page test of saved pages, on the pixels in memory.
    bool IsBlank() const;

    // The headers and colour table of a page file; dpi gives the pixels per
    // metre.
    static QByteArray FileHeaders(int w, int h, int nBits, int nDpi);

    // Writes the file through a temporary beside it, so that a failed write
    // leaves no partial BMP; dpi gives the pixels per metre.
    bool Save(const QString &strPath, int nDpi) const;

    // Clears the pixels before releasing them.
    void Clear();
    ~BmpImage() { Clear(); }

private:
    int Pixel(int x, int y) const;
    void SetPixel(int x, int y, int nValue);

    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nBits = 8;
    qint64 m_nStride = 0;
    std::vector<unsigned char> m_pixels;
};
