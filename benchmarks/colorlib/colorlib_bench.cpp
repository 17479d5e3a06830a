// Converts an A4 page at 600 dpi through the kilda generation (grey, 2 bits
// as gdifilter uses it) and the jotta generation (RGB to four 1-bit planes,
// neutral settings and with the saturation step), and copies the same source
// bytes with memcpy as the bound. Prints megapixels per second and the ratio
// to the copy.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <fcntl.h>

#include <algorithm>
#include <vector>

#include "bench_table.h"
#include "gdi_color_lib.h"

namespace {

const int kWidth = 4960;  // A4 at 600 dpi, rows a multiple of 32 pixels
const int kHeight = 7016;
const int kRuns = 3;
const double kAim = 3.0; // ours / copy at most, on every row

// Processor time of this process: the machine is shared, and waiting for a
// core would count against whichever side happened to wait.
double now()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// A page like a printed one: white paper, text-like bars, a grey or colour
// ramp band and a noisy "photo" block.
uint8_t shade(int x, int y, int channel)
{
    if (x < 300 || x >= kWidth - 300 || y < 300 || y >= kHeight - 300)
        return 255;
    if (y < 2500)
        return ((y / 60) % 2 == 0 && ((x / 25) % 7) != 0 && (y % 60) < 40) ? 0 : 255;
    if (y < 4000)
        return (uint8_t)((x * 255 / kWidth + channel * 60) & 255);
    if (y < 6000 && x < 3500)
        return (uint8_t)((x * 7 + y * 3 + channel * 91 + ((x * y) >> 7)) & 255);
    return 255;
}

template <typename F> double best_seconds(F run)
{
    double best = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        const double t0 = now();
        run();
        best = std::min(best, now() - t0);
    }
    return best;
}

void report(const char *what, double seconds, double copy_seconds)
{
    char work[96];
    snprintf(work, sizeof work, "GdiColorLib %s / plain copy", what);
    bench_row(work, seconds, copy_seconds, kAim);
    const double mpx = (double)kWidth * kHeight / 1e6;
    printf("%-34s %8.1f Mpx/s   plain copy %8.1f Mpx/s   ours/copy %.1f (aim %.0f)\n", what, mpx / seconds,
           mpx / copy_seconds, seconds / copy_seconds, kAim);
}

double copy_seconds(const std::vector<uint8_t> &src)
{
    std::vector<uint8_t> dst(src.size());
    const double s = best_seconds([&] { memcpy(dst.data(), src.data(), src.size()); });
    if (dst[dst.size() / 2] != src[src.size() / 2])
        abort();
    return s;
}

void bench_kilda()
{
    std::vector<uint8_t> grey((size_t)kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            grey[(size_t)y * kWidth + x] = shade(x, y, 0);
    std::vector<uint8_t> out((size_t)kWidth * kHeight / 4);
    CMS_TRANSFER_SRC src{};
    src.ColorSrcData = grey.data();
    src.cbSize = (int32_t)grey.size();
    src.InputColorSpaceMode = 1;
    src.InputDataWidth = kWidth;
    src.InputDataHeight = kHeight;
    src.InputDataLineByte = kWidth;
    src.CMSType = 2;
    CMS_SETTINGS settings{};
    settings.BitMode = 1;
    settings.TonerDensityLevel = 3;
    CMS_TRANSFER_DST dst{};
    dst.ColorDstData = out.data();
    dst.cbSize = (int32_t)out.size();
    const double s = best_seconds([&] { GdiColormain_kilda(&src, &settings, &dst); });
    report("kilda grey -> 2-bit mono", s, copy_seconds(grey));
}

void bench_jotta(uint8_t saturation, const char *what)
{
    std::vector<uint8_t> rgb((size_t)kWidth * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[((size_t)y * kWidth + x) * 3 + c] = shade(x, y, c);
    std::vector<uint8_t> out((size_t)kWidth * kHeight / 8 * 4);
    std::vector<uint8_t> curve(1024);
    for (int i = 0; i < 1024; ++i)
        curve[i] = (uint8_t)(i & 255);
    CMS_TRANSFER_SRC src{};
    src.ColorSrcData = rgb.data();
    src.cbSize = (int32_t)rgb.size();
    src.InputColorSpaceMode = 0;
    src.InputDataWidth = kWidth;
    src.InputDataHeight = kHeight;
    src.InputDataLineByte = kWidth * 3;
    src.Cformat = 1;
    src.CMSType = 0;
    CMS_SETTINGS settings{};
    settings.ColorBalanceCyanLevel = settings.ColorBalanceMagentaLevel = 3;
    settings.ColorBalanceYellowLevel = settings.ColorBalanceBlackLevel = 3;
    settings.ContrastLevel = settings.BrightnessLevel = 3;
    settings.SaturationLevel = saturation;
    CMS_CALIBRATIONS calibrations{};
    calibrations.HalfToneCurve = curve.data();
    CMS_TRANSFER_DST dst{};
    dst.ColorDstData = out.data();
    dst.cbSize = (int32_t)out.size();
    const double s = best_seconds([&] { GdiColormain_jotta(&src, &settings, &calibrations, &dst); });
    report(what, s, copy_seconds(rgb));
}

} // namespace

int main()
{
    // The library logs each step on standard error; keep the table readable.
    const int saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0)
        dup2(null, STDERR_FILENO);
    printf("A4 page at 600 dpi, %d x %d pixels, best of %d runs (processor time)\n", kWidth, kHeight, kRuns);
    bench_kilda();
    bench_jotta(3, "jotta RGB -> 1-bit CMYK");
    bench_jotta(4, "jotta, saturation raised (HSV step)");
    if (saved >= 0)
        dup2(saved, STDERR_FILENO);
    return 0;
}
