// Pins the exact device bytes of both generations over a varied page and
// every setting that changes them, so that faster code paths must give the
// same output byte for byte.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "cms_pixel.h"
#include "cms_test_page.h"

namespace {

// At 41 rows the page reaches every band of colour_at, up to the noise that starts at row 30.
// kPadding extra bytes follow each source row.
const int kWidth = 136, kHeight = 41, kPadding = 5;
// Tall enough for the library to work through several bands of rows.
const int kTallWidth = 1200, kTallHeight = 300;

// This is a 64-bit FNV-1a hash of the device bytes, using the standard offset basis and prime;
// each case's golden value is compared against it.
uint64_t fnv1a(const std::vector<uint8_t> &bytes)
{
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

// "0x" plus 16 hex digits plus the terminator comes to 19 characters, which fits in the 20-byte
// buffer.
std::string hex(uint64_t v)
{
    char text[20];
    snprintf(text, sizeof text, "0x%016llx", (unsigned long long)v);
    return text;
}

// White margins, solid black, a ramp per channel, colours near the two-ink
// separation's borders, flat greys and noise; rows padded past the pixels.
void colour_at(int width, int x, int y, uint8_t *px)
{
    static const uint8_t kPatches[][3] = {{255, 0, 0}, {220, 40, 230}, {210, 205, 150}, {10, 130, 12},
                                          {128, 128, 128}, {0, 0, 0}, {255, 255, 255}, {60, 200, 255}};
    // The noise is seeded from x and y alone, so it is the same on every run. After each channel
    // it takes one linear congruential step, and the channel gets the top byte.
    uint32_t noise = (uint32_t)(x * 7919 + y * 104729) * 2654435761u;
    // Bands by row: 1-7 hold colour ramps whose channels are offset by 85 and wrap with & 255
    // (with width 136 and x 68, the channels are 127, 212 and 41). Rows 8-15 hold 17-pixel-wide
    // patches in turn (x 40 picks {210, 205, 150}). Rows 16-23 hold a grey ramp reaching 255 in
    // the last column, rows 24-29 are black, and the rest is noise.
    if (x < 4 || y == 0)
        px[0] = px[1] = px[2] = 255;
    else if (y < 8)
        for (int c = 0; c < 3; ++c)
            px[c] = (uint8_t)((x * 255 / width + c * 85) & 255);
    else if (y < 16)
        for (int c = 0; c < 3; ++c)
            px[c] = kPatches[(x / 17) % 8][c];
    else if (y < 24)
        px[0] = px[1] = px[2] = (uint8_t)(x * 255 / (width - 1));
    else if (y < 30)
        px[0] = px[1] = px[2] = 0;
    else
        for (int c = 0; c < 3; ++c, noise = noise * 1103515245u + 12345u)
            px[c] = (uint8_t)(noise >> 24);
}

// A calibration that is not the identity, so the curves are seen to apply.
std::vector<uint8_t> calibration()
{
    std::vector<uint8_t> curve(1024);
    // This builds four 256-entry curves, one after another. Channel c scales i by (230 - 10c) /
    // 255, and 255 stays 255. So i = 128 maps to 115 for channel 0 and to 100 for channel 3.
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 256; ++i)
            curve[c * 256 + i] = (uint8_t)(i == 255 ? 255 : (i * (230 - 10 * c)) / 255);
    return curve;
}

struct Case {
    const char *name;
    int platform;
    uint8_t cms_type;  // 2 for kilda (grey)
    uint8_t dpi, bits; // DpiMode, BitMode
    void (*tune)(TestPage &);
    // The expected fnv1a of the device bytes.
    uint64_t hash;
};

// gtest uses this to print a case in failure output by its name instead of as raw bytes.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

void none(TestPage &) {}
void offset(TestPage &p) { p.src.InputDataX = 5, p.src.InputDataY = 3; }
void toner_save(TestPage &p) { p.settings.TonerSaveMode = 1, p.settings.TonerDensityLevel = 5; }
void density1(TestPage &p) { p.settings.TonerDensityLevel = 1; }
void density5_drawing(TestPage &p) { p.settings.TonerDensityLevel = 5, p.settings.SpcDrawing = 1; }
// This gives every source pixel an object-type byte. Along a row the types change every 3 pixels,
// and each row shifts the pattern by one. For row 1, column 6, the index is (6 / 3 + 1) % 8 = 3,
// which picks type 3.
void with_flags(TestPage &p)
{
    static const uint8_t kTypes[] = {0, 1, 2, 3, 4, 5, 9, 255};
    const size_t width = p.src.InputDataWidth;
    p.flags.resize(width * p.src.InputDataHeight);
    for (size_t i = 0; i < p.flags.size(); ++i) // in runs, on patches and on noise
        p.flags[i] = kTypes[((i % width) / 3 + i / width) % 8];
    p.attach();
}
void black_only_flags(TestPage &p) { with_flags(p), p.settings.PrintBlackByKOnly = 1; }
void bgr(TestPage &p) { p.src.Cformat = 0; }
void contrast_brightness(TestPage &p) { p.settings.ContrastLevel = 5, p.settings.BrightnessLevel = 1; }
void saturation(TestPage &p) { p.settings.SaturationLevel = 5; }
void desaturation(TestPage &p) { p.settings.SaturationLevel = 1, offset(p); }
void balance(TestPage &p)
{
    p.settings.ColorBalanceCyanLevel = 1, p.settings.ColorBalanceMagentaLevel = 5;
    p.settings.ColorBalanceYellowLevel = 2, p.settings.ColorBalanceBlackLevel = 4;
}
void everything(TestPage &p) { with_flags(p), contrast_brightness(p), saturation(p), balance(p), offset(p); }

// toner_save and density1 pin the same hash, so on this page those two settings give identical
// bytes.
const Case kCases[] = {
    {"kilda_600_1bit", CMS_PLATFORM_kilda, 2, 0, 0, none, 0xf3c2366f40b32e6bull},
    {"kilda_600_2bit", CMS_PLATFORM_kilda, 2, 0, 1, none, 0x9083dca0fe5a8017ull},
    {"kilda_1200_1bit", CMS_PLATFORM_kilda, 2, 1, 0, none, 0xf63712eeb2febec2ull},
    {"kilda_1200_2bit_offset", CMS_PLATFORM_kilda, 2, 1, 1, offset, 0x8c0ad710a8acc277ull},
    {"kilda_600_2bit_toner_save", CMS_PLATFORM_kilda, 2, 0, 1, toner_save, 0xd6d976f39b74e88full},
    {"kilda_600_2bit_density1", CMS_PLATFORM_kilda, 2, 0, 1, density1, 0xd6d976f39b74e88full},
    {"kilda_600_1bit_density5_drawing", CMS_PLATFORM_kilda, 2, 0, 0, density5_drawing, 0x9183241ea5ec89c7ull},
    {"jotta_grey_mono_600_1bit", CMS_PLATFORM_jotta, 2, 0, 0, none, 0x6b5b9a9ce135795dull},
    {"jotta_grey_mono_1200_2bit_offset", CMS_PLATFORM_jotta, 2, 1, 1, offset, 0xefa1ac43cd73e668ull},
    {"jotta_colour_mono_600_2bit", CMS_PLATFORM_jotta, 3, 0, 1, bgr, 0xaaaf2007b40300dcull},
    {"jotta_two_ink_600_1bit", CMS_PLATFORM_jotta, 4, 0, 0, none, 0x60491abde1980a1full},
    {"jotta_two_ink_1200_2bit", CMS_PLATFORM_jotta, 5, 1, 1, bgr, 0xa4f8768e5a1a4882ull},
    {"jotta_grey_types_600_1bit", CMS_PLATFORM_jotta, 1, 0, 0, with_flags, 0xebc637a7bec75dbfull},
    {"jotta_grey_1200_2bit", CMS_PLATFORM_jotta, 1, 1, 1, none, 0xdf476f1edfe73206ull},
    {"jotta_colour_600_1bit", CMS_PLATFORM_jotta, 0, 0, 0, none, 0xd8acdd9bad576850ull},
    {"jotta_colour_600_2bit_types", CMS_PLATFORM_jotta, 0, 0, 1, with_flags, 0x418183dbe728c437ull},
    {"jotta_colour_1200_1bit_black_only", CMS_PLATFORM_jotta, 0, 1, 0, black_only_flags, 0xd06bbf28b5732f51ull},
    {"jotta_colour_1200_2bit_bgr", CMS_PLATFORM_jotta, 0, 1, 1, bgr, 0x859b5532a27d54fcull},
    {"jotta_colour_contrast_brightness", CMS_PLATFORM_jotta, 0, 0, 1, contrast_brightness, 0x3c849d9a95d29069ull},
    {"jotta_colour_saturation", CMS_PLATFORM_jotta, 0, 0, 0, saturation, 0x09a8136ac45a464full},
    {"jotta_colour_desaturation_offset", CMS_PLATFORM_jotta, 0, 1, 1, desaturation, 0x3c954b8de39c4993ull},
    {"jotta_colour_balance", CMS_PLATFORM_jotta, 0, 0, 1, balance, 0x22d13f6ad9e34728ull},
    {"jotta_colour_everything", CMS_PLATFORM_jotta, 0, 1, 0, everything, 0x75c3390831e1b215ull},
};

TestPage make_page(const Case &c, int width = kWidth, int height = kHeight)
{
    // Types 1 and 2 take grey pixels, weighted 1:2:1 and divided by 4: {255, 0, 0} becomes 63.
    const bool grey = c.cms_type == 1 || c.cms_type == 2;
    TestPage p;
    if (grey) {
        p = grey_page(width, height, [width](int x, int y) {
            uint8_t px[3];
            colour_at(width, x, y, px);
            return (uint8_t)((px[0] + 2 * px[1] + px[2]) / 4);
        }, c.bits);
        p.src.CMSType = c.cms_type;
        p.size_output(c.cms_type == 1 ? 4 : 1);
    } else {
        p = rgb_page(width, height, c.cms_type,
                     [width](int x, int y, uint8_t *px) { colour_at(width, x, y, px); }, c.bits);
    }
    // Pad every source row so the row stride is seen to be honoured.
    const int bpp = grey ? 1 : 3;
    // Each row is followed by kPadding bytes of 0x5A, so any padding byte that gets read would
    // change the hash. A grey row of 136 pixels gets a stride of 141.
    const long row_bytes = (long)width * bpp;
    std::vector<uint8_t> padded((size_t)(row_bytes + kPadding) * height, 0x5A);
    for (int y = 0; y < height; ++y)
        std::copy(p.pixels.begin() + y * row_bytes, p.pixels.begin() + (y + 1) * row_bytes,
                  padded.begin() + y * (row_bytes + kPadding));
    // The last row's padding is trimmed, so the buffer ends right after the final pixel and that
    // row must be read without any slack.
    padded.resize(padded.size() - kPadding);
    p.pixels = padded;
    p.src.InputDataLineByte = (uint32_t)(row_bytes + kPadding);
    p.src.InputColorSpaceMode = grey ? 1 : 0;
    p.settings.DpiMode = c.dpi;
    p.curve = calibration();
    p.attach();
    // tune runs after the defaults and the attach above, so its settings override them; the output
    // bit mode is set after tune, so no tuning can change it.
    c.tune(p);
    p.dst.OutputBitMode = c.bits;
    return p;
}

class GoldenOutput : public testing::TestWithParam<Case> {};

TEST_P(GoldenOutput, DeviceBytesAreUnchanged)
{
    const Case &c = GetParam();
    TestPage p = make_page(c);
    testing::internal::CaptureStderr();
    ASSERT_EQ(0, p.run(c.platform));
    testing::internal::GetCapturedStderr();
    // On a mismatch, the message names the case and prints the hash it gives now.
    EXPECT_EQ(c.hash, fnv1a(p.out)) << c.name << " gives " << hex(fnv1a(p.out));
}

// The name generator turns each case into a test of its own, named after the case.
INSTANTIATE_TEST_SUITE_P(Cases, GoldenOutput, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

// Pages of several bands: the bands meet without a seam.
TEST(GoldenOutput, TallPages)
{
    // These pages are 1200 x 300, so the output is built over several bands and any seam would
    // change the hash.
    const Case cases[] = {
        {"kilda_tall", CMS_PLATFORM_kilda, 2, 0, 1, offset, 0x5bcd761095d5c49full},
        {"jotta_grey_tall", CMS_PLATFORM_jotta, 2, 1, 0, none, 0xf0e840a2942b0c0full},
        {"jotta_colour_tall", CMS_PLATFORM_jotta, 0, 0, 1, everything, 0x68b8cabfb317746eull},
    };
    for (const Case &c : cases) {
        TestPage p = make_page(c, kTallWidth, kTallHeight);
        testing::internal::CaptureStderr();
        ASSERT_EQ(0, p.run(c.platform));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.hash, fnv1a(p.out)) << c.name << " gives " << hex(fnv1a(p.out));
    }
}

// The two-ink separation's modes, each through a whole page.
TEST(GoldenOutput, TwoInkModes)
{
    const uint64_t expected[4] = {0x1616ddf89a90b13aull, 0xd2278c5ba35bf1f2ull, 0x6a7718dadfbe404aull,
                                  0xa803bbeb6dd43abbull};
    // curTonerChan_jotta is a global setting read while the page runs. It is saved and put back so
    // that later tests see its earlier value.
    const int saved = curTonerChan_jotta;
    for (int mode = 0; mode < 4; ++mode) {
        curTonerChan_jotta = mode;
        // The page is built after the mode is set; its hash field is unused because the expected
        // values come from the array.
        TestPage p = make_page({"two_ink", CMS_PLATFORM_jotta, 4, 0, 1, none, 0});
        testing::internal::CaptureStderr();
        ASSERT_EQ(0, p.run(CMS_PLATFORM_jotta));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(expected[mode], fnv1a(p.out)) << "mode " << mode << " gives " << hex(fnv1a(p.out));
    }
    curTonerChan_jotta = saved;
}

} // namespace
