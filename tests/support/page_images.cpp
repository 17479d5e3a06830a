#include "page_images.h"

#include "temp_dir.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include <gtest/gtest.h>

double grey_image::ink() const
{
    if (pixels.empty())
        return 0;
    const auto dark = std::count_if(pixels.begin(), pixels.end(), [](uint8_t v) { return v < 128; });
    return static_cast<double>(dark) / static_cast<double>(pixels.size());
}

image_difference compare(const grey_image &a, const grey_image &b)
{
    const int w = std::min(a.width, b.width), h = std::min(a.height, b.height);
    double sum = 0;
    long long strong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int d = std::abs(a.at(x, y) - b.at(x, y));
            sum += d;
            strong += d > 96;
        }
    const double n = std::max(1.0, static_cast<double>(w) * h);
    return {sum / n, static_cast<double>(strong) / n};
}

image_difference compare_coarse(const grey_image &a, const grey_image &b)
{
    constexpr int block = 4;
    const int w = std::min(a.width, b.width), h = std::min(a.height, b.height);
    double sum = 0;
    long long strong = 0, blocks = 0;
    for (int by = 0; by + block <= h; by += block)
        for (int bx = 0; bx + block <= w; bx += block) {
            int sa = 0, sb = 0;
            for (int y = by; y < by + block; ++y)
                for (int x = bx; x < bx + block; ++x) {
                    sa += a.at(x, y);
                    sb += b.at(x, y);
                }
            const double d = std::abs(sa - sb) / double(block * block);
            sum += d;
            strong += d > 64;
            ++blocks;
        }
    const double n = std::max(1.0, static_cast<double>(blocks));
    return {sum / n, static_cast<double>(strong) / n};
}

namespace {

/* Reads a binary PGM (P5, maxval 255) as pdftoppm writes it. */
grey_image read_pgm(const std::string &path)
{
    grey_image image;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> image.width >> image.height >> maxval;
    in.get();
    if (magic != "P5" || maxval != 255 || image.width <= 0 || image.height <= 0)
        return {};
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    in.read(reinterpret_cast<char *>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
    return in ? image : grey_image{};
}

} // namespace

grey_image render_with_pdftoppm(const std::string &pdf, int page, int dpi)
{
    TempDir dir;
    const std::string prefix = dir.file("page");
    const std::string p = std::to_string(page), r = std::to_string(dpi);
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("pdftoppm", "pdftoppm", "-gray", "-r", r.c_str(), "-f", p.c_str(), "-l", p.c_str(), "-singlefile",
               pdf.c_str(), prefix.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "pdftoppm failed on " << pdf;
        return {};
    }
    return read_pgm(prefix + ".pgm");
}
