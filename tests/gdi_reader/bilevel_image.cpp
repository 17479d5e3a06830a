/*
 * Compares 1-bit page images, reads binary PBM files, and renders single PDF pages through
 * Ghostscript into a BilevelImage. renderPdfPage forks Ghostscript with the pbmraw device into a
 * fresh temporary folder, then hands the written file to readPbm. It removes the file and the
 * folder whether or not reading succeeded.
 */
#include "bilevel_image.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace gdi {

bool BilevelImage::samePixels(const BilevelImage &other) const
{
    if (width != other.width || height != other.height)
        return false;
    size_t rb = rowBytes();
    // Both buffers must hold full rows before any row is indexed.
    if (bits.size() < rb * height || other.bits.size() < rb * height)
        return false;
    // These are the bits used in each row's last byte. For width 10, rb is 2 and lastBits is 2, so
    // the mask is 0xC0: only those two pixels count and the padding is ignored.
    unsigned lastBits = static_cast<unsigned>(width - (rb - 1) * 8);
    uint8_t mask = static_cast<uint8_t>(0xFF << (8 - lastBits));
    for (unsigned long y = 0; y < height; y++) {
        const uint8_t *a = &bits[y * rb];
        const uint8_t *b = &other.bits[y * rb];
        for (size_t j = 0; j + 1 < rb; j++)
            if (a[j] != b[j])
                return false;
        if ((a[rb - 1] ^ b[rb - 1]) & mask)
            return false;
    }
    return true;
}

static bool readToken(std::istream &in, unsigned long &value)
{
    int c = in.get();
    // Skips whitespace and '#' comments, which PBM allows between header numbers; a comment runs
    // to the end of its line.
    while (c == '#' || std::isspace(c)) {
        if (c == '#')
            while (c != '\n' && c != EOF)
                c = in.get();
        c = in.get();
    }
    if (!std::isdigit(c))
        return false;
    value = 0;
    while (std::isdigit(c)) {
        value = value * 10 + static_cast<unsigned long>(c - '0');
        c = in.get();
    }
    return true; // the single whitespace after the last number is consumed
}

bool readPbm(const std::string &path, BilevelImage &out)
{
    std::ifstream in(path, std::ios::binary);
    char magic[2];
    if (!in.read(magic, 2) || magic[0] != 'P' || magic[1] != '4')
        return false;
    if (!readToken(in, out.width) || !readToken(in, out.height) || out.width == 0)
        return false;
    // Pixel data starts right after the one whitespace readToken consumed. A file shorter than
    // rowBytes times height makes the read fail.
    out.bits.assign(out.rowBytes() * out.height, 0);
    return static_cast<bool>(in.read(reinterpret_cast<char *>(out.bits.data()),
                                     static_cast<std::streamsize>(out.bits.size())));
}

bool renderPdfPage(const std::string &gs, const std::string &pdf, int page, int dpi,
                   BilevelImage &out, std::string &error)
{
    char dir[] = "/tmp/gdi_pbm_XXXXXX";
    if (!mkdtemp(dir)) {
        error = "mkdtemp failed";
        return false;
    }
    std::string file = std::string(dir) + "/page.pbm";
    std::string outArg = "-sOutputFile=" + file;
    std::string res = "-r" + std::to_string(dpi);
    std::string first = "-dFirstPage=" + std::to_string(page);
    std::string last = "-dLastPage=" + std::to_string(page);
    pid_t pid = fork();
    if (pid == 0) {
        execl(gs.c_str(), gs.c_str(), "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pbmraw",
              res.c_str(), first.c_str(), last.c_str(), outArg.c_str(), pdf.c_str(),
              static_cast<char *>(nullptr));
        // Reached only if execl fails; 127 then shows as a nonzero exit status below.
        _exit(127);
    }
    int status = 0;
    bool ok = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
              WEXITSTATUS(status) == 0;
    if (!ok)
        error = "Ghostscript failed on " + pdf;
    else if (!readPbm(file, out)) {
        error = "unreadable PBM from " + pdf;
        ok = false;
    }
    // The page file and its folder are removed on every path after the fork, failures included.
    unlink(file.c_str());
    rmdir(dir);
    return ok;
}

} // namespace gdi
