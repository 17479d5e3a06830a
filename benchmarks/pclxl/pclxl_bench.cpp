// pclxl_bench PDF PAGE grey|rgb [REPEAT]: renders one page at 600 dpi with
// Ghostscript (not timed), encodes it as a band-mode job REPEAT times with the
// stream going to /dev/null, and prints one line:
//   <raster bytes> <stream bytes> <best seconds> <raster MB/s>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "band_job.h"
#include "raster_files.h"

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s PDF PAGE grey|rgb [REPEAT]\n", argv[0]);
        return 2;
    }
    const bool rgb = std::string(argv[3]) == "rgb";
    const int repeat = argc > 4 ? std::atoi(argv[4]) : 3;
    Raster r;
    std::string err;
    if (!render_with_ghostscript(argv[1], std::atoi(argv[2]), rgb, 600, r, &err)) {
        std::fprintf(stderr, "%s\n", err.c_str());
        return 1;
    }
    BandPage page;
    page.width = r.width;
    page.height = r.height;
    page.channels = r.channels;
    page.pixels = std::move(r.pixels);
    const std::vector<BandPage> pages = {page};

    // The encoder writes its stream to stdout and its log to stderr.
    std::fflush(stdout);
    int saved = dup(1), quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 2);
    size_t streamBytes = 0;
    double best = 1e9;
    for (int i = 0; i < repeat; i++) {
        LPDEVDATA dev = new_band_record(rgb ? 1 : 2);
        if (i == 0) {
            streamBytes = run_band_job(dev, pages).size();
        } else {
            dup2(quiet, 1);
            auto start = std::chrono::steady_clock::now();
            drive_band_job(dev, pages);
            std::fflush(stdout);
            double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            best = s < best ? s : best;
            dup2(saved, 1);
        }
        delete_band_record(dev);
    }
    double rasterBytes = (double)page.pixels.size();
    std::printf("%.0f %zu %.4f %.1f\n", rasterBytes, streamBytes, best, rasterBytes / best / 1e6);
    return 0;
}
