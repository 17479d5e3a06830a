// Whole band-mode jobs read back with the reader: collated copies, blank
// padding of odd duplex jobs, white-band skipping, DeltaRow blocks, two-colour
// conversion and masking.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <sys/stat.h>

#include "band_job.h"
#include "fd_capture.h"
#include "pclxl_reader.h"

namespace {

using Bytes = std::vector<uint8_t>;

// In every 35 bytes, the first 7 come from a generator seeded with seed and the rest are white.
// The same seed therefore always gives the same page.
BandPage pattern_page(int width, int height, int channels, int seed)
{
    BandPage p;
    p.width = width;
    p.height = height;
    p.channels = channels;
    p.pixels.resize((size_t)width * height * channels);
    std::mt19937 rng((unsigned)seed);
    for (size_t i = 0; i < p.pixels.size(); i++)
        p.pixels[i] = (i / 7) % 5 == 0 ? (uint8_t)rng() : 0xFF;
    return p;
}

// Draws the page at factor 1 onto a canvas the size of the source, then compares it byte for byte.
void expect_page(const pclxl::Page &page, const BandPage &source)
{
    Bytes canvas;
    std::string err;
    ASSERT_TRUE(pclxl::compose(page, source.width, source.height, source.channels, 1, canvas, &err)) << err;
    EXPECT_TRUE(canvas == source.pixels);
}

class PclxlWholeStream : public ::testing::Test {
protected:
    void SetUp() override
    {
        dev = new_band_record(2);
        // stderr is captured for the whole test. TearDown ends the capture before deleting the
        // record and clears job_canceled.
        log = std::make_unique<FdCapture>(2);
    }
    void TearDown() override
    {
        log.reset();
        delete_band_record(dev);
        job_canceled = 0;
    }
    // A collate file as the image-mode set-up makes it.
    void collate(int copies)
    {
        std::strcpy(dev->collateTempFile, "/tmp/kest-collate-XXXXXX");
        dev->collateFile = mkstemp(dev->collateTempFile);
        ASSERT_GT(dev->collateFile, 0);
        dev->jobinfo.collate = 1;
        dev->jobinfo.copies = (unsigned char)copies;
    }
    LPDEVDATA dev = nullptr;
    std::unique_ptr<FdCapture> log;
};

TEST_F(PclxlWholeStream, CollatedCopiesReplayTheFirstCopyInOneSession)
{
    collate(3);
    std::string path = dev->collateTempFile;
    std::vector<BandPage> pages = {pattern_page(64, 40, 1, 1), pattern_page(64, 40, 1, 2)};
    Bytes bytes = run_band_job(dev, pages);
    pclxl::Stream st = parse_ok(bytes);
    // Three collated copies of two pages give six pages. Each page's bytes must equal those of
    // page i % 2, which shows the first copy is replayed as recorded. Afterwards the file is gone
    // and collateFile is 0.
    ASSERT_EQ(st.pages.size(), 6u);
    for (size_t i = 0; i < 6; i++) {
        const pclxl::Page &p = st.pages[i];
        EXPECT_EQ(p.copies, 1);
        expect_page(p, pages[i % 2]);
        const pclxl::Page &first = st.pages[i % 2];
        EXPECT_TRUE(Bytes(bytes.begin() + p.begin_offset, bytes.begin() + p.end_offset) ==
                    Bytes(bytes.begin() + first.begin_offset, bytes.begin() + first.end_offset))
            << "page " << i << " repeats the recorded bytes";
    }
    struct stat sb;
    EXPECT_NE(stat(path.c_str(), &sb), 0) << "collate file removed";
    EXPECT_EQ(dev->collateFile, 0);
}

TEST_F(PclxlWholeStream, CancelledJobReplaysNothingButRemovesTheCollateFile)
{
    collate(3);
    std::string path = dev->collateTempFile;
    std::vector<BandPage> pages = {pattern_page(32, 8, 1, 1)};
    {
        FdCapture out(1);
        GetJobHeader(dev);
        dev->savetocollate = true;
        dev->page = 1;
        GetPageHeader(dev, 0, 0);
        GetPageTailer(dev);
        dev->savetocollate = false;
        job_canceled = 1;
        // Once cancelled, the replay adds no page and returns 1, yet it still removes the collate
        // file.
        EXPECT_EQ(ProcessCollateCopies(dev), 1);
        GetJobTailer(dev);
        flushData(dev);
        EXPECT_EQ(parse_ok(out.bytes()).pages.size(), 1u);
    }
    struct stat sb;
    EXPECT_NE(stat(path.c_str(), &sb), 0);
    EXPECT_EQ(dev->collateFile, 0);
}

TEST_F(PclxlWholeStream, OddDuplexJobsGetABlankBackPage)
{
    for (int pagesInJob : {3, 2}) {
        LPDEVDATA d = new_band_record(2);
        d->jobinfo.duplex = 2;
        std::vector<BandPage> pages;
        for (int i = 0; i < pagesInJob; i++)
            pages.push_back(pattern_page(16, 16, 1, i));
        pclxl::Stream st = parse_ok(run_band_job(d, pages));
        // An odd duplex job gets a fourth, blank back page with no images or graphics. An even one
        // gets no padding.
        ASSERT_EQ(st.pages.size(), pagesInJob == 3 ? 4u : 2u);
        if (pagesInJob == 3) {
            const pclxl::Page &pad = st.pages[3];
            EXPECT_TRUE(pad.images.empty());
            EXPECT_FALSE(pad.graphics);
            EXPECT_EQ(pad.attr(pclxl::kDuplexPageSide), 1);
        }
        delete_band_record(d);
    }
}

TEST_F(PclxlWholeStream, WhiteBandsAndLeadingWhiteLinesAreNotSent)
{
    BandPage p;
    p.width = 50;
    p.height = 300;
    p.pixels.assign(50 * 300, 0xFF);
    // With 128-row bands, rows 0 to 127 are all white and send nothing. Band 1 starts its image at
    // 138 and runs to 255, so its height is 256 - 138 = 118; its trailing white rows are still
    // sent. Band 2 sends only row 299, with height 1.
    for (int y = 138; y < 150; y++)      // band 1 (rows 128-255): first 10 lines white
        p.pixels[(size_t)y * 50 + 7] = 0;
    p.pixels[(size_t)299 * 50] = 3;      // band 2: only its last line
    pclxl::Stream st = parse_ok(run_band_job(dev, {p}));
    ASSERT_EQ(st.pages.size(), 1u);
    const auto &images = st.pages[0].images;
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].y, 138);
    EXPECT_EQ(images[0].src_height, 118);
    EXPECT_EQ(images[1].y, 299);
    EXPECT_EQ(images[1].src_height, 1);
    expect_page(st.pages[0], p);
}

TEST_F(PclxlWholeStream, IncompressibleBandsSplitIntoBlocks)
{
    BandPage p;
    p.width = 100;
    p.height = 128;
    p.channels = 3;
    p.pixels.resize(100 * 128 * 3);
    std::mt19937 rng(7);
    // The values run 0 to 254, so no byte is white and no line is skipped. The random data forces
    // the band into two or more compression blocks.
    for (uint8_t &b : p.pixels)
        b = (uint8_t)(rng() % 255);
    dev->jobinfo.color = 1;
    pclxl::Stream st = parse_ok(run_band_job(dev, {p}));
    ASSERT_EQ(st.pages.size(), 1u);
    ASSERT_EQ(st.pages[0].images.size(), 1u);
    EXPECT_GE(st.pages[0].images[0].compressions.size(), 2u);
    expect_page(st.pages[0], p);
}

TEST_F(PclxlWholeStream, TwoColourKindsConvertPixelsOnTheWay)
{
    struct Case {
        int color;
        Bytes expect;
    };
    // Each case feeds in the pixel 200, 30, 40. Colour 1 leaves it unchanged, 3 turns it into 255,
    // 30, 30, and 4 and 6 both turn it into 252, 0, 159.
    const Case cases[] = {{3, {255, 30, 30}}, {4, {252, 0, 159}}, {6, {252, 0, 159}}, {1, {200, 30, 40}}};
    for (const Case &c : cases) {
        LPDEVDATA d = new_band_record(c.color);
        BandPage p;
        p.width = 1;
        p.height = 1;
        p.channels = 3;
        p.pixels = {200, 30, 40};
        pclxl::Stream st = parse_ok(run_band_job(d, {p}));
        ASSERT_EQ(st.pages.size(), 1u);
        ASSERT_EQ(st.pages[0].images.size(), 1u);
        EXPECT_EQ(st.pages[0].images[0].pixels, c.expect) << "colour " << c.color;
        delete_band_record(d);
    }
}

TEST_F(PclxlWholeStream, MaskedStreamIsTheSameStreamMasked)
{
    std::vector<BandPage> pages = {pattern_page(600, 200, 1, 3), pattern_page(600, 200, 1, 4)};
    Bytes plain = run_band_job(dev, pages);
    LPDEVDATA masked = new_band_record(2);
    masked->isNeedXor = true;
    Bytes xored = run_band_job(masked, pages);
    delete_band_record(masked);
    // The stream spans more than three cache blocks, so masking is checked beyond the first block.
    ASSERT_GT(plain.size(), 3u * PCLXL_CACHE_SIZE);
    EXPECT_TRUE(pclxl::unmask(xored) == plain);
    EXPECT_EQ(parse_ok(pclxl::unmask(xored)).pages.size(), 2u);
}

TEST_F(PclxlWholeStream, BandEncoderRefusesBadParameters)
{
    unsigned char band[16] = {0};
    FdCapture out(1);
    FdCapture err(2);
    // A null band, a zero fifth argument, and a last argument of -1 each make the encoder return
    // 0. The TImg named empty makes BeginRasterData return -2. Even after a flush, nothing may
    // reach stdout.
    EXPECT_EQ(BandRawData2PCL(dev, nullptr, 4, 0, 4, 4), 0);
    EXPECT_EQ(BandRawData2PCL(dev, band, 4, 0, 0, 4), 0);
    EXPECT_EQ(BandRawData2PCL(dev, band, 4, 0, 4, -1), 0);
    TImg empty = {0, 4, 0, 4, 8, 0, 0};
    EXPECT_EQ(BeginRasterData(dev, &empty), -2);
    EXPECT_NE(err.text().find("DEBUG: input parameter is not right!\n"), std::string::npos);
    flushData(dev);
    EXPECT_TRUE(out.bytes().empty());
}

}  // namespace
