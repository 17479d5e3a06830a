// Times our JBIG encoder and jbigkit's on the same bi-level pages with the
// same options (two-line template, typical prediction, 256-row stripes) and
// prints throughput, output size and the ratios.
#include "velorajbig.h"

#include "bench_table.h"
#include "bilevel_image.h"

extern "C" {
#include <jbig.h>
}

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Callback for both coders: adds each chunk's length to the size_t behind ctx and drops the bytes,
// so only the output size is kept.
void count(unsigned char *, size_t len, void *ctx) { *static_cast<size_t *>(ctx) += len; }

// Rows per stripe for both coders, the 256-row stripes both runs share.
const unsigned long kL0 = 256;

size_t encodeOurs(const gdi::BilevelImage &img)
{
    size_t n = 0;
    velora_compress(img.width, img.height, kL0, img.bits.data(), &n, count);
    return n;
}

size_t encodeJbigkit(const gdi::BilevelImage &img)
{
    size_t n = 0;
    unsigned char *planes[1] = {const_cast<unsigned char *>(img.bits.data())};
    jbg_enc_state s;
    jbg_enc_init(&s, img.width, img.height, 1, planes, count, &n);
    // Zero extra layers: a single full-resolution layer with no resolution reduction.
    jbg_enc_layers(&s, 0);
    // Two-line template and typical prediction, 256-row stripes, and no adaptive-template shift
    // (mx 0, my 0), so jbigkit codes with the same options as velora_compress.
    jbg_enc_options(&s, JBG_ILEAVE | JBG_SMID, JBG_LRLTWO | JBG_TPBON, kL0, 0, 0);
    jbg_enc_out(&s);
    jbg_enc_free(&s);
    return n - 20; // without the image header, which our stream carries elsewhere
}

// Runs `f` until at least half a second has passed; returns seconds per run.
template <class F> double timeIt(F f, size_t &bytes)
{
    using clock = std::chrono::steady_clock;
    int runs = 0;
    auto start = clock::now();
    double elapsed = 0;
    // Every run rewrites bytes; the coders are deterministic, so the last run's size stands for
    // all runs.
    do {
        bytes = f();
        runs++;
        elapsed = std::chrono::duration<double>(clock::now() - start).count();
    } while (elapsed < 0.5);
    // Example: runs of 0.12 s stop after 5 runs at about 0.6 s elapsed, giving 0.12 s.
    return elapsed / runs;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s page.pbm...\n", argv[0]);
        return 2;
    }
    std::printf("%-28s %10s %10s %10s %10s %8s %8s\n", "page", "ours MB/s", "jbk MB/s", "ours B",
                "jbk B", "speed x", "size x");
    double sumOurs = 0, sumJbk = 0, totalMb = 0;
    size_t allOurs = 0, allJbk = 0;
    for (int i = 1; i < argc; i++) {
        gdi::BilevelImage img;
        if (!gdi::readPbm(argv[i], img)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        // The loop condition skips the whole loop when the width is a multiple of 8. Otherwise it
        // clears the padding bits past the last pixel in each row's final byte. Example: width
        // 1001 leaves 1 pixel in that byte, and the mask 0xFF << 7 keeps only 0x80. Both coders
        // then get identical input.
        for (unsigned long y = 0, rb = img.rowBytes(); y < img.height && img.width % 8; y++)
            img.bits[y * rb + rb - 1] &= static_cast<uint8_t>(0xFF << (8 - img.width % 8));
        // Megabytes of packed rows, padding included, used for both coders' throughput.
        double mb = static_cast<double>(img.bits.size()) / 1e6;
        size_t ours = 0, jbk = 0;
        double tOurs = timeIt([&] { return encodeOurs(img); }, ours);
        double tJbk = timeIt([&] { return encodeJbigkit(img); }, jbk);
        // Prints only the part after the last '/'.
        const char *name = std::strrchr(argv[i], '/') ? std::strrchr(argv[i], '/') + 1 : argv[i];
        std::printf("%-28s %10.1f %10.1f %10zu %10zu %8.2f %8.3f\n", name, mb / tOurs, mb / tJbk, ours,
                    jbk, tJbk / tOurs, static_cast<double>(ours) / static_cast<double>(jbk));
        sumOurs += tOurs;
        sumJbk += tJbk;
        totalMb += mb;
        allOurs += ours;
        allJbk += jbk;
    }
    // Uses summed times and sizes, so the totals weight each page by its size rather than
    // averaging the per-page ratios.
    std::printf("%-28s %10.1f %10.1f %10zu %10zu %8.2f %8.3f\n", "all pages", totalMb / sumOurs,
                totalMb / sumJbk, allOurs, allJbk, sumJbk / sumOurs,
                static_cast<double>(allOurs) / static_cast<double>(allJbk));
    char work[64];
    // snprintf cuts the label at 63 characters.
    std::snprintf(work, sizeof work, "JBIG coder, %d pages / jbigkit", argc - 1);
    bench_row(work, sumOurs, sumJbk);
    std::printf("speed x = jbigkit time / our time (above 1: ours is faster); "
                "size x = our bytes / jbigkit bytes\n");
    return 0;
}
