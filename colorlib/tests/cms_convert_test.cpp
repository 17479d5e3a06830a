// Colour conversion of both generations into ink work planes.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "cms_colour_tables.h"
#include "cms_convert.h"
#include "cms_curves.h"
#include "cms_pixel.h"
#include "cms_test_page.h"

namespace {

// Ink of one grey source value through kilda's conversion.
uint8_t kilda_ink(uint8_t grey, const CMS_SETTINGS &settings)
{
    // An 8-pixel, one-row page of this single grey; only pixel 0's ink is returned.
    TestPage p = grey_page(8, 1, [grey](int, int) { return grey; });
    p.settings = settings;
    std::vector<uint8_t> work(8);
    // Anything the conversion writes to stderr is captured and dropped, so only the ink value
    // matters.
    testing::internal::CaptureStderr();
    GDI_sRGB2CMYK_kilda(&p.src, &p.settings, work.data(), &p.dst);
    testing::internal::GetCapturedStderr();
    return work[0];
}

// White must give no ink in all 64 combinations of toner save, density levels 0 to 7, drawing mode
// and DPI mode.
TEST(KildaConversion, WhiteIsNoInkAndBlackIsSolidAtNormalDensity)
{
    CMS_SETTINGS s = grey_page(8, 1, [](int, int) { return 0; }).settings;
    for (int toner_save : {0, 1})
        for (int density = 0; density <= 7; ++density)
            for (int drawing : {0, 1})
                for (int dpi : {0, 1}) {
                    s.TonerSaveMode = (uint8_t)toner_save;
                    s.TonerDensityLevel = (uint8_t)density;
                    s.SpcDrawing = (uint8_t)drawing;
                    s.DpiMode = (uint8_t)dpi;
                    EXPECT_EQ(0, kilda_ink(255, s)) << toner_save << density << drawing << dpi;
                }
    // Fresh settings, so toner save 1 and the other values left by the loops do not carry into the
    // solid-black checks.
    s = grey_page(8, 1, [](int, int) { return 0; }).settings;
    for (int density = 2; density <= 5; ++density) { // only toner save lightens solids
        s.TonerDensityLevel = (uint8_t)density;
        EXPECT_EQ(255, kilda_ink(0, s)) << density;
    }
    // Toner save hands 127 to the curves whatever the density level says.
    s.TonerSaveMode = 1;
    s.TonerDensityLevel = 5;
    // The expected value is read from the curve table itself, so the test follows the table and
    // only checks that entry 127 is the one used.
    EXPECT_EQ(linearcurveMono_kilda[127], kilda_ink(0, s));
}

TEST(KildaConversion, DensityLevelsOutsideOneToFiveActAsNormal)
{
    // At every 15th grey (0, 15, ..., 255), levels 0, 6 and 200 must give the same ink as level 3.
    CMS_SETTINGS s = grey_page(8, 1, [](int, int) { return 0; }).settings;
    for (int grey = 0; grey < 256; grey += 15) {
        // Set again on each pass, because the inner loop leaves the level at 200.
        s.TonerDensityLevel = 3;
        const uint8_t normal = kilda_ink((uint8_t)grey, s);
        for (int level : {0, 6, 200}) {
            s.TonerDensityLevel = (uint8_t)level;
            EXPECT_EQ(normal, kilda_ink((uint8_t)grey, s)) << grey << " " << level;
        }
    }
}

TEST(KildaConversion, InkRisesAsTheSourceDarkensAndDensityOrdersTheLevels)
{
    CMS_SETTINGS s = grey_page(8, 1, [](int, int) { return 0; }).settings;
    for (int level = 1; level <= 5; ++level) {
        s.TonerDensityLevel = (uint8_t)level;
        int previous = -1;
        // Stepping from white towards black, ink must never fall; ASSERT stops at the first grey
        // that breaks this.
        for (int grey = 255; grey >= 0; --grey) {
            const int ink = kilda_ink((uint8_t)grey, s);
            ASSERT_GE(ink, previous) << "level " << level << " grey " << grey;
            previous = ink;
        }
    }
    s.TonerDensityLevel = 1;
    // At mid grey 128, level 5 must give strictly more ink than level 1.
    const int light = kilda_ink(128, s);
    s.TonerDensityLevel = 5;
    EXPECT_LT(light, kilda_ink(128, s));
}

TEST(Curves, ReferencePoints)
{
    // The six inputs at which every curve below is sampled; a change to any table entry there
    // fails here.
    const int at[6] = {0, 16, 64, 128, 192, 255};
    const struct {
        const char *name;
        const uint8_t *curve;
        int values[6];
    } cases[] = {
        {"thinline", thinlineCurveMono_kilda, {0, 96, 244, 255, 255, 255}},
        {"mono kilda", linearcurveMono_kilda, {0, 16, 56, 124, 172, 255}},
        {"mono 1200 kilda", linearcurveMono_1200dpi_kilda, {0, 28, 63, 111, 158, 255}},
        {"mono jotta", linearcurveMono_jotta, {0, 15, 54, 105, 171, 255}},
        {"K T", linearcurveK_T_jotta, {0, 17, 52, 97, 152, 255}},
        {"K 1200 T", linearcurveK_1200_T_jotta, {0, 22, 55, 91, 133, 255}},
        {"K 600 1bit", linearcurveK_T_600_1bit_jotta, {0, 30, 73, 124, 183, 255}},
        {"black", black_curve_jotta, {0, 0, 17, 79, 170, 255}},
        {"red", red_curve_jotta, {0, 0, 6, 74, 185, 255}},
    };
    for (const auto &c : cases)
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(c.values[i], c.curve[at[i]]) << c.name << " at " << at[i];
    // Level 1 halves white's end (255 to 127), level 5 lifts it (128 to 144), and level 3 must be
    // the identity at all 256 entries.
    EXPECT_EQ(127, densitylut_level1_kilda[255]);
    EXPECT_EQ(76, densitylut_level1_kilda[128]);
    EXPECT_EQ(33, densitylut_level5_kilda[1]);
    EXPECT_EQ(144, densitylut_level5_kilda[128]);
    for (int k = 0; k < 256; ++k)
        ASSERT_EQ(k, densitylut_level3_kilda[k]);
}

// Each case reads one node's four inks through CMS_NODE_OFFSET; node indices run 0 to 16 per axis,
// and 16, 16, 16 is the node that gives no ink.
TEST(ColourTables, ReferenceNodes)
{
    const struct {
        const char *name;
        const uint8_t *table;
        int r, g, b;
        uint8_t cmyk[4];
    } cases[] = {
        {"vivid white", sRGBTable_Vivid_600_jotta, 16, 16, 16, {0, 0, 0, 0}},
        {"vivid black", sRGBTable_Vivid_600_jotta, 0, 0, 0, {0, 0, 0, 255}},
        {"vivid grey", sRGBTable_Vivid_1200_jotta, 8, 8, 8, {0, 0, 0, 120}},
        {"matched white", sRGBTable_ScreenMatch_600_jotta, 16, 16, 16, {0, 0, 0, 0}},
        {"matched black", sRGBTable_ScreenMatch_600_jotta, 0, 0, 0, {121, 91, 58, 255}},
        {"matched grey", sRGBTable_ScreenMatch_1200_jotta, 8, 8, 8, {62, 49, 24, 39}},
        {"red", sRGBTable_Vivid_600_jotta, 16, 0, 0, {0, 255, 198, 0}},
        {"green", sRGBTable_ScreenMatch_600_jotta, 0, 16, 0, {255, 0, 220, 0}},
        {"blue", sRGBTable_Vivid_1200_jotta, 0, 0, 16, {255, 50, 0, 0}},
    };
    for (const auto &c : cases)
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_EQ(c.cmyk[ch], c.table[CMS_NODE_OFFSET(c.r, c.g, c.b, ch)]) << c.name << " channel " << ch;
}

TEST(Interpolation, NodesAreExactAndTopValueUsesNodeSixteen)
{
    // A table whose channel c holds the node's R, G, B value (K: node index sum).
    std::vector<uint8_t> table(CMS_COLOUR_TABLE_SIZE);
    // 17 nodes per axis: channels 0 to 2 hold 16 times their node index, so a node's output equals
    // the input value that lands on it.
    for (int r = 0; r < 17; ++r)
        for (int g = 0; g < 17; ++g)
            for (int b = 0; b < 17; ++b) {
                const int v[3] = {r, g, b};
                for (int c = 0; c < 3; ++c)
                    table[CMS_NODE_OFFSET(r, g, b, c)] = (uint8_t)(v[c] == 16 ? 255 : 16 * v[c]);
                table[CMS_NODE_OFFSET(r, g, b, 3)] = (uint8_t)(r + g + b);
            }
    int out[4];
    const CurrS32 top = {255, 255, 255, 0};
    // Input 255 must land on node 16 of every axis: C reads 255, and K reads 16 + 16 + 16 = 48.
    ASSERT_EQ(0, RGBtoCMYK_jotta(&top, out, table.data()));
    EXPECT_EQ(255, out[0]);
    EXPECT_EQ(48, out[3]);
    // 32 and 128 fall exactly on nodes 2 and 8, so C and M come back unchanged.
    const CurrS32 node = {32, 128, 0, 0};
    RGBtoCMYK_jotta(&node, out, table.data());
    EXPECT_EQ(32, out[0]);
    EXPECT_EQ(128, out[1]);
    EXPECT_EQ(0, out[2]);
    // Between nodes a linear table comes back within the coder's rounding.
    for (int v = 0; v < 256; ++v) {
        // Integer halving, e.g. v = 255 gives B = 127.
        const CurrS32 px = {v, 255 - v, v / 2, 0};
        RGBtoCMYK_jotta(&px, out, table.data());
        EXPECT_NEAR(v, out[0], 1);
        EXPECT_NEAR(255 - v, out[1], 1);
        EXPECT_NEAR(v / 2, out[2], 1);
    }
    EXPECT_EQ(CMS_ERR_NULL, RGBtoCMYK_jotta(nullptr, out, table.data()));
}

TEST(PixelConverters, MonoAndHsv)
{
    // 40 comes back as 215 = 255 - 40: the grey is inverted.
    CurrS32 px = {40, 0, 0, 0};
    MONOtoMONO_jotta(&px);
    EXPECT_EQ(215, px.R);
    px = {255, 255, 255, 0};
    RGBtoMONO_kilda(&px);
    EXPECT_EQ(0, px.R);
    testing::internal::CaptureStderr();
    EXPECT_EQ(CMS_ERR_NULL, RGBtoMONO_kilda(nullptr));
    // A null pixel returns CMS_ERR_NULL and writes exactly this line to stderr.
    EXPECT_EQ("cms: CurrS32 is NULL!\n", testing::internal::GetCapturedStderr());
    // Round trips through HSV must come back within 1 for primaries, a mixed colour, a dark colour
    // and a grey.
    const int colours[][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {200, 100, 50}, {10, 20, 30}, {128, 128, 128}};
    for (const auto &c : colours) {
        CurrS32 in = {c[0], c[1], c[2], 0}, back = {0, 0, 0, 0};
        double hsv[3];
        RGB2HSV_jotta(&in, hsv);
        HSV2RGB_jotta(hsv, &back);
        EXPECT_NEAR(c[0], back.R, 1);
        EXPECT_NEAR(c[1], back.G, 1);
        EXPECT_NEAR(c[2], back.B, 1);
    }
    double red[3] = {360.0, 1.0, 1.0}; // 360 degrees is sector 0
    HSV2RGB_jotta(red, &px);
    EXPECT_EQ(255, px.R);
    EXPECT_EQ(0, px.G);
}

TEST(PixelConverters, TwoInkSeparation)
{
    const struct {
        int r, g, b, mode;
        int out[4];
    } cases[] = {
        {255, 255, 255, 0, {0, 0, 0, 0}},
        {0, 0, 0, 0, {0, 0, 0, 255}},
        {0, 0, 0, 1, {255, 0, 0, 0}},
        {0, 0, 0, 2, {0, 0, 255, 0}},
        {0, 0, 0, 3, {85, 0, 85, 85}},
        {255, 0, 0, 3, {0, 0, 255, 0}},          // red: ink from the red curve
        {255, 255, 0, 3, {0, 0, 0, 128}},        // yellowish rule
        {0, 200, 0, 0, {0, 0, 0, 128}},          // green rule
        {255, 60, 255, 0, {0, 0, 255 - 6, 0}},   // magenta-ish rule: red curve at 60
    };
    for (const auto &c : cases) {
        CurrS32 px = {c.r, c.g, c.b, 0};
        int out[4];
        ASSERT_EQ(0, RGBtoMYK_jotta(&px, out, c.mode));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.out[i], out[i]) << c.r << "," << c.g << "," << c.b << " mode " << c.mode << " out " << i;
    }
    // The magenta-ish case relies on this entry: 255 - 6 = 249.
    EXPECT_EQ(6, red_curve_jotta[60]);
}

TEST(AdjustmentTables, RebuildOnlyTheInnerEntries)
{
    // Contrast 0.2 pushes 10 down to 0 and 200 up to 214, while entries 0 and 255 stay at the
    // ends.
    ContrastLevelLut_jotta(0.2);
    EXPECT_EQ(0, contrastlut_jotta[0]);
    EXPECT_EQ(255, contrastlut_jotta[255]);
    EXPECT_EQ(214, contrastlut_jotta[200]);
    EXPECT_EQ(0, contrastlut_jotta[10]);
    BrightnessLevelLut_jotta(1.2);
    EXPECT_EQ(0, brightlut_jotta[0]);
    EXPECT_GT(brightlut_jotta[128], 128);
    // Magenta's balance of 0 leaves 100 as 100, and yellow's 8 moves 100 to 108.
    ColorBalanceLevelLut_jotta(-16, 0, 8, 16);
    EXPECT_EQ(0, balancelut_c_jotta[10]);
    EXPECT_EQ(255, balancelut_c_jotta[255]);
    EXPECT_EQ(100, balancelut_m_jotta[100]);
    EXPECT_EQ(108, balancelut_y_jotta[100]);
    EXPECT_EQ(255, balancelut_k_jotta[250]);
    // The tables are shared by every later test and conversion, so they are rebuilt at their
    // neutral settings.
    ContrastLevelLut_jotta(0.0);
    BrightnessLevelLut_jotta(1.0);
    ColorBalanceLevelLut_jotta(0, 0, 0, 0);
}

// Runs jotta's conversion and returns the work planes (one or four).
std::vector<std::vector<uint8_t>> jotta_planes(TestPage &p)
{
    // CMSType 2 and 3 give a single plane; every other type gives four.
    const int planes = p.src.CMSType == 2 || p.src.CMSType == 3 ? 1 : 4;
    std::vector<std::vector<uint8_t>> work(4);
    for (int i = 0; i < planes; ++i)
        work[i].assign((size_t)p.src.InputDataWidth * p.src.InputDataHeight, 0xEE);
    GDI_sRGB2CMYK_jotta(&p.src, &p.settings, &p.calibrations, work[0].data(), work[1].data(),
                        work[2].data(), work[3].data(), &p.dst);
    // The planes a one-plane page never used are dropped from the result.
    work.resize(planes);
    return work;
}

TEST(JottaConversion, CalibrationIsTakenOnlyWhenEveryCurveEndsAt255)
{
    TestPage p = rgb_page(8, 1, 0, [](int, int, uint8_t *px) { px[0] = px[1] = px[2] = 255; });
    // The four channel curves lie back to back, 256 entries each; ending each at 255 makes the set
    // acceptable.
    std::fill(p.curve.begin(), p.curve.end(), 100);
    for (int c = 0; c < 4; ++c)
        p.curve[c * 256 + 255] = 255;
    jotta_planes(p);
    EXPECT_EQ(100, calcurveC_jotta[7]);
    EXPECT_EQ(100, calcurveK_jotta[200]);
    std::vector<uint8_t> rejected(1024, 9);
    for (int c = 0; c < 4; ++c)
        rejected[c * 256 + 255] = 255;
    // Cyan now ends at 254, so the whole set must be refused: the global curves keep the 100s from
    // the first call.
    rejected[255] = 254;
    p.curve = rejected;
    p.attach();
    jotta_planes(p);
    EXPECT_EQ(100, calcurveC_jotta[7]);
    EXPECT_EQ(100, calcurveM_jotta[7]);
}

TEST(JottaConversion, WhiteGivesNoInkWithNeutralSettings)
{
    // Both PrintBlackByKOnly values are tried on a white page of two rows; every byte of every
    // plane must be 0.
    for (uint8_t k_only : {0, 1}) {
        TestPage p = rgb_page(8, 2, 0, [](int, int, uint8_t *px) { px[0] = px[1] = px[2] = 255; });
        p.settings.PrintBlackByKOnly = k_only;
        for (const auto &plane : jotta_planes(p))
            for (uint8_t v : plane)
                ASSERT_EQ(0, v);
    }
}

TEST(JottaConversion, ObjectTypeChoosesTheTable)
{
    // Black: ScreenMatch (types 0 and 3) builds it with colour toners, Vivid
    // (types 1, 2 and 4, and pixels without a type) with black only.
    TestPage p = rgb_page(8, 1, 0, [](int, int, uint8_t *px) { px[0] = px[1] = px[2] = 0; });
    // Types 5 and 200 lie outside 0 to 4 and, with the last pixel's type 0, show which pixels are
    // taken as untyped and which as type 0.
    p.flags = {0, 1, 2, 3, 4, 5, 200, 0};
    p.attach();
    const auto planes = jotta_planes(p);
    // Per pixel: types 0 and 3 (pixels 0, 3 and 7) must put ink in cyan; all eight must be solid
    // in K.
    const bool colour_toner[8] = {true, false, false, true, false, false, false, true};
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(colour_toner[x], planes[0][x] > 0) << "type " << +p.flags[x];
        EXPECT_EQ(255, planes[3][x]);
    }
}

TEST(JottaConversion, BlackOnlyLeavesFlag255PixelsWithoutAZeroChannelBlank)
{
    TestPage p = rgb_page(8, 1, 0, [](int x, int, uint8_t *px) {
        px[0] = px[1] = px[2] = (uint8_t)(x < 4 ? 40 : 0);
    });
    p.settings.PrintBlackByKOnly = 1;
    // Even pixels carry flag 255: pixel 0 is grey 40 and must stay blank, pixel 1 is the same grey
    // without the flag and gets K.
    p.flags = {255, 0, 255, 0, 255, 0, 255, 0};
    p.attach();
    const auto planes = jotta_planes(p);
    EXPECT_EQ(0, planes[3][0]);
    EXPECT_GT(planes[3][1], 0);
    EXPECT_EQ(255, planes[3][4]); // a zero channel: converted as usual
}

TEST(JottaConversion, MonoKindsUseTheMonoCurveAfterCalibrationK)
{
    TestPage g = grey_page(8, 1, [](int x, int) { return (uint8_t)(x * 30); });
    const auto grey = jotta_planes(g);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(linearcurveMono_jotta[calcurveK_jotta[255 - x * 30]], grey[0][x]);
    TestPage c = rgb_page(8, 1, 3, [](int x, int, uint8_t *px) {
        px[0] = (uint8_t)(x * 30);
        px[1] = 100;
        px[2] = 7;
    });
    const auto colour = jotta_planes(c);
    for (int x = 0; x < 8; ++x) {
        // Luminance weights 77, 151 and 28 add up to 256; for x = 0, (15100 + 196) >> 8 = 59.
        const int lum = (77 * x * 30 + 151 * 100 + 28 * 7) >> 8;
        EXPECT_EQ(linearcurveMono_jotta[calcurveK_jotta[255 - lum]], colour[0][x]);
    }
}

TEST(JottaConversion, ByteOrderFollowsCformat)
{
    // Pure red in R, G, B order and the same bytes read as B, G, R (blue).
    TestPage p = rgb_page(8, 1, 0, [](int, int, uint8_t *px) {
        // The pixel bytes are 255, 0, 0: red in the default order.
        px[0] = 255;
        px[1] = px[2] = 0;
    });
    p.settings.PrintBlackByKOnly = 1;
    const auto rgb = jotta_planes(p);
    p.src.Cformat = 0;
    const auto bgr = jotta_planes(p);
    EXPECT_EQ(0, rgb[0][0]);  // red has no cyan
    EXPECT_GT(bgr[0][0], 0);  // blue has
}

TEST(JottaConversion, AdjustmentsChangeColourPixels)
{
    // Builds the same colour page, sets one settings member through the member pointer, and
    // returns cyan of pixel 0.
    auto cyan_of = [](uint8_t level_field_value, uint8_t CMS_SETTINGS::*field) {
        TestPage p = rgb_page(8, 1, 0, [](int, int, uint8_t *px) {
            px[0] = 90;
            px[1] = 140;
            px[2] = 200;
        });
        p.settings.*field = level_field_value;
        return jotta_planes(p)[0][0];
    };
    // Level 3 is taken as neutral, and the other levels are compared against it.
    const uint8_t neutral = cyan_of(3, &CMS_SETTINGS::ContrastLevel);
    EXPECT_NE(neutral, cyan_of(5, &CMS_SETTINGS::ContrastLevel));
    EXPECT_NE(neutral, cyan_of(1, &CMS_SETTINGS::BrightnessLevel));
    EXPECT_NE(neutral, cyan_of(5, &CMS_SETTINGS::SaturationLevel));
    // Raising the cyan balance must raise cyan, not only change it.
    EXPECT_GT(cyan_of(5, &CMS_SETTINGS::ColorBalanceCyanLevel), neutral);
    EXPECT_EQ(neutral, cyan_of(9, &CMS_SETTINGS::ContrastLevel)); // levels above 5 are neutral
}

} // namespace
