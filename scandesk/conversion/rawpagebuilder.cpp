// Raw rows placed into a page picture as they come, a window of rows at a
// time, so that a page's file is complete soon after its last row.
#include "rawpagebuilder.h"

#include "appglobals.h"
#include "pixelroutines.h"

#include <algorithm>
#include <cstring>

namespace {
// Rows a window holds: about 1 MiB of picture.
int WindowRows(qint64 nStride, int nHeight)
{
    // A stride of 3000 bytes gives 349 rows; a stride above 1 MiB still gets one row, and a window
    // is never taller than the page.
    return static_cast<int>(std::clamp<qint64>((1 << 20) / nStride, 1, nHeight));
}
} // namespace

void RawPageBuilder::Prepare(const RawPageLayout &layout)
{
    m_layout = layout;
    m_nStride = BmpImage::Stride(layout.nWidth, layout.nBits);
    m_nWindow = WindowRows(m_nStride, layout.nHeight);
    m_stage.assign(static_cast<size_t>(m_nWindow * m_nStride), 0);
    if (layout.bBlankTest)
        m_pBlank = std::make_unique<BlankTest>(layout.nWidth, layout.nBits);
}

bool RawPageBuilder::OpenFile(const RawPageLayout &layout, const QString &strPath, int nDpi)
{
    Prepare(layout);
    m_strPath = strPath;
    m_head = BmpImage::FileHeaders(layout.nWidth, layout.nHeight, layout.nBits, nDpi);
    m_pFile = std::make_unique<QFile>(strPath + QStringLiteral(".part"));
    // The temporary is unbuffered, so each flushed window is sought and written directly; a short
    // header write marks the builder failed from the start.
    if (!m_pFile->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        m_pFile.reset();
        m_bFailed = true;
        return false;
    }
    m_bFailed = m_pFile->write(m_head) != m_head.size();
    return !m_bFailed;
}

void RawPageBuilder::OpenPicture(const RawPageLayout &layout, BmpImage &bmp)
{
    Prepare(layout);
    m_pBmp = &bmp;
}

RawPageBuilder::~RawPageBuilder()
{
    // Abandon acts only while the temporary is still held, so after Finish it does nothing.
    Abandon();
    memset0(m_stage.data(), 0, m_stage.size());
}

void RawPageBuilder::Abandon()
{
    if (!m_pFile)
        return;
    m_pFile->close();
    QFile::remove(m_pFile->fileName());
    m_pFile.reset();
}

unsigned char *RawPageBuilder::Slot(int s, bool bWhite)
{
    // Places come one at a time from AddRow and Finish, so a place past the window means the
    // window is full; Flush then moves the window start to the first unfilled place.
    if (s - m_nWindowStart >= m_nWindow)
        Flush();
    m_nFilled = std::max(m_nFilled, s + 1);
    // Rows filled top down lie bottom up in the file: a window is staged in
    // file order.
    const int k = m_layout.rules.bRotate180 ? s - m_nWindowStart : m_nWindowStart + m_nWindow - 1 - s;
    unsigned char *pRow = m_stage.data() + k * m_nStride;
    if (bWhite)
        std::memset(pRow, 255, static_cast<size_t>(m_nStride));
    return pRow;
}

void RawPageBuilder::Flush()
{
    const int n = m_nFilled - m_nWindowStart;
    if (n <= 0)
        return;
    const bool bTurned = m_layout.rules.bRotate180;
    // Unturned, a partly filled window holds its rows at the stage's end: with a window of 4 and 2
    // places filled they start at stage row 2.
    const unsigned char *pRows = m_stage.data() + (bTurned ? 0 : (m_nWindow - n) * m_nStride);
    // Unturned, the first staged row is file row nHeight - m_nFilled: a height of 10 with 2 places
    // filled writes file rows 8 and 9.
    const qint64 nFileRow = bTurned ? m_nWindowStart : m_layout.nHeight - m_nFilled;
    const qint64 nBytes = n * m_nStride;
    if (m_pBlank) {
        for (int k = 0; k < n; ++k)
            m_pBlank->AddRow(pRows + k * m_nStride);
    }
    if (m_pBmp) {
        std::memcpy(m_pBmp->Row(static_cast<int>(m_layout.nHeight - 1 - nFileRow)), pRows, static_cast<size_t>(nBytes));
    } else if (!m_bFailed) {
        // After one failed seek or write no later window is written, but the window start still
        // advances so Finish can run to the end.
        m_bFailed = !m_pFile->seek(m_head.size() + nFileRow * m_nStride)
                    || m_pFile->write(reinterpret_cast<const char *>(pRows), nBytes) != nBytes;
    }
    m_nWindowStart = m_nFilled;
}

void RawPageBuilder::AddRow(unsigned char *pRow)
{
    const RowRules &rules = m_layout.rules;
    const int nBits = m_layout.nBits;
    const int nRowBytes = m_layout.nRowBytes;
    const int nStride = static_cast<int>(m_nStride);
    const int nUnit = nBits == 24 ? 3 : 1;
    const int i = m_nRows++;
    // The reversal acts on grey bytes before packing, so 1-bit pages are turned per pixel too.
    if (rules.bRotate180)
        DataLtoR(pRow, nRowBytes, nUnit);
    if (nBits == 24 && rules.bSwap)   // only colour pixels have a byte order
        BgrToRgb(pRow, nRowBytes);

    const int nCopies = rules.bDouble ? 2 : 1;
    // A row copied over the whole stride needs no white underneath.
    const bool bCovers = nBits != 1 && !rules.bDouble && nRowBytes >= nStride;
    for (int c = 0; c < nCopies; ++c) {
        const int s = i * nCopies + c;
        if (s >= m_layout.nHeight)
            return;
        unsigned char *pDst = Slot(s, !bCovers);
        if (nBits == 1) {
            if (rules.bHalftone)
                GrayToBW_Halftone(pDst, nStride, pRow, nRowBytes, i, rules.nDpi);
            else
                GrayToBW(pDst, nStride, pRow, nRowBytes, rules.nThreshold);
        } else if (rules.bDouble) {
            // Pixels are capped at half the stride's pixels, rounded up: a 180-byte stride of
            // 3-byte pixels takes up to 30, and 29 raw pixels fill 58 with the rest white.
            const int nPixels = std::min(nRowBytes / nUnit, (nStride / nUnit + 1) / 2);
            for (int x = 0; x < nPixels; ++x) {
                const unsigned char *pPixel = pRow + x * nUnit;
                const int nAt = 2 * x * nUnit;
                std::memcpy(pDst + nAt, pPixel, nUnit);
                // The second copy is kept only when it fits, so a stride of odd pixel width ends
                // on a single copy.
                if (nAt + 2 * nUnit <= nStride)
                    std::memcpy(pDst + nAt + nUnit, pPixel, nUnit);
            }
        } else {
            std::memcpy(pDst, pRow, std::min(nRowBytes, nStride));
        }
    }
}

bool RawPageBuilder::Finish()
{
    // The places never filled are white rows.
    for (int s = m_nFilled; s < m_layout.nHeight; ++s)
        Slot(s, true);
    // The white places may cross window ends, so Slot flushes as it goes; this Flush sends the
    // last window.
    Flush();
    if (m_pBmp)
        return true;
    if (!m_pFile)
        return false;
    // Whether every write succeeded is passed along, and the temporary is released so the
    // destructor leaves the result alone.
    const bool bDone = CommitPageFile(*m_pFile, m_strPath, !m_bFailed);
    m_pFile.reset();
    return bDone;
}

bool RawPageBuilder::IsBlank() const
{
    return m_pBlank && m_pBlank->IsBlank(m_layout.nHeight, m_nStride);
}

RawPage::~RawPage()
{
    memset0(block.data(), 0, block.size());
}
