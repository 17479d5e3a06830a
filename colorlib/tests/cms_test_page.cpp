/*
 * Builds the records a colour test hands to the library, backed by vectors that the TestPage owns.
 * grey_page and rgb_page start from base_page, fill the pixels from a callback and set the input
 * layout, then size_output allocates the destination and attach points the records at the vectors.
 * run passes the records to the kilda or the jotta entry, and unpack_levels reads a packed plane
 * back into one level per pixel. The records hold raw pointers into the vectors, so after a
 * TestPage is copied or a vector is resized, attach must run again.
 */
#include "cms_test_page.h"

void TestPage::attach()
{
    src.ColorSrcData = pixels.data();
    src.cbSize = (int32_t)pixels.size();
    // Pages without an object-type plane pass a null flag pointer, not a pointer to an empty
    // buffer.
    src.Flag = flags.empty() ? nullptr : flags.data();
    calibrations.HalfToneCurve = curve.data();
    dst.ColorDstData = out.empty() ? nullptr : out.data();
    dst.cbSize = (int32_t)out.size();
}

void TestPage::size_output(int planes)
{
    // Rounds the row width up to a multiple of 8 pixels (20 becomes 24), so each row fills whole
    // bytes at every bit mode.
    const int rw = (src.InputDataWidth + 7) / 8 * 8;
    // Bits per pixel are 1 << BitMode, so width 264 at BitMode 1 gives 264 * 2 / 8 = 66 bytes a
    // row per plane. The 0xA5 fill is neither 0 nor 0xFF, so bytes the library leaves unwritten
    // stand out.
    out.assign((size_t)rw * (1u << settings.BitMode) / 8 * src.InputDataHeight * planes, 0xA5);
    attach();
}

// Only kilda is matched; any other platform value goes to the jotta entry, which alone also takes
// the calibrations.
int TestPage::run(int platform)
{
    return platform == CMS_PLATFORM_kilda ? GdiColormain_kilda(&src, &settings, &dst)
                                          : GdiColormain_jotta(&src, &settings, &calibrations, &dst);
}

static TestPage base_page(int width, int height, uint8_t bit_mode)
{
    TestPage p;
    p.src.cbStructSize = 51;
    p.src.InputDataWidth = (uint16_t)width;
    p.src.InputDataHeight = (uint16_t)height;
    p.settings.cbStructSize = 31;
    p.settings.PrintMode = 1;
    p.settings.BitMode = bit_mode;
    p.settings.SpecialMode = 1;
    p.settings.PrintBlackByKOnly = 1;
    p.settings.TonerDensityLevel = 3;
    p.settings.ColorBalanceCyanLevel = p.settings.ColorBalanceMagentaLevel = 3;
    p.settings.ColorBalanceYellowLevel = p.settings.ColorBalanceBlackLevel = 3;
    p.settings.ContrastLevel = p.settings.SaturationLevel = p.settings.BrightnessLevel = 3;
    p.dst.cbStructSize = 36;
    p.dst.OutputColorSpaceMode = 1;
    p.dst.OutputBitMode = bit_mode;
    // An identity calibration the library accepts (255 at the end of each curve).
    p.curve.resize(1024);
    // This gives four 256-byte ramps, each running from 0 to 255.
    for (int i = 0; i < 1024; ++i)
        p.curve[i] = (uint8_t)(i & 255);
    return p;
}

TestPage grey_page(int width, int height, const std::function<uint8_t(int, int)> &shade, uint8_t bit_mode)
{
    TestPage p = base_page(width, height, bit_mode);
    p.pixels.resize((size_t)width * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.pixels[(size_t)y * width + x] = shade(x, y);
    p.src.InputColorSpaceMode = 1;
    // One byte a pixel with no padding, so a row is exactly width bytes.
    p.src.InputDataLineByte = (uint32_t)width;
    p.src.CMSType = 2;
    // A grey page always has a single output plane.
    p.size_output(1);
    return p;
}

TestPage rgb_page(int width, int height, uint8_t cms_type,
                  const std::function<void(int, int, uint8_t *)> &colour, uint8_t bit_mode)
{
    TestPage p = base_page(width, height, bit_mode);
    p.pixels.resize((size_t)width * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            colour(x, y, &p.pixels[((size_t)y * width + x) * 3]);
    p.src.InputColorSpaceMode = 0;
    p.src.InputDataLineByte = (uint32_t)width * 3;
    p.src.Cformat = 1;
    p.src.CMSType = cms_type;
    // RGB pages turn black-by-K-only back off; tests that need it set it again.
    p.settings.PrintBlackByKOnly = 0;
    // CMS types 2 and 3 give one plane, and every other type gives four.
    p.size_output(cms_type == 2 || cms_type == 3 ? 1 : 4);
    return p;
}

std::vector<int> unpack_levels(const uint8_t *plane, int width, int height, int line_bytes, int bits)
{
    std::vector<int> levels;
    levels.reserve((size_t)width * height);
    // bits must divide 8, that is 1, 2, 4 or 8.
    const int per_byte = 8 / bits;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t byte = plane[(size_t)y * line_bytes + x / per_byte];
            // Pixels sit most significant first: with 2 bits, x = 1 gives shift 8 - 2 * 2 = 4,
            // that is bits 5..4; with 1 bit, x = 7 gives shift 0.
            const int shift = 8 - bits * (x % per_byte + 1);
            levels.push_back((byte >> shift) & ((1 << bits) - 1));
        }
    return levels;
}
