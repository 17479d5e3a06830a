// The text chart: a page of English and simplified-Chinese words in black on
// white, large enough for text recognition, so that OCR can be tried on what
// the simulated scanner delivers.
#pragma once

#include <cstdint>
#include <vector>

// The grey rows of the words on page nPage (0-based) scanned at nDpi, nWidth
// pixels wide; rows below the ones returned are white (empty when the font
// cannot be loaded: the page is then white).
const std::vector<uint8_t> &SimTextChartRows(int nPage, int nDpi, int nWidth);
