// Conformance of the JBIG coder: every image decodes with jbigkit to the
// same pixels, and jbigkit's encoder with the same options gives the same bytes.
#include "velorajbig.h"

#include "bilevel_image.h"
#include "jbig_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include <unistd.h>

namespace {

using gdi::BilevelImage;

const uint8_t kOptions = gdi::kJbigLrlTwo | gdi::kJbigTpbOn;

struct Coded {
    std::vector<uint8_t> bytes;
    std::vector<size_t> blocks;
};

void collect(unsigned char *block, size_t len, void *ctx)
{
    auto *c = static_cast<Coded *>(ctx);
    c->bytes.insert(c->bytes.end(), block, block + len);
    c->blocks.push_back(len);
}

Coded encode(const BilevelImage &img, unsigned long l0)
{
    Coded c;
    EXPECT_EQ(1, velora_compress(img.width, img.height, l0, img.bits.data(), &c, collect));
    return c;
}

BilevelImage make(unsigned long w, unsigned long h, const std::function<bool(unsigned long, unsigned long)> &black)
{
    BilevelImage img;
    img.width = w;
    img.height = h;
    img.bits.assign(img.rowBytes() * h, 0);
    for (unsigned long y = 0; y < h; y++)
        for (unsigned long x = 0; x < w; x++)
            if (black(x, y))
                img.bits[y * img.rowBytes() + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    return img;
}

BilevelImage noise(unsigned long w, unsigned long h, unsigned seed, int percentBlack)
{
    std::mt19937 rng(seed);
    return make(w, h, [&](unsigned long, unsigned long) { return static_cast<int>(rng() % 100) < percentBlack; });
}

// Text-like content: short black runs on some rows, many repeated rows.
BilevelImage bands(unsigned long w, unsigned long h)
{
    return make(w, h, [](unsigned long x, unsigned long y) {
        return (y / 7) % 3 == 1 && (x * 13 + (y / 21) * 7) % 29 < 9;
    });
}

void expectConforms(const BilevelImage &img, unsigned long l0)
{
    Coded ours = encode(img, l0);
    BilevelImage decoded;
    std::string error;
    ASSERT_TRUE(gdi::jbigkitDecode(gdi::makeBih(img.width, img.height, l0, 3, kOptions),
                                   ours.bytes.data(), ours.bytes.size(), decoded, error))
        << error;
    EXPECT_TRUE(img.samePixels(decoded));
    EXPECT_EQ(gdi::jbigkitEncode(img, l0, kOptions), ours.bytes);
}

struct Case {
    const char *name;
    std::function<BilevelImage()> image;
    unsigned long l0;
};

TEST(VeloraJbig, DecodesWithJbigkitAndMatchesItsEncoder)
{
    const Case cases[] = {
        {"all white", [] { return make(640, 600, [](unsigned long, unsigned long) { return false; }); }, 256},
        {"all black", [] { return make(640, 300, [](unsigned long, unsigned long) { return true; }); }, 128},
        {"checkerboard", [] { return make(512, 200, [](unsigned long x, unsigned long y) { return (x + y) % 2 == 1; }); }, 64},
        {"8x8 checks", [] { return make(800, 160, [](unsigned long x, unsigned long y) { return (x / 8 + y / 8) % 2 == 1; }); }, 384},
        {"noise 50%", [] { return noise(1024, 300, 1, 50); }, 256},
        {"noise 3%", [] { return noise(2000, 400, 2, 3); }, 256},
        {"text-like bands", [] { return bands(4736, 700); }, 256},
        {"width 1", [] { return noise(1, 50, 3, 50); }, 16},
        {"width 7", [] { return noise(7, 40, 4, 40); }, 256},
        {"width 13", [] { return noise(13, 33, 5, 50); }, 10},
        {"width 4961", [] { return bands(4961, 300); }, 256},
        {"height not a multiple of l0", [] { return noise(96, 1000, 6, 20); }, 256},
        {"one row per stripe", [] { return noise(64, 9, 7, 30); }, 1},
        {"single stripe", [] { return bands(333, 257); }, 257},
        {"l0 beyond height", [] { return bands(128, 90); }, 384},
        // Long white runs under white rows, coded in one step per run: one
        // mark a row keeps the rows from being typical.
        {"one mark a row",
         [] { return make(4000, 300, [](unsigned long x, unsigned long y) { return x == (y * 37) % 4000; }); },
         256},
        // Isolated marks turn context 0's more probable symbol black; the
        // white runs below must then be coded pixel by pixel until it turns back.
        {"context 0 black, then white runs", [] {
             return make(2048, 400, [](unsigned long x, unsigned long y) {
                 return (y < 120 && y % 2 == 0 && x % 5 == 0) || (y >= 120 && x == (y * 53) % 2048);
             });
         }, 256},
        {"typical rows across stripes", [] {
             return make(256, 600, [](unsigned long x, unsigned long y) { return y >= 250 && y < 270 && x % 5 == 0; });
         }, 256},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectConforms(c.image(), c.l0);
    }
}

TEST(VeloraJbig, RealPdfPagesAt600Dpi)
{
    const std::string dir = KEST_FIXTURE_DIR;
    struct Page { const char *file; int page; } pages[] = {{"text.pdf", 1}, {"vector.pdf", 1}, {"photo.pdf", 1}};
    int done = 0;
    for (const Page &p : pages) {
        SCOPED_TRACE(p.file);
        if (access((dir + "/" + p.file).c_str(), R_OK) != 0)
            continue;
        BilevelImage img;
        std::string error;
        ASSERT_TRUE(gdi::renderPdfPage(KEST_GS, dir + "/" + p.file, p.page, 600, img, error)) << error;
        ASSERT_GE(img.width, 4900u);
        expectConforms(img, 256);
        done++;
    }
    if (done == 0)
        GTEST_SKIP() << "shared PDF fixtures not built in " << dir;
}

TEST(VeloraJbig, StripeFraming)
{
    // 600 rows in stripes of 256: three stripes, each closed by FF 02, and a
    // 0xFF inside the data is always followed by 0x00.
    BilevelImage img = noise(512, 600, 9, 50);
    Coded c = encode(img, 256);
    int markers = 0;
    for (size_t i = 0; i + 1 < c.bytes.size(); i++) {
        if (c.bytes[i] != 0xFF)
            continue;
        if (c.bytes[i + 1] == 0x02) {
            markers++;
            // no zero byte is left in front of the marker unless it follows a 0xFF
            if (i >= 1 && c.bytes[i - 1] == 0x00) {
                EXPECT_TRUE(i >= 2 && c.bytes[i - 2] == 0xFF);
            }
            i++;
        } else {
            EXPECT_EQ(0x00, c.bytes[i + 1]) << "at " << i;
        }
    }
    EXPECT_EQ(3, markers);
    // Output comes in blocks of at most 4096 bytes.
    for (size_t len : c.blocks)
        EXPECT_LE(len, static_cast<size_t>(VELORA_JBIG_BLOCK_SIZE));
    EXPECT_GT(c.blocks.size(), 3u);

    // A white page: every stripe is a handful of bytes and its marker.
    Coded white = encode(make(4736, 6784, [](unsigned long, unsigned long) { return false; }), 256);
    EXPECT_LT(white.bytes.size(), 27u * 8);
    ASSERT_GE(white.bytes.size(), 2u);
    EXPECT_EQ(0xFF, white.bytes[white.bytes.size() - 2]);
    EXPECT_EQ(0x02, white.bytes.back());
}

// The one-stripe entry point: the whole image in one stripe that jbigkit
// decodes, including long white runs that hold contexts in the last
// fast-attack state (13) through renormalising MPS steps.
TEST(VeloraJbig, QuadoCodesOneStripeThatJbigkitDecodes)
{
    const Case cases[] = {
        {"all white", [] { return make(640, 600, [](unsigned long, unsigned long) { return false; }); }, 0},
        {"noise 3%", [] { return noise(2000, 400, 2, 3); }, 0},
        {"text-like bands", [] { return bands(4736, 700); }, 0},
        {"width 13", [] { return noise(13, 33, 5, 50); }, 0},
        // white runs longer than 32768 pixels: the interval shrinks by 1 per
        // pixel in state 13 until it renormalises there
        {"a dot per row in long white runs", [] {
             return make(40000, 64, [](unsigned long x, unsigned long y) { return x == (y * 997) % 40000; });
         }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BilevelImage img = c.image();
        Coded quado;
        ASSERT_EQ(1, velora_compress_quado(img.width, img.height, img.bits.data(), &quado, collect));
        BilevelImage decoded;
        std::string error;
        ASSERT_TRUE(gdi::jbigkitDecode(gdi::makeBih(img.width, img.height, img.height, 3, kOptions),
                                       quado.bytes.data(), quado.bytes.size(), decoded, error))
            << error;
        EXPECT_TRUE(img.samePixels(decoded));
        EXPECT_EQ(gdi::jbigkitEncode(img, img.height, kOptions), quado.bytes);
        // one stripe: the only marker ends the data
        ASSERT_GE(quado.bytes.size(), 2u);
        size_t markers = 0;
        for (size_t i = 0; i + 1 < quado.bytes.size(); i++)
            markers += quado.bytes[i] == 0xFF && quado.bytes[i + 1] == 0x02;
        EXPECT_EQ(1u, markers);
        EXPECT_EQ(0x02, quado.bytes.back());
    }

    unsigned char row[1] = {0};
    Coded none;
    EXPECT_EQ(1, velora_compress_quado(8, 0, row, &none, collect)); // nothing to code
    EXPECT_EQ(0, velora_compress_quado(0, 1, row, &none, collect));
    EXPECT_EQ(0, velora_compress_quado(8, 1, nullptr, &none, collect));
    EXPECT_TRUE(none.bytes.empty());
}

// Rows handed over a few at a time, in uneven runs that start and end inside
// stripes, give the bytes of the one-call coder; each stripe comes out as
// soon as its last row is in.
TEST(VeloraJbig, RowsInRunsCodeAsTheWholeImage)
{
    const Case cases[] = {
        {"noise 3%", [] { return noise(2000, 700, 4, 3); }, 0},
        {"text-like bands", [] { return bands(4736, 900); }, 0},
        {"repeated rows across runs", [] { return make(64, 600, [](unsigned long x, unsigned long) { return x % 9 == 0; }); }, 0},
    };
    const unsigned long runs[] = {1, 7, 255, 2, 300, 256, 64};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const BilevelImage img = c.image();
        for (unsigned long l0 : {256ul, 384ul, img.height}) {
            const Coded whole = encode(img, l0);
            Coded parts;
            VELORA_JBIG_STRIPES *s = velora_stripes_open(img.width, img.height, l0, &parts, collect);
            ASSERT_NE(s, nullptr);
            unsigned long y = 0;
            for (size_t k = 0; y < img.height; k++) {
                const unsigned long n = std::min(runs[k % 7], img.height - y);
                ASSERT_EQ(1, velora_stripes_rows(s, img.bits.data() + y * img.rowBytes(), n));
                y += n;
                if (l0 < img.height && y >= l0) {
                    EXPECT_FALSE(parts.bytes.empty()) << "the first stripe waits after row " << y;
                }
            }
            EXPECT_EQ(1, velora_stripes_close(s));
            EXPECT_EQ(whole.bytes, parts.bytes) << "l0 " << l0;
        }
    }
}

TEST(VeloraJbig, RowsBeyondTheImageOrMissingFailIt)
{
    const BilevelImage img = noise(64, 20, 1, 30);
    Coded c;
    VELORA_JBIG_STRIPES *s = velora_stripes_open(img.width, img.height, 8, &c, collect);
    EXPECT_EQ(1, velora_stripes_rows(s, img.bits.data(), 15));
    EXPECT_EQ(0, velora_stripes_rows(s, img.bits.data(), 6)); // one row too many
    EXPECT_EQ(0, velora_stripes_rows(s, img.bits.data(), 1)); // the image is lost
    EXPECT_EQ(0, velora_stripes_close(s));
    s = velora_stripes_open(img.width, img.height, 8, &c, collect);
    EXPECT_EQ(1, velora_stripes_rows(s, img.bits.data(), 19));
    EXPECT_EQ(0, velora_stripes_close(s)); // a row short
    EXPECT_EQ(nullptr, velora_stripes_open(0, 10, 4, &c, collect));
    EXPECT_EQ(nullptr, velora_stripes_open(8, 10, 0, &c, collect));
    EXPECT_EQ(nullptr, velora_stripes_open(8, 10, 4, &c, nullptr));
    EXPECT_EQ(0, velora_stripes_close(nullptr));
}

TEST(VeloraJbig, RefusesBadInput)
{
    unsigned char row[16] = {0};
    Coded c;
    EXPECT_EQ(0, velora_compress(0, 10, 4, row, &c, collect));          // zero width
    EXPECT_EQ(0, velora_compress(8, 1, 0, row, &c, collect));           // no rows per stripe
    EXPECT_EQ(0, velora_compress(8, 1, 1, nullptr, &c, collect));       // no image
    EXPECT_EQ(0, velora_compress(8, 1, 1, row, &c, nullptr));           // no output
    EXPECT_EQ(0, velora_compress(0x100000000ul, 1, 1, row, &c, collect)); // beyond the header fields
    EXPECT_EQ(0, velora_compress(~0ul, ~0ul, 1, row, &c, collect));
    EXPECT_TRUE(c.bytes.empty());
    EXPECT_EQ(1, velora_compress(8, 0, 1, row, &c, collect)); // nothing to code
    EXPECT_TRUE(c.bytes.empty());
}

} // namespace
