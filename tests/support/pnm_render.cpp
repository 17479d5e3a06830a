/*
 * Renders PDF pages to pixels by running Ghostscript or pdftoppm as a child process that writes a
 * PNM file into a TempDir, then reading that file with read_pnm. render forks and execs the
 * renderer, waits for it, and reads the file only after a zero exit status. Every failure returns
 * false with a reason through fail. The TempDir lives only for the call, so the file is removed
 * once the raster has been read.
 */
#include "pnm_render.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "kest_paths.h"
#include "temp_dir.h"

namespace {

bool fail(std::string *error, const std::string &what)
{
    // error may be null when the caller wants no reason.
    if (error)
        *error = what;
    return false;
}

// Next number of a PNM header, past blanks and "#" comment lines.
bool pnm_number(FILE *f, int &value)
{
    // Skips whitespace and whole "#" comment lines until a digit; any other character fails.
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
    // Digits stop once the value reaches a million, and the next character must be whitespace:
    // "1234567 " reads as 1234567, while "12345678" stops at the 8 and fails.
    for (; c >= '0' && c <= '9' && value < 1000000; c = std::fgetc(f))
        value = value * 10 + (c - '0');
    // The single whitespace byte after maxval is consumed here, so the samples start at the very
    // next byte.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n'; // the single blank after a number
}

// Runs a renderer (argument vector, no shell) and reads the PNM file it wrote.
bool render(const std::vector<std::string> &args, const std::string &file, const std::string &pdf,
            Raster &out, std::string *error)
{
    std::vector<char *> argv;
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    // execvp needs a null-terminated argument vector.
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // execvp searches PATH; when it fails, the child leaves with 127 through _exit, which
        // skips the parent's copied atexit handlers and stdio buffers, and the parent sees the
        // failure.
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = -1;
    const bool ran =
        pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return ran ? read_pnm(file, out, error) : fail(error, args[0] + " failed on " + pdf);
}

} // namespace

bool read_pnm(const std::string &path, Raster &out, std::string *error)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return fail(error, "no raster written");
    int maxval = 0;
    bool ok = std::fgetc(f) == 'P';
    const int kind = ok ? std::fgetc(f) : 0;
    // Only 8-bit samples (maxval 255) and a positive width and height are accepted.
    ok = ok && (kind == '5' || kind == '6') && pnm_number(f, out.width) && pnm_number(f, out.height) &&
         pnm_number(f, maxval) && maxval == 255 && out.width > 0 && out.height > 0;
    if (ok) {
        out.channels = kind == '5' ? 1 : 3;
        // The samples hold width x height x channels bytes with no padding: a 100 x 50 P6 is 15000
        // bytes, and a shorter file fails.
        out.pixels.resize(static_cast<size_t>(out.width) * out.height * out.channels);
        ok = std::fread(out.pixels.data(), 1, out.pixels.size(), f) == out.pixels.size();
    }
    std::fclose(f);
    // When ok is true this returns true without touching error.
    return ok || fail(error, "unreadable raster " + path);
}

bool render_with_ghostscript(const std::string &pdf, int page, bool rgb, int dpi, Raster &out,
                             std::string *error)
{
    char gs[512];
    if (!kest_path(KEST_GS, gs, sizeof gs))
        return fail(error, "no Ghostscript path");
    TempDir dir;
    const std::string file = dir.file("page.pnm");
    // FirstPage and LastPage limit the render to the one page; pgmraw and ppmraw write P5 and P6,
    // the two kinds read_pnm accepts.
    return render({gs, "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                   std::string("-sDEVICE=") + (rgb ? "ppmraw" : "pgmraw"), "-r" + std::to_string(dpi),
                   "-dFirstPage=" + std::to_string(page), "-dLastPage=" + std::to_string(page),
                   "-sOutputFile=" + file, pdf},
                  file, pdf, out, error);
}

bool render_with_pdftoppm(const std::string &pdf, int page, int dpi, Raster &out, std::string *error)
{
    TempDir dir;
    const std::string prefix = dir.file("page");
    const std::string p = std::to_string(page);
    // -singlefile makes pdftoppm write prefix plus ".pgm" with no page-number suffix, and -gray
    // makes it a PGM.
    return render(
        {"pdftoppm", "-gray", "-r", std::to_string(dpi), "-f", p, "-l", p, "-singlefile", pdf, prefix},
        prefix + ".pgm", pdf, out, error);
}
