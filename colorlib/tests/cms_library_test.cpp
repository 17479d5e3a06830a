// The shared library as gdifilter uses it: loaded with dlopen, entry points
// looked up by name, and a real page (the text fixture rendered to 600 dpi
// grey by Ghostscript) converted into 1-bit and 2-bit device images.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include "gdi_color_lib.h"
#include "pnm_render.h"
#include "test_files.h"

namespace {

// The library is loaded from GDICOLORLIB_PATH and its two entry points are looked up by their
// exported symbol names; if either lookup returns null, setup fails.
class LoadedLibrary : public testing::Test {
protected:
    void SetUp() override
    {
        handle = dlopen(GDICOLORLIB_PATH, RTLD_LAZY);
        ASSERT_NE(nullptr, handle) << dlerror();
        version = (PFN_GetCMSDllVersion)dlsym(handle, GDI_COLOR_LIB_VERSION_SYMBOL);
        colormain = (PFN_GdiColormain)dlsym(handle, GDI_COLOR_LIB_MAIN_SYMBOL);
        ASSERT_NE(nullptr, version);
        ASSERT_NE(nullptr, colormain);
    }
    void TearDown() override
    {
        // The handle stays null when dlopen failed, so there is nothing to close.
        if (handle)
            dlclose(handle);
    }
    void *handle = nullptr;
    PFN_GetCMSDllVersion version = nullptr;
    PFN_GdiColormain colormain = nullptr;
};

TEST_F(LoadedLibrary, ConvertsARenderedPageAsGdifilterDoes)
{
    Raster page;
    std::string error;
    // The text fixture is rendered at 600 dpi into page; on failure the message from Ghostscript
    // is reported.
    ASSERT_TRUE(render_with_ghostscript(fixture("text.pdf"), 1, false, 600, page, &error)) << error;
    // This trims the width down to a multiple of 32: a page 5100 pixels wide becomes 5088.
    const int width = page.width / 32 * 32; // gdifilter's rows are a multiple of 32 pixels
    EXPECT_EQ(0x1000002, version(CMS_PLATFORM_kilda));

    for (uint8_t bit_mode : {0, 1}) {
        SCOPED_TRACE(bit_mode);
        const int bits = bit_mode + 1;
        // At 1 bit a byte holds 8 pixels and at 2 bits it holds 4, hence width * height * bits / 8
        // bytes.
        std::vector<uint8_t> out((size_t)width * page.height * bits / 8);
        CMS_TRANSFER_SRC src{};
        src.cbStructSize = 51;
        src.ColorSrcData = const_cast<uint8_t *>(page.pixels.data());
        src.cbSize = (int32_t)page.pixels.size();
        src.InputColorSpaceMode = 1;
        src.InputDataWidth = (uint16_t)width;
        src.InputDataHeight = (uint16_t)page.height;
        // The stride stays at the full rendered width while InputDataWidth is the trimmed width,
        // so each row's last few pixels are stepped over.
        src.InputDataLineByte = (uint32_t)page.width;
        src.CMSType = 2;
        CMS_SETTINGS settings{};
        settings.cbStructSize = 31;
        settings.PrintMode = 1;
        settings.BitMode = bit_mode;
        settings.SpecialMode = 1;
        settings.PrintBlackByKOnly = 1;
        settings.TonerDensityLevel = 2;
        settings.ColorBalanceCyanLevel = settings.ColorBalanceMagentaLevel = 3;
        settings.ColorBalanceYellowLevel = settings.ColorBalanceBlackLevel = 3;
        settings.ContrastLevel = settings.SaturationLevel = settings.BrightnessLevel = 3;
        CMS_TRANSFER_DST dst{};
        dst.cbStructSize = 36;
        dst.ColorDstData = out.data();
        dst.cbSize = (int32_t)out.size();
        dst.OutputColorSpaceMode = 1;
        dst.OutputBitMode = bit_mode;
        testing::internal::CaptureStderr();
        // No calibration record is passed.
        EXPECT_EQ(0, colormain(CMS_PLATFORM_kilda, &src, &settings, nullptr, &dst));
        testing::internal::GetCapturedStderr();
        // The call fills in iStructVersion.
        EXPECT_EQ(CMS_STRUCT_VERSION_kilda, +src.iStructVersion);
        // The output row is width * bits / 8 bytes; for 5088 pixels at 1 bit that is 636.
        ASSERT_EQ(width * bits / 8, +dst.OutputDataLineByte);

        // Paper stays clear, solid black is solid, and text leaves marks.
        const int per_byte = 8 / bits;
        // Each group of per_byte source pixels maps to the output byte at x / per_byte. A group
        // that is all paper must give 0, and a group that is all black must give 0xFF.
        size_t marked = 0, black_groups = 0;
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < width; x += per_byte) {
                const uint8_t *g = &page.pixels[(size_t)y * page.width + x];
                bool all_white = true, all_black = true;
                for (int i = 0; i < per_byte; ++i) {
                    all_white = all_white && g[i] == 255;
                    all_black = all_black && g[i] == 0;
                }
                const uint8_t byte = out[(size_t)y * dst.OutputDataLineByte + x / per_byte];
                if (all_white) {
                    ASSERT_EQ(0, byte) << "x " << x << " y " << y;
                }
                if (all_black) {
                    ASSERT_EQ(0xFF, byte) << "x " << x << " y " << y;
                    ++black_groups;
                }
                marked += byte != 0;
            }
        // More than 1000 solid groups shows that the page carries real ink. Each black group is
        // also counted as marked, so marked can never fall below black_groups.
        EXPECT_GT(black_groups, 1000u);
        EXPECT_GE(marked, black_groups);
    }
}

} // namespace
