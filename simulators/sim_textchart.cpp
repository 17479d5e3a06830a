#include "sim_textchart.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {
// A font with Latin and CJK glyphs (Debian's fonts-wqy-microhei).
const char kFontPath[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
constexpr double kEmMm = 5.5;       // glyph size
constexpr double kMarginMm = 12.0;  // left and top margin, inside every area's scan margins

// The second line tells the pages apart.
const char *const kPageWords[] = {"QUICK BROWN FOX", "LASER PRINTER", "PAPER TRAY", "COLOUR CHART"};

// UTF-8 to code points (the chart's own texts, so well formed).
std::u32string CodePoints(const char *psz)
{
    std::u32string out;
    for (const auto *p = reinterpret_cast<const unsigned char *>(psz); *p;) {
        const int nExtra = *p >= 0xF0 ? 3 : *p >= 0xE0 ? 2 : *p >= 0xC0 ? 1 : 0;
        char32_t c = *p++ & (0x7F >> nExtra);
        for (int i = 0; i < nExtra && *p; ++i)
            c = (c << 6) | (*p++ & 0x3F);
        out += c;
    }
    return out;
}

// The words of page nPage, line by line, as UTF-8. Chinese beside Latin
// words: recognised with either language first.
std::vector<const char *> Lines(int nPage)
{
    return {"KEST SCANNER", kPageWords[nPage & 3], "SCANNER 扫描仪", "PRINTER 打印机"};
}

struct TextPage {
    int nPage = -1;
    int nDpi = 0;
    int nWidth = 0;
    std::vector<uint8_t> grey;
};

void Render(TextPage &page)
{
    page.grey.clear();
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib) != 0)
        return;
    if (FT_New_Face(lib, kFontPath, 0, &face) != 0) {
        std::fprintf(stderr, "kest-scansim: cannot load the font %s: the text chart stays white\n", kFontPath);
        FT_Done_FreeType(lib);
        return;
    }
    const int nEm = std::max(8, static_cast<int>(kEmMm * page.nDpi / 25.4));
    const int nMargin = static_cast<int>(kMarginMm * page.nDpi / 25.4);
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(nEm));
    const std::vector<const char *> lines = Lines(page.nPage);
    const int nHeight = nMargin + static_cast<int>(lines.size() + 1) * 2 * nEm;
    page.grey.assign(static_cast<size_t>(page.nWidth) * nHeight, 255);
    int nBaseline = nMargin + nEm;
    for (const char *pszLine : lines) {
        int nPen = nMargin;
        for (char32_t c : CodePoints(pszLine)) {
            if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0)
                continue;
            const FT_GlyphSlot g = face->glyph;
            for (int r = 0; r < static_cast<int>(g->bitmap.rows); ++r) {
                const int y = nBaseline - g->bitmap_top + r;
                for (int col = 0; col < static_cast<int>(g->bitmap.width); ++col) {
                    const int x = nPen + g->bitmap_left + col;
                    if (y < 0 || y >= nHeight || x < 0 || x >= page.nWidth)
                        continue;
                    uint8_t &pixel = page.grey[static_cast<size_t>(y) * page.nWidth + x];
                    pixel = std::min<int>(pixel, 255 - g->bitmap.buffer[r * g->bitmap.pitch + col]);
                }
            }
            nPen += static_cast<int>(g->advance.x >> 6);
        }
        nBaseline += 2 * nEm;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}
} // namespace

const std::vector<uint8_t> &SimTextChartRows(int nPage, int nDpi, int nWidth)
{
    // Families ask for a page a band at a time: each session thread keeps
    // the page it renders last.
    thread_local TextPage page;
    if (page.nPage != nPage || page.nDpi != nDpi || page.nWidth != nWidth) {
        page.nPage = nPage;
        page.nDpi = nDpi;
        page.nWidth = nWidth;
        Render(page);
    }
    return page.grey;
}
