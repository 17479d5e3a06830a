// The test chart the simulated scanners scan: quarter-inch cells whose
// colour depends on the cell and on the page's place in the job, so that a
// scanned page shows which page it is and checks survive JPEG coding.
#pragma once

#include <cstdint>
#include <vector>

struct SimRgb {
    uint8_t r, g, b;
};

// Colour of the chart at pixel (x, y) of page nPage (0-based, in reading
// order) scanned at nDpi.
SimRgb SimChartPixel(int nPage, int x, int y, int nDpi);
// The grey the device delivers for a colour.
uint8_t SimChartGrey(SimRgb c);

// Rows [nFirst, nFirst + nRows) of a page nWidth pixels wide, each padded to
// nPadded pixels with white: 1 byte per pixel (grey) or 3 (colour, in the
// byte order given by bRgb: R,G,B or B,G,R). bText: the text chart's page
// (sim_textchart.h) instead of the cells.
void SimChartRows(std::vector<uint8_t> &out, int nPage, int nDpi, int nWidth, int nPadded, int nFirst, int nRows,
                  bool bColour, bool bRgb, bool bText = false);

// The colour of the corner squares JPEG pages carry (a quarter inch each):
// red at the top left, green at the top right, blue at the bottom left;
// false elsewhere.
bool SimChartCorner(int x, int y, int nWidth, int nHeight, int nDpi, SimRgb &c);

// The whole page as one baseline JPEG (quality 90), grey or colour, with the
// corner squares on the cell chart, which show a page whose channels were
// mixed up. A device codes its colour samples in the order of its raw rows
// (bRgb as for SimChartRows): a JPEG of B,G,R samples shows red and blue
// exchanged in an ordinary viewer, and the host that copies its rows as
// they come expects it.
std::vector<uint8_t> SimChartJpeg(int nPage, int nDpi, int nWidth, int nHeight, bool bColour, bool bRgb,
                                  bool bText = false);
