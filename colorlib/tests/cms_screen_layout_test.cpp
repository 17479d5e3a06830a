// Screens share the matrices they lay out: what is kept must never change
// what a screen gives, however many are in use.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "cms_screen.h"

namespace {

// Rows of greys 0..255 across, each row shifted, screened with `screen`.
std::vector<uint8_t> screen_ramp(const CMS_SCREEN &screen, const std::vector<uint8_t> &work, int width, int rows,
                                 int line_bytes)
{
    CMS_TRANSFER_SRC src{};
    src.InputDataWidth = (uint16_t)width;
    CMS_TRANSFER_DST dst{};
    dst.OutputDataX = 3;
    dst.OutputDataY = 7;
    dst.OutputDataLineByte = (uint16_t)line_bytes;
    std::vector<uint8_t> out((size_t)rows * line_bytes);
    cms_screen_rows(&screen, work.data(), (size_t)width, &src, &dst, 0, (unsigned)rows, out.data());
    return out;
}

} // namespace

// Screens share their laid-out matrices. With more ink tables in use at once
// than are kept, and after the kept ones are reused for others, every grey
// screen still gives what screening the inks of its table gives.
TEST(ScreenLayouts, GreyScreensMatchTheirInksWhateverIsKept)
{
    for (int bits : {1, 2}) {
        SCOPED_TRACE(bits);
        CMS_DITHER_THRESH m;
        GDI1getditherthresh_kilda(&m, 0, 3, 600, 600, bits, 0);
        ASSERT_NE(nullptr, m.thresh);
        const int width = 256, rows = 24, line_bytes = width * bits / 8;
        std::vector<uint8_t> greys((size_t)width * rows);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < width; ++x)
                greys[(size_t)y * width + x] = (uint8_t)((x + 11 * y) % 256);
        const int tables = 40;
        std::vector<std::array<uint8_t, 256>> inks(tables);
        for (int k = 0; k < tables; ++k)
            for (int v = 0; v < 256; ++v) // falling from full ink to none, a curve per table
                inks[k][v] = (uint8_t)std::lround(255.0 * (1.0 - std::pow(v / 255.0, 0.4 + 0.05 * k)));
        CMS_SCREEN plain;
        ASSERT_EQ(0, cms_screen_init(&plain, &m, width));
        std::vector<CMS_SCREEN> held(tables);
        // First every screen held at once, then each let go as soon as used.
        for (bool hold_all : {true, false}) {
            SCOPED_TRACE(hold_all);
            for (int k = 0; k < tables; ++k) {
                SCOPED_TRACE(k);
                ASSERT_EQ(0, cms_screen_init_grey(&held[k], &m, width, inks[k].data()));
                ASSERT_TRUE(held[k].grey);
                std::vector<uint8_t> ink(greys.size());
                for (size_t i = 0; i < greys.size(); ++i)
                    ink[i] = inks[k][greys[i]];
                EXPECT_EQ(screen_ramp(plain, ink, width, rows, line_bytes),
                          screen_ramp(held[k], greys, width, rows, line_bytes));
                if (!hold_all)
                    cms_screen_release(&held[k]);
            }
            if (hold_all)
                for (CMS_SCREEN &s : held)
                    cms_screen_release(&s);
        }
        cms_screen_release(&plain);
    }
}
