#include "raster_files.h"

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include "kest_paths.h"

namespace {

bool fail(std::string *error, const std::string &what)
{
    if (error)
        *error = what;
    return false;
}

// Next number of a PNM header, past blanks and "#" comment lines.
bool pnm_number(FILE *f, int &value)
{
    int c = std::fgetc(f);
    for (;;) {
        while (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            c = std::fgetc(f);
        if (c != '#')
            break;
        while (c != '\n' && c != EOF)
            c = std::fgetc(f);
    }
    if (c < '0' || c > '9')
        return false;
    value = 0;
    for (; c >= '0' && c <= '9'; c = std::fgetc(f))
        value = value * 10 + (c - '0');
    return true;   // the single blank after the last number is consumed here
}

// Reads a binary PGM (P5) or PPM (P6) file with 8-bit samples.
bool read_pnm(const std::string &path, Raster &out, std::string *error)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return fail(error, "no raster written");
    int maxval = 0;
    bool ok = std::fgetc(f) == 'P';
    int kind = ok ? std::fgetc(f) : 0;
    ok = ok && (kind == '5' || kind == '6') && pnm_number(f, out.width) && pnm_number(f, out.height) &&
         pnm_number(f, maxval) && maxval == 255;
    if (ok) {
        out.channels = kind == '5' ? 1 : 3;
        out.pixels.resize((size_t)out.width * out.height * out.channels);
        ok = std::fread(out.pixels.data(), 1, out.pixels.size(), f) == out.pixels.size();
    }
    std::fclose(f);
    return ok || fail(error, "unreadable raster " + path);
}

}  // namespace

bool render_pdf_page(const std::string &pdf, int page, bool rgb, int dpi, Raster &out, std::string *error)
{
    char gs[512];
    if (!kest_path(KEST_GS, gs, sizeof gs))
        return fail(error, "no Ghostscript path");
    char dir[] = "/tmp/kest-raster-XXXXXX";
    if (!mkdtemp(dir))
        return fail(error, "no temporary folder");
    std::string file = std::string(dir) + "/page.pnm";
    std::string device = std::string("-sDEVICE=") + (rgb ? "ppmraw" : "pgmraw");
    std::string res = "-r" + std::to_string(dpi);
    std::string first = "-dFirstPage=" + std::to_string(page), last = "-dLastPage=" + std::to_string(page);
    std::string output = "-sOutputFile=" + file;
    pid_t pid = fork();
    if (pid == 0) {
        execl(gs, gs, "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", device.c_str(), res.c_str(), first.c_str(),
              last.c_str(), output.c_str(), pdf.c_str(), (char *)nullptr);
        _exit(127);
    }
    int status = -1;
    bool ran = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    bool ok = ran ? read_pnm(file, out, error) : fail(error, "Ghostscript failed on " + pdf);
    unlink(file.c_str());
    rmdir(dir);
    return ok;
}

std::vector<uint8_t> bmp_bytes(const Raster &r)
{
    const size_t line = ((size_t)r.width * r.channels + 3) / 4 * 4;
    const size_t palette = r.channels == 1 ? 1024 : 0;
    const size_t image = line * r.height;
    const size_t offset = 14 + 40 + palette;
    std::vector<uint8_t> b(offset + image, 0);
    auto put32 = [&b](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            b[at + i] = (uint8_t)(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, (uint32_t)b.size());
    put32(10, (uint32_t)offset);
    put32(14, 40);
    put32(18, (uint32_t)r.width);
    put32(22, (uint32_t)r.height);
    b[26] = 1;
    b[28] = (uint8_t)(8 * r.channels);
    put32(34, (uint32_t)image);
    put32(38, 11811);   // 300 dpi
    put32(42, 11811);
    for (size_t i = 0; i < palette / 4; i++)
        b[54 + 4 * i] = b[55 + 4 * i] = b[56 + 4 * i] = (uint8_t)i;
    for (int y = 0; y < r.height; y++) {
        const uint8_t *src = &r.pixels[(size_t)y * r.width * r.channels];
        uint8_t *dst = &b[offset + (size_t)(r.height - 1 - y) * line];
        for (int x = 0; x < r.width; x++) {
            if (r.channels == 1) {
                dst[x] = src[x];
            } else {
                dst[3 * x] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x];
            }
        }
    }
    return b;
}

bool write_file(const std::string &path, const std::vector<uint8_t> &bytes)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> image_mode_print_area(const Raster &r, int xm, int ym)
{
    const int w = r.width - 2 * xm, rows = r.height - 2 * ym;
    std::vector<uint8_t> out;
    out.reserve((size_t)w * rows * r.channels);
    for (int i = 0; i < rows; i++) {
        const uint8_t *src = &r.pixels[((size_t)(ym - 1 + i) * r.width + xm) * r.channels];
        out.insert(out.end(), src, src + (size_t)w * r.channels);
    }
    return out;
}
