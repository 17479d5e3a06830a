// Screening: levels rise with the ink, matrices tile without seams, and the
// packed 1-bit and 2-bit pixels unpack to the levels of their matrix cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cms_convert.h"
#include "cms_screen.h"
#include "cms_test_page.h"

namespace {

struct Config {
    const char *name;
    int platform;
    uint8_t dpi_mode;
    uint8_t bit_mode;
    uint8_t cms_type; // jotta only: 2 grey to mono, 0 colour to four planes
};

void PrintTo(const Config &c, std::ostream *os) { *os << c.name; }

const Config kConfigs[] = {
    {"kilda_600_1bit", CMS_PLATFORM_kilda, 0, 0, 2},
    {"kilda_600_2bit", CMS_PLATFORM_kilda, 0, 1, 2},
    {"kilda_1200_1bit", CMS_PLATFORM_kilda, 1, 0, 2},
    {"kilda_1200_2bit", CMS_PLATFORM_kilda, 1, 1, 2},
    {"jotta_mono_600_2bit", CMS_PLATFORM_jotta, 0, 1, 2},
    {"jotta_mono_1200_1bit", CMS_PLATFORM_jotta, 1, 0, 2},
    {"jotta_colour_600_1bit", CMS_PLATFORM_jotta, 0, 0, 0},
    {"jotta_colour_1200_2bit", CMS_PLATFORM_jotta, 1, 1, 0},
};

TestPage flat_page(const Config &c, int size, uint8_t grey)
{
    TestPage p = c.cms_type == 2
                     ? grey_page(size, size, [grey](int, int) { return grey; }, c.bit_mode)
                     : rgb_page(size, size, c.cms_type,
                                [grey](int, int, uint8_t *px) { px[0] = px[1] = px[2] = grey; }, c.bit_mode);
    p.settings.DpiMode = c.dpi_mode;
    return p;
}

int run_quietly(TestPage &p, int platform)
{
    testing::internal::CaptureStderr();
    const int rc = p.run(platform);
    testing::internal::GetCapturedStderr();
    return rc;
}

class ScreenedRamp : public testing::TestWithParam<Config> {};

// As the source darkens step by step, no device pixel of any plane may lose
// a level; white gives level 0 everywhere and black the top level.
TEST_P(ScreenedRamp, LevelsNeverFallAsInkRises)
{
    const Config &c = GetParam();
    const int size = 192, bits = c.bit_mode + 1, top = (1 << bits) - 1;
    std::vector<int> previous;
    for (int grey = 255; grey >= 0; --grey) {
        TestPage p = flat_page(c, size, (uint8_t)grey);
        ASSERT_EQ(0, run_quietly(p, c.platform));
        const size_t plane_bytes = (size_t)size * p.dst.OutputDataLineByte;
        const size_t planes = p.out.size() / plane_bytes;
        std::vector<int> levels;
        for (size_t k = 0; k < planes; ++k) {
            const std::vector<int> plane =
                unpack_levels(p.out.data() + k * plane_bytes, size, size, p.dst.OutputDataLineByte, bits);
            levels.insert(levels.end(), plane.begin(), plane.end());
        }
        if (grey == 255) {
            EXPECT_TRUE(std::all_of(levels.begin(), levels.end(), [](int l) { return l == 0; }));
        }
        for (size_t i = 0; i < previous.size(); ++i)
            ASSERT_LE(previous[i], levels[i]) << "pixel " << i << " at grey " << grey;
        previous = levels;
    }
    // Black: the K (or mono) plane is solid at the top level.
    const size_t k_plane = previous.size() - (size_t)size * size;
    EXPECT_TRUE(std::all_of(previous.begin() + (long)k_plane, previous.end(), [top](int l) { return l == top; }));
}

INSTANTIATE_TEST_SUITE_P(Configs, ScreenedRamp, testing::ValuesIn(kConfigs),
                         [](const testing::TestParamInfo<Config> &i) { return std::string(i.param.name); });

// Reference level of a pixel: the count of the cell's thresholds that a
// non-zero ink reaches.
int reference_level(const CMS_DITHER_THRESH &m, int x, int y, uint8_t ink)
{
    const int n = (1 << m.bits) - 1;
    const uint8_t *cell = m.thresh + ((size_t)(y % m.height) * m.width + (size_t)(x % m.width)) * n;
    int level = 0;
    for (int i = 0; i < n; ++i)
        level += ink != 0 && ink >= cell[i];
    return level;
}

// A page of every grey value, anchored off the origin: the unpacked device
// pixels are the levels of the matrix cells at the anchored positions.
TEST(ScreenPacking, UnpacksToTheMatrixLevelsForOneAndTwoBits)
{
    for (uint8_t bit_mode : {0, 1}) {
        SCOPED_TRACE(bit_mode);
        const int width = 264, height = 40;
        TestPage p = grey_page(width, height, [](int x, int y) { return (uint8_t)(255 - (x * 7 + y * 13) % 256); },
                               bit_mode);
        p.src.InputDataX = 5;
        p.src.InputDataY = 3;
        std::vector<uint8_t> ink((size_t)width * height);
        testing::internal::CaptureStderr();
        GDI_sRGB2CMYK_kilda(&p.src, &p.settings, ink.data(), &p.dst);
        ASSERT_EQ(0, p.run(CMS_PLATFORM_kilda));
        testing::internal::GetCapturedStderr();
        const int bits = bit_mode + 1;
        EXPECT_EQ(width * bits / 8, +p.dst.OutputDataLineByte);
        CMS_DITHER_THRESH m;
        GDI1getditherthresh_kilda(&m, 0, 3, 600, 600, bits, 0);
        ASSERT_NE(nullptr, m.thresh);
        const std::vector<int> levels = unpack_levels(p.out.data(), width, height, p.dst.OutputDataLineByte, bits);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(reference_level(m, x + 5, y + 3, ink[(size_t)y * width + x]), levels[(size_t)y * width + x])
                    << "x " << x << " y " << y;
    }
}

TEST(ScreenPacking, TwoBitPairsSitMostSignificantFirst)
{
    // Ink 255 in pixel 1 of a group of four only: bits 5..4 of the byte.
    TestPage p = grey_page(8, 1, [](int x, int) { return (uint8_t)(x == 1 ? 0 : 255); }, 1);
    ASSERT_EQ(0, run_quietly(p, CMS_PLATFORM_kilda));
    EXPECT_EQ(0x30, p.out[0]);
    EXPECT_EQ(0x00, p.out[1]);
    TestPage q = grey_page(8, 1, [](int x, int) { return (uint8_t)(x == 7 ? 0 : 255); }, 0);
    ASSERT_EQ(0, run_quietly(q, CMS_PLATFORM_kilda));
    EXPECT_EQ(0x01, q.out[0]);
}

TEST(ScreenPacking, JottaColourPlanesFollowEachOtherAndKIsLast)
{
    // Black with black toner only: C, M, Y stay clear and K is solid.
    TestPage p = rgb_page(32, 4, 0, [](int, int, uint8_t *px) { px[0] = px[1] = px[2] = 0; });
    p.settings.PrintBlackByKOnly = 1;
    ASSERT_EQ(0, run_quietly(p, CMS_PLATFORM_jotta));
    const size_t plane = 4 * 4;
    ASSERT_EQ(4 * plane, p.out.size());
    EXPECT_TRUE(std::all_of(p.out.begin(), p.out.begin() + 3 * plane, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(p.out.begin() + 3 * plane, p.out.end(), [](uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(0, +p.dst.OutputColorSpaceMode);
}

TEST(ScreenDepths, EightBitsStopsWithAZeroDestination)
{
    TestPage p = grey_page(16, 2, [](int, int) { return 0; }, 3);
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, p.run(CMS_PLATFORM_kilda));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("cms: 8bit output!\n"));
    EXPECT_TRUE(std::all_of(p.out.begin(), p.out.end(), [](uint8_t b) { return b == 0; }));
}

// Four bits have no matrix: nothing is screened and the destination stays zero.
TEST(ScreenDepths, DepthWithoutMatrixLeavesTheDestinationZero)
{
    for (int platform : {CMS_PLATFORM_kilda, CMS_PLATFORM_jotta}) {
        TestPage p = grey_page(16, 2, [](int, int) { return 0; }, 2);
        EXPECT_EQ(0, run_quietly(p, platform));
        EXPECT_TRUE(std::all_of(p.out.begin(), p.out.end(), [](uint8_t b) { return b == 0; }));
    }
    CMS_DITHER_THRESH m;
    GDI1getditherthresh_kilda(&m, 0, 3, 600, 600, 4, 0);
    EXPECT_EQ(nullptr, m.thresh);
    GDI1getditherthresh_jotta(&m, 1, 0, 300, 300, 1, 0);
    EXPECT_EQ(0, m.width);
}

} // namespace
