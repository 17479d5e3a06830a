/*
 * Produces the synthetic page images the simulated scanners deliver. SimChartPixel gives each
 * pixel the colour of its quarter-inch cell, choosing each channel from kLevels by a sum of cell
 * and page numbers. SimChartRows fills padded raw rows from those colours or from the text chart.
 * SimChartJpeg encodes a whole page row by row through libjpeg and paints coloured corner squares
 * onto the cell chart.
 */
#include "sim_chart.h"

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

#include "sim_textchart.h"

namespace {
const uint8_t kLevels[4] = {20, 100, 180, 240};

// One pixel as the device delivers it: grey, or colour in the row's order.
void PutPixel(uint8_t *p, SimRgb c, bool bColour, bool bRgb)
{
    if (!bColour) {
        p[0] = SimChartGrey(c);
        return;
    }
    // With bRgb false the bytes are stored as B,G,R, so red and blue trade places.
    p[0] = bRgb ? c.r : c.b;
    p[1] = c.g;
    p[2] = bRgb ? c.b : c.r;
}
} // namespace

// A cell is nDpi/4 pixels wide. At 300 dpi, pixel (150, 80) on page 0 is cell (2, 1); red index
// (2+1+0)&3 = 3 gives 240, green (4+1+0)&3 = 1 gives 100, and blue (2+3+0)&3 = 1 gives 100. Green
// shifts only every fourth page because of nPage/4.
SimRgb SimChartPixel(int nPage, int x, int y, int nDpi)
{
    const int cx = x * 4 / nDpi;
    const int cy = y * 4 / nDpi;
    return {kLevels[(cx + cy + nPage) & 3], kLevels[(2 * cx + cy + nPage / 4) & 3],
            kLevels[(cx + 3 * cy + 3 * nPage) & 3]};
}

uint8_t SimChartGrey(SimRgb c)
{
    // Weighted sum in thousandths, so it stays in 0..255. For example, {240, 100, 100} gives
    // (71760 + 58700 + 11400) / 1000 = 141.
    return static_cast<uint8_t>((299 * c.r + 587 * c.g + 114 * c.b) / 1000);
}

void SimChartRows(std::vector<uint8_t> &out, int nPage, int nDpi, int nWidth, int nPadded, int nFirst, int nRows,
                  bool bColour, bool bRgb, bool bText)
{
    const int nBpp = bColour ? 3 : 1;
    // The whole buffer starts white, so the padding columns at and past nWidth, which the loop
    // skips, stay 255.
    out.assign(static_cast<size_t>(nPadded) * nBpp * nRows, 255);
    const std::vector<uint8_t> *pText = bText ? &SimTextChartRows(nPage, nDpi, nWidth) : nullptr;
    uint8_t *p = out.data();
    for (int y = nFirst; y < nFirst + nRows; ++y) {
        for (int x = 0; x < nPadded; ++x, p += nBpp) {
            if (x >= nWidth)
                continue;
            SimRgb c = {255, 255, 255};
            if (!pText) {
                c = SimChartPixel(nPage, x, y, nDpi);
            } else if (const size_t n = static_cast<size_t>(y) * nWidth + x; n < pText->size()) {
                c.r = c.g = c.b = (*pText)[n];
            }
            PutPixel(p, c, bColour, bRgb);
        }
    }
}

bool SimChartCorner(int x, int y, int nWidth, int nHeight, int nDpi, SimRgb &c)
{
    // Each square is nDpi/4 pixels on a side, for example 75 at 300 dpi. The bottom-right corner
    // has no square.
    const int nSide = nDpi / 4;
    const bool bTop = y < nSide, bLeft = x < nSide;
    if (bTop && bLeft)
        c = {220, 20, 20};
    else if (bTop && x >= nWidth - nSide)
        c = {20, 220, 20};
    else if (y >= nHeight - nSide && bLeft)
        c = {20, 20, 220};
    else
        return false;
    return true;
}

std::vector<uint8_t> SimChartJpeg(int nPage, int nDpi, int nWidth, int nHeight, bool bColour, bool bRgb, bool bText)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char *pOut = nullptr;
    unsigned long nOut = 0;
    jpeg_mem_dest(&cinfo, &pOut, &nOut);
    cinfo.image_width = static_cast<JDIMENSION>(nWidth);
    cinfo.image_height = static_cast<JDIMENSION>(nHeight);
    cinfo.input_components = bColour ? 3 : 1;
    cinfo.in_color_space = bColour ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    // No chroma subsampling: the chart's small cells keep their colours.
    cinfo.comp_info[0].h_samp_factor = 1;
    cinfo.comp_info[0].v_samp_factor = 1;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row;
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        // Each scanline is generated alone with nPadded equal to nWidth, and the corner pixels are
        // then overwritten in place.
        SimChartRows(row, nPage, nDpi, nWidth, nWidth, y, 1, bColour, bRgb, bText);
        for (int x = 0; x < nWidth; ++x) {
            SimRgb c;
            if (!bText && SimChartCorner(x, y, nWidth, nHeight, nDpi, c))
                PutPixel(row.data() + (bColour ? 3 * x : x), c, bColour, bRgb);
        }
        JSAMPROW pRow = row.data();
        jpeg_write_scanlines(&cinfo, &pRow, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // libjpeg allocates the memory destination with malloc, so the data is copied into the vector
    // and the buffer freed.
    std::vector<uint8_t> jpeg(pOut, pOut + nOut);
    std::free(pOut);
    return jpeg;
}
