// The bytes of each PCL XL construct, against the published encodings.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "band_job.h"
#include "fd_capture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each construct runs on a fresh grey record, so no state carries between cases. Standard output
// is captured from before the call until the bytes are copied, and flushData runs while the
// capture is open, so what it writes is part of the result.
Bytes emit(const std::function<int(LPDEVDATA)> &construct, int xres = 600)
{
    LPDEVDATA dev = new_band_record(2, xres);
    FdCapture out(1);
    // A zero return fails the case, but the captured bytes are still compared.
    EXPECT_TRUE(construct(dev));
    flushData(dev);
    Bytes b = out.bytes();
    delete_band_record(dev);
    return b;
}

// Gives the string's bytes without a terminator; an escape such as \x1b stays a single byte.
Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }

// a is taken by value, so cat appends to its own copy and leaves the caller's vector unchanged.
Bytes cat(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(PclxlConstructs, EmitThePublishedBytes)
{
    // box and pt are captured by reference and outlive every lambda, which run only inside the
    // loop below.
    const TRect16 box = {-1, 2, 300, 400};
    const TPoint16 pt = {-2, 5};
    struct Case {
        const char *name;
        std::function<int(LPDEVDATA)> call;
        Bytes expect;
    };
    // Constructs that already take just the record are passed as the function itself, and the
    // others wrap fixed arguments in a lambda. The pairs 10 and 300 for the array header, and 255
    // and 256 for the embed flag, sit either side of what one byte holds, so both length forms are
    // checked. The attribute cases cover unsigned, signed, paired and value-less kinds.
    const Case cases[] = {
        {"BeginSession", [](LPDEVDATA d) { return PCLXL_BeginSession(d, 600, 1200); },
         {0xD1, 0x58, 0x02, 0xB0, 0x04, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0xC0, 0x03, 0xF8, 0x8F, 0x41}},
        {"OpenDataSource", PCLXL_OpenDataSource, {0xC0, 0x00, 0xF8, 0x88, 0xC0, 0x01, 0xF8, 0x82, 0x48}},
        {"CloseDataSource", PCLXL_CloseDataSource, {0x49}},
        {"EndSession", PCLXL_EndSession, cat({0x42}, text("\x1b%-12345X"))},
        {"EndPage", [](LPDEVDATA d) { return PCLXL_EndPage(d, 3); }, {0xC1, 0x03, 0x00, 0xF8, 0x31, 0x44}},
        {"SetBeginImage", [](LPDEVDATA d) { return PCLXL_SetBeginImage(d, 0, 2, 10, 20, 200, 100, 100, 50); },
         {0xD3, 0x0A, 0x00, 0x14, 0x00, 0xF8, 0x4C, 0x6B, 0xC0, 0x00, 0xF8, 0x64, 0xC0, 0x02, 0xF8, 0x62,
          0xC1, 0x64, 0x00, 0xF8, 0x6C, 0xC1, 0x32, 0x00, 0xF8, 0x6B, 0xD1, 0xC8, 0x00, 0x64, 0x00, 0xF8,
          0x67, 0xB0}},
        {"SetReadImage", [](LPDEVDATA d) { return PCLXL_SetReadImage(d, 5, 128, 3, 70000); },
         {0xC1, 0x05, 0x00, 0xF8, 0x6D, 0xC1, 0x80, 0x00, 0xF8, 0x63, 0xC0, 0x03, 0xF8, 0x65, 0xB1, 0xFA,
          0x70, 0x11, 0x01, 0x00}},
        {"EndImage", PCLXL_EndImage, {0xB2}},
        {"SetCursorXY", [](LPDEVDATA d) { return PCLXL_SetCursorXY(d, -1, 2); },
         {0xD3, 0xFF, 0xFF, 0x02, 0x00, 0xF8, 0x4C, 0x6B}},
        {"SetPageOrigin16", [](LPDEVDATA d) { return PCLXL_SetPageOrigin16(d, 100, 100); },
         {0xD3, 0x64, 0x00, 0x64, 0x00, 0xF8, 0x2A, 0x75}},
        {"SetPageRotation", [](LPDEVDATA d) { return PCLXL_SetPageRotation(d, 180); },
         {0xC3, 0xB4, 0x00, 0xF8, 0x29, 0x76}},
        {"SetPageScale", PCLXL_SetPageScale,
         {0xD5, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0xF8, 0x2B, 0x77}},
        {"SetColorSpace", [](LPDEVDATA d) { return PCLXL_SetColorSpace(d, 2); }, {0xC0, 0x02, 0xF8, 0x03, 0x6A}},
        {"SetClipRectangle16", [&box](LPDEVDATA d) { return PCLXL_SetClipRectangle16(d, &box); },
         {0xE3, 0xFF, 0xFF, 0x02, 0x00, 0x2C, 0x01, 0x90, 0x01, 0xF8, 0x42, 0xC0, 0x00, 0xF8, 0x53, 0x68}},
        {"AddBoundingBox16", [&box](LPDEVDATA d) { return PCLXL_AddBoundingBox16(d, &box); },
         {0xE3, 0xFF, 0xFF, 0x02, 0x00, 0x2C, 0x01, 0x90, 0x01, 0xF8, 0x42}},
        {"AddPoint16", [&pt](LPDEVDATA d) { return PCLXL_AddPoint16(d, &pt, 0x4C); },
         {0xD3, 0xFE, 0xFF, 0x05, 0x00, 0xF8, 0x4C}},
        {"AddAttribute ubyte", [](LPDEVDATA d) { return PCLXL_AddAttribute(d, 7, 0x28, PCLXL_KIND_UBYTE); },
         {0xC0, 0x07, 0xF8, 0x28}},
        {"AddAttribute uint32", [](LPDEVDATA d) { return PCLXL_AddAttribute(d, 0x01020304, 0x10, PCLXL_KIND_UINT32); },
         {0xC2, 0x04, 0x03, 0x02, 0x01, 0xF8, 0x10}},
        {"AddAttribute sint32", [](LPDEVDATA d) { return PCLXL_AddAttribute(d, -2, 0x10, PCLXL_KIND_SINT32); },
         {0xC4, 0xFE, 0xFF, 0xFF, 0xFF, 0xF8, 0x10}},
        {"AddAttribute without value", [](LPDEVDATA d) { return PCLXL_AddAttribute(d, 1, 0x10, 0); }, {0xF8, 0x10}},
        {"AddAttributeXY ubyte", [](LPDEVDATA d) { return PCLXL_AddAttributeXY(d, 1, 2, 0x11, PCLXL_KIND_UBYTE_XY); },
         {0xD0, 0x01, 0x02, 0xF8, 0x11}},
        {"AddAttributeXY uint32",
         [](LPDEVDATA d) { return PCLXL_AddAttributeXY(d, 1, 2, 0x11, PCLXL_KIND_UINT32_XY); },
         {0xD2, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0xF8, 0x11}},
        {"AddArrayHeader short", [](LPDEVDATA d) { return PCLXL_AddArrayHeader(d, 0xC8, 10); }, {0xC8, 0xC0, 0x0A}},
        {"AddArrayHeader long", [](LPDEVDATA d) { return PCLXL_AddArrayHeader(d, 0xC8, 300); },
         {0xC8, 0xC1, 0x2C, 0x01}},
        {"AddEmbedFlag short", [](LPDEVDATA d) { return PCLXL_AddEmbedFlag(d, 255); }, {0xFB, 0xFF}},
        {"AddEmbedFlag long", [](LPDEVDATA d) { return PCLXL_AddEmbedFlag(d, 256); },
         {0xFA, 0x00, 0x01, 0x00, 0x00}},
        {"SetOperator", [](LPDEVDATA d) { return PCLXL_SetOperator(d, 0x61); }, {0x61}},
    };
    // The case name goes into the failure message so that a mismatch names its construct.
    for (const Case &c : cases)
        EXPECT_EQ(emit(c.call), c.expect) << c.name;
}

TEST(PclxlConstructs, JobHeaderCarriesTheResolution)
{
    // The record's xres of 1200 is what the job header writes into its PJL resolution line.
    Bytes b = emit(PCLXL_WriteBeginJob, 1200);
    Bytes expect = text("\x1b%-12345X@PJL SET RESOLUTION=1200\n@PJL ENTER LANGUAGE=PCLXL\n) HP-PCL XL;2;1;\n");
    // The binary tail has the shape of the BeginSession case, followed by exactly the
    // OpenDataSource case's bytes.
    expect = cat(expect, {0xD1, 0xB0, 0x04, 0xB0, 0x04, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0xC0, 0x03, 0xF8,
                          0x8F, 0x41, 0xC0, 0x00, 0xF8, 0x88, 0xC0, 0x01, 0xF8, 0x82, 0x48});
    EXPECT_EQ(b, expect);
}

TEST(PclxlConstructs, NameLookupAndByteMapping)
{
    char out[64];
    // Win2PCL returns the table's id for a known name and copies the table's name into out; an
    // unknown name returns 0 and copies the given default.
    EXPECT_EQ(Win2PCL(mapPaperId, "A4", out, "CUSTOM"), 0x02);
    EXPECT_STREQ(out, "A4");
    EXPECT_EQ(Win2PCL(mapPaperId, "Nonsense", out, "CUSTOM"), 0x00);
    EXPECT_STREQ(out, "CUSTOM");
    EXPECT_EQ(Win2PCL(mapPaperId_hesta, "16K", out, "CUSTOM"), 0x90);   // the first 16K row wins
    // The name written back is the table row's own, which need not equal the key that was looked
    // up.
    EXPECT_STREQ(out, "16KS");
    // a table without an end row of its own stops at its last row
    EXPECT_EQ(Win2PCL(mapMediaTypeId_hesta, "Plain", out, "ERROR"), 0);
    EXPECT_STREQ(out, "ERROR");
    // out and the default may both be null when only the id is wanted.
    EXPECT_EQ(Win2PCL(mapSourceId_hesta, "Tray2", nullptr, nullptr), 0x0A);

    // Each pair is an input byte and what MapOneByte must return: bytes up to 0x7F pass unchanged,
    // some high bytes map to quote or dash characters, and the rest become 'X'.
    const std::pair<int, int> bytes[] = {{'a', 'a'}, {0x7F, 0x7F}, {0x80, 'X'}, {0x91, '\''}, {0x92, 'X'},
                                         {0x93, '"'}, {0x94, '"'}, {0x95, 'X'}, {0x96, '-'}, {0xFF, 'X'}};
    for (auto [in, out_byte] : bytes)
        EXPECT_EQ(MapOneByte((unsigned char)in), out_byte) << in;
}

}  // namespace
