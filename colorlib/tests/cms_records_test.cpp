// Record checks of both generations: every refusal gives its code and leaves
// the destination untouched; the size checks report the size needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cms_test_page.h"

namespace {

// A refused call must leave every output byte at 0xA5; a write of any other value would show here.
bool untouched(const TestPage &p)
{
    return std::all_of(p.out.begin(), p.out.end(), [](uint8_t b) { return b == 0xA5; });
}

uint8_t white(int, int) { return 255; }

// One named way to spoil a single field, together with the code the generation's own entry point
// must return.
struct Refusal {
    const char *name;
    int platform;
    std::function<void(TestPage &)> spoil;
    int code;
};

class RecordRefusal : public testing::TestWithParam<Refusal> {};

TestPage spoilt_page(const Refusal &r)
{
    // Platform kilda gets a white 64 x 16 grey page; any other platform gets an RGB page with
    // every channel at 200.
    TestPage p = r.platform == CMS_PLATFORM_kilda
                     ? grey_page(64, 16, white)
                     : rgb_page(64, 16, 0, [](int, int, uint8_t *px) { px[0] = px[1] = px[2] = 200; });
    // The spoil is applied to a complete page, so exactly one field is wrong.
    r.spoil(p);
    return p;
}

TEST_P(RecordRefusal, GivesItsCodeAndLeavesTheDestinationAlone)
{
    const Refusal &r = GetParam();
    TestPage p = spoilt_page(r);
    testing::internal::CaptureStderr();
    EXPECT_EQ(r.code, p.run(r.platform));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(untouched(p));
    // The dispatcher hides the code but changes nothing either.
    TestPage q = spoilt_page(r);
    testing::internal::CaptureStderr();
    // Through the dispatcher a refusal still returns 0.
    EXPECT_EQ(0, GdiColormain(r.platform, &q.src, &q.settings, &q.calibrations, &q.dst));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(untouched(q));
}

void PrintTo(const Refusal &r, std::ostream *os) { *os << r.name; }

// The 64 x 16 grey source is 1024 bytes. With a stride of 65, the last row starts at 975 and ends
// at 1039, past the end of the data. INT32_MIN as the destination size must count as too small. A
// bit mode of 7 is refused as a size fault.
const Refusal kRefusals[] = {
    {"kilda_null_pixels", 0, [](TestPage &p) { p.src.ColorSrcData = nullptr; }, CMS_ERR_NULL},
    {"kilda_origin_x", 0, [](TestPage &p) { p.src.InputDataX = 40820; }, CMS_ERR_ORIGIN},
    {"kilda_origin_y", 0, [](TestPage &p) { p.src.InputDataY = 65535; }, CMS_ERR_ORIGIN},
    {"kilda_width_odd", 0, [](TestPage &p) { p.src.InputDataWidth = 60; }, CMS_ERR_WIDTH},
    {"kilda_width_zero", 0, [](TestPage &p) { p.src.InputDataWidth = 0; }, CMS_ERR_WIDTH},
    {"kilda_height_zero", 0, [](TestPage &p) { p.src.InputDataHeight = 0; }, CMS_ERR_HEIGHT},
    {"kilda_linebyte_zero", 0, [](TestPage &p) { p.src.InputDataLineByte = 0; }, CMS_ERR_LINEBYTE},
    {"kilda_source_short", 0, [](TestPage &p) { p.src.cbSize -= 1; }, CMS_ERR_SOURCE_SIZE},
    {"kilda_source_rows_past_end", 0, [](TestPage &p) { p.src.InputDataLineByte = 65; }, CMS_ERR_SOURCE_SIZE},
    {"kilda_source_negative_size", 0, [](TestPage &p) { p.src.cbSize = -1; }, CMS_ERR_SOURCE_SIZE},
    {"kilda_dst_one_short", 0, [](TestPage &p) { p.dst.cbSize -= 1; }, CMS_ERR_SIZE},
    {"kilda_dst_negative", 0, [](TestPage &p) { p.dst.cbSize = INT32_MIN; }, CMS_ERR_SIZE},
    {"kilda_dst_null_data", 0, [](TestPage &p) { p.dst.ColorDstData = nullptr; }, CMS_ERR_NULL},
    {"kilda_depth_beyond_records", 0, [](TestPage &p) { p.settings.BitMode = 7; }, CMS_ERR_SIZE},
    {"jotta_null_curve", 1, [](TestPage &p) { p.calibrations.HalfToneCurve = nullptr; }, CMS_ERR_NULL},
    {"jotta_origin", 1, [](TestPage &p) { p.src.InputDataX = 33639; }, CMS_ERR_ORIGIN},
    {"jotta_width_odd", 1, [](TestPage &p) { p.src.InputDataWidth = 12; }, CMS_ERR_WIDTH},
    {"jotta_width_zero", 1, [](TestPage &p) { p.src.InputDataWidth = 0; }, CMS_ERR_WIDTH},
    {"jotta_height_zero", 1, [](TestPage &p) { p.src.InputDataHeight = 0; }, CMS_ERR_HEIGHT},
    {"jotta_colour_space", 1, [](TestPage &p) { p.src.InputColorSpaceMode = 2; }, CMS_ERR_COLORSPACE},
    {"jotta_grey_with_colour_kind", 1, [](TestPage &p) { p.src.InputColorSpaceMode = 1; }, CMS_ERR_CMSTYPE},
    {"jotta_colour_with_grey_kind", 1, [](TestPage &p) { p.src.CMSType = 2; }, CMS_ERR_CMSTYPE},
    {"jotta_kind_above_5", 1, [](TestPage &p) { p.src.CMSType = 6; }, CMS_ERR_CMSTYPE},
    {"jotta_cformat", 1, [](TestPage &p) { p.src.Cformat = 2; }, CMS_ERR_CFORMAT},
    {"jotta_object_type", 1, [](TestPage &p) { p.src.ObjectType = 4; }, CMS_ERR_OBJECTTYPE},
    {"jotta_linebyte_zero", 1, [](TestPage &p) { p.src.InputDataLineByte = 0; }, CMS_ERR_LINEBYTE},
    {"jotta_source_short", 1, [](TestPage &p) { p.src.cbSize -= 1; }, CMS_ERR_SOURCE_SIZE},
    {"jotta_dst_one_short", 1, [](TestPage &p) { p.dst.cbSize -= 1; }, CMS_ERR_SIZE},
    {"jotta_dst_null_data", 1, [](TestPage &p) { p.dst.ColorDstData = nullptr; }, CMS_ERR_NULL},
};

INSTANTIATE_TEST_SUITE_P(Cases, RecordRefusal, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal> &i) { return std::string(i.param.name); });

TEST(RecordChecks, NullRecordsAreRefused)
{
    // Each null record must give CMS_ERR_NULL, and each must leave its own line in the log.
    TestPage p = grey_page(8, 1, white);
    testing::internal::CaptureStderr();
    EXPECT_EQ(CMS_ERR_NULL, GdiColormain_kilda(nullptr, &p.settings, &p.dst));
    EXPECT_EQ(CMS_ERR_NULL, GdiColormain_kilda(&p.src, nullptr, &p.dst));
    EXPECT_EQ(CMS_ERR_NULL, GdiColormain_kilda(&p.src, &p.settings, nullptr));
    EXPECT_EQ(CMS_ERR_NULL, GdiColormain_jotta(&p.src, &p.settings, nullptr, &p.dst));
    EXPECT_EQ(CMS_ERR_NULL, GdiColormain_jotta(&p.src, &p.settings, &p.calibrations, nullptr));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("cms: A NULL pSrc for CMS!\n"));
    EXPECT_NE(std::string::npos, log.find("cms: A NULL pSettings for CMS!\n"));
    EXPECT_NE(std::string::npos, log.find("cms: A NULL pDst for CMS!\n"));
    EXPECT_NE(std::string::npos, log.find("cms: A NULL halftone curve for CMS!\n"));
}

TEST(RecordChecks, OneByteShortReportsTheExactSizeAndThatSizeWorks)
{
    // A page 4000 pixels wide at bit mode 1 needs 1000 bytes per row and 3000 bytes in all. A
    // buffer one byte short is refused, and the sizes it needs are written back.
    TestPage p = grey_page(4000, 3, white, 1);
    EXPECT_EQ(3000u, p.out.size());
    p.out.resize(2999);
    p.attach();
    testing::internal::CaptureStderr();
    EXPECT_EQ(CMS_ERR_SIZE, p.run(CMS_PLATFORM_kilda));
    EXPECT_EQ(3000, +p.dst.cbSize);
    EXPECT_EQ(1000, +p.dst.OutputDataLineByte);
    EXPECT_EQ(36, +p.dst.cbStructSize);
    // The buffer is rebuilt from the size that was reported, which shows that this size is enough;
    // a white page then gives all zero bytes.
    p.out.assign((size_t)p.dst.cbSize, 0xA5);
    p.attach();
    EXPECT_EQ(0, p.run(CMS_PLATFORM_kilda));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(CMS_STRUCT_VERSION_kilda, +p.src.iStructVersion);
    EXPECT_EQ(4000, +p.dst.OutputDataWidth);
    EXPECT_EQ(1, +p.dst.OutputBitMode);
    EXPECT_TRUE(std::all_of(p.out.begin(), p.out.end(), [](uint8_t b) { return b == 0; }));
}

TEST(RecordChecks, NullDestinationDataReportsTheSizeNeeded)
{
    TestPage p = rgb_page(16, 2, 0, [](int, int, uint8_t *px) { px[0] = px[1] = px[2] = 0; });
    p.dst.ColorDstData = nullptr;
    p.dst.cbSize = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(CMS_ERR_SIZE, p.run(CMS_PLATFORM_jotta)); // the size check comes first
    EXPECT_EQ(16 / 8 * 2 * 4, +p.dst.cbSize);
    // The first call wrote the needed size into cbSize, so this call gets past the size check and
    // stops at the null data.
    EXPECT_EQ(CMS_ERR_NULL, p.run(CMS_PLATFORM_jotta));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("cms: A NULL ColorDstData for CMS!\n"));
}

// Sizes beyond 32 bits must not wrap into a small "needed".
TEST(RecordChecks, HugeGeometryIsRefusedWithoutWrapping)
{
    TestPage p = grey_page(8, 1, white);
    // The pixel count is 65528 * 65535 = 4,294,377,480, just under 2^32.
    p.src.InputDataWidth = 65528;
    p.src.InputDataHeight = 65535;
    p.src.InputDataLineByte = 1;
    // With a stride of 1 the rows start one byte apart, so the last row starts at 65534 and ends
    // at 131062, within the 131063 bytes given.
    p.src.cbSize = 65535 + 65528; // enough for overlapping rows
    p.pixels.assign((size_t)p.src.cbSize, 255);
    p.src.ColorSrcData = p.pixels.data();
    p.settings.BitMode = 3;
    const int32_t capacity = p.dst.cbSize;
    testing::internal::CaptureStderr();
    EXPECT_EQ(CMS_ERR_SIZE, p.run(CMS_PLATFORM_kilda));
    testing::internal::GetCapturedStderr();
    // cbSize must keep its earlier value instead of a wrapped-around small figure.
    EXPECT_EQ(capacity, +p.dst.cbSize);
    EXPECT_TRUE(untouched(p));
}

TEST(RecordChecks, JottaMendsTheColourSpaceFieldsItRefuses)
{
    // Colour input that claims the grey kind 2 is refused, and CMSType is reset to 0. On the grey
    // page, the colour kind 3 is refused and both fields are reset.
    TestPage p = rgb_page(8, 1, 2, [](int, int, uint8_t *px) { px[0] = px[1] = px[2] = 0; });
    testing::internal::CaptureStderr();
    EXPECT_EQ(CMS_ERR_CMSTYPE, p.run(CMS_PLATFORM_jotta));
    EXPECT_EQ(0, +p.src.CMSType);
    TestPage g = grey_page(8, 1, white);
    g.src.CMSType = 3;
    EXPECT_EQ(CMS_ERR_CMSTYPE, g.run(CMS_PLATFORM_jotta));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(0, +g.src.CMSType);
    EXPECT_EQ(0, +g.src.InputColorSpaceMode);
}

TEST(RecordChecks, OutputColourSpaceAboveThreeIsRefusedAfterZeroing)
{
    TestPage p = rgb_page(8, 1, 0, [](int, int, uint8_t *px) { px[0] = px[1] = px[2] = 0; });
    p.dst.OutputColorSpaceMode = 4;
    testing::internal::CaptureStderr();
    // Unlike the other refusals, this one comes after the output has been zeroed, so every byte
    // reads 0 instead of 0xA5.
    EXPECT_EQ(CMS_ERR_OUTCOLORSPACE, p.run(CMS_PLATFORM_jotta));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::all_of(p.out.begin(), p.out.end(), [](uint8_t b) { return b == 0; }));
}

TEST(Dispatchers, VersionAndUnknownPlatform)
{
    EXPECT_EQ(0x1000002, GetCMSDllVersion(CMS_PLATFORM_kilda));
    EXPECT_EQ(0x1000002, GetCMSDllVersion(CMS_PLATFORM_jotta));
    // An unknown platform gives version 0.
    EXPECT_EQ(0, GetCMSDllVersion(2));
    TestPage p = grey_page(8, 1, [](int, int) { return 0; });
    testing::internal::CaptureStderr();
    // An unknown platform returns 0 and leaves both the output and iStructVersion as they were.
    EXPECT_EQ(0, GdiColormain(7, &p.src, &p.settings, &p.calibrations, &p.dst));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(untouched(p));
    EXPECT_EQ(0, +p.src.iStructVersion);
}

TEST(Dispatchers, KildaLogsItsStepsOnStandardError)
{
    TestPage p = grey_page(8, 1, white);
    testing::internal::CaptureStderr();
    // The kilda dispatcher takes a null calibration record.
    EXPECT_EQ(0, GdiColormain(CMS_PLATFORM_kilda, &p.src, &p.settings, nullptr, &p.dst));
    const std::string log = testing::internal::GetCapturedStderr();
    // The welcome line must be the very start of the log.
    EXPECT_EQ(0u, log.find("cms: Welcome to CMS!\ncms: version:4097\n"));
    EXPECT_NE(std::string::npos, log.find("cms: GDI_ht_kilda complete!\n"));
}

} // namespace
