// The reader against hand-assembled streams: every data type, embedded data,
// image rebuilding and the faults it must report.
#include <gtest/gtest.h>

#include <initializer_list>

#include "pclxl_reader.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends raw stream bytes; every helper returns the builder so calls chain, and multi-byte
// numbers go low byte first.
struct Builder {
    Bytes v;
    Builder &b(std::initializer_list<int> bytes)
    {
        for (int x : bytes)
            v.push_back((uint8_t)x);
        return *this;
    }
    Builder &s(const std::string &text)
    {
        v.insert(v.end(), text.begin(), text.end());
        return *this;
    }
    Builder &u16(int x) { return b({x & 0xFF, (x >> 8) & 0xFF}); }
    Builder &u32(uint32_t x) { return u16(x & 0xFFFF).u16(x >> 16); }
    Builder &data(const Bytes &d)
    {
        b({0xFA}).u32((uint32_t)d.size());
        v.insert(v.end(), d.begin(), d.end());
        return *this;
    }

    // UEL, PJL, header, session and data source.
    static Builder job()
    {
        Builder j;
        j.s("\x1b%-12345X@PJL ENTER LANGUAGE=PCLXL\n) HP-PCL XL;2;1;\n");
        // By the numbers in pclxl_reader.h this is UnitsPerMeasure 600 x 600, Measure and
        // BeginSession, then SourceType, DataOrg and OpenDataSource; the tests read units_x back
        // as 600.
        j.b({0xD1}).u16(600).u16(600).b({0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0x41});
        j.b({0xC0, 0x00, 0xF8, 0x88, 0xC0, 0x01, 0xF8, 0x82, 0x48});
        return j;
    }
    Builder &page(int colorSpace)
    {
        // MediaSize 2, BeginPage and PushGS, then SetColorSpace with the given space (1 grey, 2
        // RGB as Page::color_space counts them).
        b({0xC0, 0x02, 0xF8, 0x25, 0x43, 0x61});
        return b({0xC0, colorSpace, 0xF8, 0x03, 0x6A});
    }
    Builder &image(int x, int y, int w, int h, int scale = 1)
    {
        // SetCursor at (x, y), ColorMapping 0, ColorDepth 2, SourceWidth and SourceHeight, then a
        // DestinationSize of scale times the source, closed by BeginImage; compose() demands
        // exactly that factor.
        b({0xD3}).u16(x).u16(y).b({0xF8, 0x4C, 0x6B});
        b({0xC0, 0x00, 0xF8, 0x64, 0xC0, 0x02, 0xF8, 0x62});
        b({0xC1}).u16(w).b({0xF8, 0x6C, 0xC1}).u16(h).b({0xF8, 0x6B});
        return b({0xD1}).u16(w * scale).u16(h * scale).b({0xF8, 0x67, 0xB0});
    }
    Builder &read(int start, int height, int mode, const Bytes &d)
    {
        // StartLine, BlockHeight and CompressMode (0 raw, 3 DeltaRow in these tests) come ahead of
        // ReadImage and its data block.
        b({0xC1}).u16(start).b({0xF8, 0x6D, 0xC1}).u16(height).b({0xF8, 0x63});
        return b({0xC0, mode, 0xF8, 0x65, 0xB1}).data(d);
    }
    // PageCopies 1, then EndPage; end_job closes the data source and session and appends the
    // closing UEL that parse() keeps as Stream::trailer.
    Builder &end_page() { return b({0xC1}).u16(1).b({0xF8, 0x31, 0x44}); }
    Builder &end_job() { return b({0x49, 0x42}).s("\x1b%-12345X"); }
};

TEST(PclxlReader, ReadsEveryDataTypeAndEmbeddedData)
{
    Builder j = Builder::job();
    j.page(1);
    // one operator (SetPageScale, unknown to the page logic) carrying every value kind
    j.b({0xC0, 0xFE, 0xF8, 0x01, 0xC1}).u16(0xBEEF).b({0xF8, 0x02, 0xC2}).u32(0xDEADBEEF).b({0xF8, 0x04});
    j.b({0xC3}).u16(0xFFFE).b({0xF8, 0x06, 0xC4}).u32(0xFFFFFFF0).b({0xF8, 0x07});
    j.b({0xC5, 0x00, 0x00, 0xC0, 0x3F, 0xF8, 0x08});                 // real32 1.5
    // A ubyte array whose element count is itself a ubyte value (3), read back through
    // Attribute::text().
    j.b({0xC8, 0xC0, 0x03}).s("Abc").b({0xF8, 0x09});
    // Here the count is a uint16 value (2), and 0xF9 takes a two-byte id, 0x0110, which find()
    // must match in full.
    j.b({0xC9, 0xC1}).u16(2).u16(7).u16(9).b({0xF9}).u16(0x0110);      // uint16 array, 2-byte id
    // Pairs: 0xD0 holds two bytes and 0xD3 two signed 16-bit numbers, so 0xFFFF comes back as -1;
    // 0xE3 on the next line is a box of four signed values.
    j.b({0xD0, 0x01, 0x02, 0xF8, 0x0A, 0xD3}).u16(0xFFFF).u16(5).b({0xF8, 0x0B});
    j.b({0xE3}).u16(1).u16(2).u16(0xFFFD).u16(4).b({0xF8, 0x0C});
    j.b({0x20, 0x0A, 0x77});                                           // whitespace, then the operator
    // 0x46 is not in the Op enum, so this also shows an unknown operator being kept; 0xFB gives a
    // one-byte length, 3, for the data that follows.
    j.b({0x46, 0xFB, 0x03, 0x01, 0x02, 0x03});                         // an operator with short data
    j.end_page().end_job();

    pclxl::Stream st;
    std::string err;
    ASSERT_TRUE(pclxl::parse(j.v, st, &err)) << err;
    EXPECT_EQ(st.header, ") HP-PCL XL;2;1;");
    EXPECT_EQ(st.prefix, "\x1b%-12345X@PJL ENTER LANGUAGE=PCLXL\n");
    EXPECT_EQ(st.trailer, "\x1b%-12345X");
    EXPECT_EQ(st.units_x, 600);
    ASSERT_EQ(st.pages.size(), 1u);
    EXPECT_EQ(st.pages[0].attr(pclxl::kMediaSize), 2);

    const pclxl::Operator *scale = nullptr, *withData = nullptr;
    // Operators are looked up by code alone; if a code appeared twice, the later one would win.
    for (const auto &op : st.ops) {
        if (op.code == 0x77)
            scale = &op;
        if (op.code == 0x46)
            withData = &op;
    }
    ASSERT_TRUE(scale && withData);
    EXPECT_EQ(scale->find(0x01)->integer(), 0xFE);
    EXPECT_EQ(scale->find(0x02)->integer(), 0xBEEF);
    EXPECT_EQ((uint32_t)scale->find(0x04)->values[0], 0xDEADBEEFu);
    EXPECT_EQ(scale->find(0x06)->integer(), -2);
    EXPECT_EQ(scale->find(0x07)->integer(), -16);
    EXPECT_DOUBLE_EQ(scale->find(0x08)->values[0], 1.5);
    EXPECT_EQ(scale->find(0x09)->text(), "Abc");
    EXPECT_EQ(scale->find(0x0110)->values, (std::vector<double>{7, 9}));
    EXPECT_EQ(scale->find(0x0A)->values, (std::vector<double>{1, 2}));
    EXPECT_EQ(scale->find(0x0B)->values, (std::vector<double>{-1, 5}));
    EXPECT_EQ(scale->find(0x0C)->values, (std::vector<double>{1, 2, -3, 4}));
    EXPECT_EQ(withData->data, (Bytes{1, 2, 3}));
}

TEST(PclxlReader, RebuildsImagesFromRawAndDeltaRowBlocks)
{
    Builder j = Builder::job();
    j.page(1);
    // A 5 x 3 grey image at (4, 2), drawn at its own size.
    j.image(4, 2, 5, 3);
    // row 0 raw, padded to 8 bytes
    j.read(0, 1, 0, {10, 20, 30, 40, 50, 0, 0, 0});
    // rows 1-2 DeltaRow against row 0: replace byte 1; then bytes 3-4
    j.read(1, 2, 3, {0x02, 0x00, 0x01, 99, 0x03, 0x00, 0x23, 7, 8});
    j.b({0xB2}).end_page().end_job();

    pclxl::Stream st;
    std::string err;
    ASSERT_TRUE(pclxl::parse(j.v, st, &err)) << err;
    ASSERT_EQ(st.pages.size(), 1u);
    ASSERT_EQ(st.pages[0].images.size(), 1u);
    const pclxl::Image &im = st.pages[0].images[0];
    // Each DeltaRow row starts with a two-byte length (2, then 3). In a command byte the top three
    // bits are the count minus one and the low five the offset: 0x01 puts 99 at byte 1, giving 10
    // 99 30 40 50, and 0x23 puts 7 8 at bytes 3 and 4, giving 10 99 30 7 8.
    EXPECT_EQ(im.compressions, (std::vector<int>{0, 3}));
    // the seed carries over from the raw row into the DeltaRow block
    EXPECT_EQ(im.pixels, (Bytes{10, 20, 30, 40, 50, 10, 99, 30, 40, 50, 10, 99, 30, 7, 8}));

    std::vector<uint8_t> canvas;
    // A 10 x 6 canvas at scale 1: image pixel (0, 0) lands at row 2, column 4, image pixel (4, 2)
    // at row 4, column 8, and uncovered canvas stays white 0xFF.
    ASSERT_TRUE(pclxl::compose(st.pages[0], 10, 6, 1, 1, canvas, &err)) << err;
    EXPECT_EQ(canvas[2 * 10 + 4], 10);
    EXPECT_EQ(canvas[4 * 10 + 8], 8);
    EXPECT_EQ(canvas[0], 0xFF);
}

TEST(PclxlReader, DecodesDeltaRowCommands)
{
    struct Case {
        const char *name;
        Bytes data;
        size_t width;
        Bytes expect;
    };
    Bytes wide(300, 0);
    wide[295] = 0xAB;
    Bytes at31(33, 0);
    at31[31] = 5;
    // 0xE0 has top bits 7 (eight bytes) and offset 0. An offset field of 31 pulls in extra offset
    // bytes that are added on, and 0xFF asks for one more: 31 + 0 = 31 and 31 + 255 + 9 = 295.
    const Case cases[] = {
        {"unchanged row", {0x00, 0x00}, 4, {0, 0, 0, 0}},
        {"run of eight", {0x09, 0x00, 0xE0, 1, 2, 3, 4, 5, 6, 7, 8}, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"offset 31 plus 0", {0x03, 0x00, 0x1F, 0x00, 0x05}, 33, at31},
        {"offset 31 + 255 + 9", {0x04, 0x00, 0x1F, 0xFF, 0x09, 0xAB}, 300, wide},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> row(c.width, 0);
        std::string err;
        // The two length bytes count as consumed, so a whole case must be reported used, prefix
        // included.
        EXPECT_EQ(pclxl::decode_delta_row(c.data.data(), c.data.size(), row, &err), c.data.size())
            << c.name << ": " << err;
        EXPECT_EQ(row, c.expect) << c.name;
    }
}

TEST(PclxlReader, ReportsBrokenStreams)
{
    auto page_with = [](const Bytes &tail) {
        Builder j = Builder::job();
        j.page(1);
        j.v.insert(j.v.end(), tail.begin(), tail.end());
        return j;
    };
    struct Case {
        const char *name;
        Bytes stream;
        const char *message;
    };
    Builder truncated = Builder::job();
    // 0xC1 wants two value bytes, but the stream stops after one.
    truncated.b({0xC1, 0x01});
    // No end_job follows, so the session is never closed.
    Builder noEnd = Builder::job();
    Builder pastRow = page_with({});  // two bytes at offset 2 of a 2-byte row
    pastRow.image(0, 0, 2, 1).read(0, 1, 3, {0x03, 0x00, 0x22, 1, 2}).b({0xB2}).end_page().end_job();
    Builder leftover = page_with({});
    // The DeltaRow length says 0 bytes, but the block holds one more.
    leftover.image(0, 0, 2, 1).read(0, 1, 3, {0x00, 0x00, 0x00}).b({0xB2}).end_page().end_job();
    Builder openImage = page_with({});
    // EndPage arrives while the image is still open, with no EndImage (0xB2) after BeginImage.
    openImage.image(0, 0, 2, 1).end_page().end_job();
    Builder noHeader;
    // This header line is not the one job() writes, so parsing fails at the header.
    noHeader.s("@PJL ENTER LANGUAGE=PCLXL\n(binary big endian\n");
    const Case cases[] = {
        {"truncated value", truncated.v, "truncated value"},
        {"unknown tag", page_with({0xF0}).v, "unknown tag"},
        {"attribute without value", page_with({0xF8, 0x01}).v, "attribute without value"},
        {"value without attribute", page_with({0xC0, 0x01, 0x43}).v, "value without attribute"},
        {"data after attributes", page_with({0xC0, 0x01, 0xF8, 0x01, 0xFB, 0x00}).v, "embedded data"},
        {"read outside an image", page_with({0xB1}).v, "ReadImage outside an image"},
        {"no end session", noEnd.v, "stream ends inside the session"},
        {"replacement past row", pastRow.v, "replacement past the row end"},
        {"left over bytes", leftover.v, "left over"},
        {"page ends inside image", openImage.v, "EndPage out of place"},
        {"big-endian header", noHeader.v, "not a little-endian"},
    };
    for (const Case &c : cases) {
        pclxl::Stream st;
        std::string err;
        EXPECT_FALSE(pclxl::parse(c.stream, st, &err)) << c.name;
        // Only a fragment of each message is searched for, so the surrounding wording may change
        // freely.
        EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
    }
}

TEST(PclxlReader, UnmaskRestoresAMaskedStream)
{
    Builder j = Builder::job();
    j.end_job();
    // The key is 0xA5, unmask's default, so the plain unmask call below restores the stream; the
    // masked bytes alone must not parse.
    Bytes masked = j.v;
    for (uint8_t &b : masked)
        b ^= 0xA5;
    pclxl::Stream st;
    EXPECT_FALSE(pclxl::parse(masked, st));
    EXPECT_TRUE(pclxl::parse(pclxl::unmask(masked), st));
}

}  // namespace
