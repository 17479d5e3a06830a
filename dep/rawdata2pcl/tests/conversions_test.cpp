// Pixel conversions, paper recognition, size limits, white-row counting and
// the job log.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "band_job.h"
#include "fd_capture.h"

namespace {

using Pixel = std::vector<unsigned char>;

// p is taken by value, so the conversion works on a copy and the caller's input stays intact for
// comparison and the failure message.
Pixel convert(void (*fn)(unsigned char *, int), Pixel p)
{
    fn(p.data(), (int)p.size());
    return p;
}

TEST(PclxlTwoColour, SecondKindMarksRedAndGreysTheRest)
{
    // Per these pairs, a pixel judged red becomes the fixed marker, any other pixel turns grey at
    // its smallest channel, and one whose smallest channel is 230 or more turns white; the 229/230
    // pair pins the white threshold.
    const std::pair<Pixel, Pixel> cases[] = {
        {{200, 30, 40}, {252, 0, 159}},   // red enough
        {{252, 0, 159}, {252, 0, 159}},   // already the marker
        {{120, 80, 80}, {252, 0, 159}},   // 2R - G - B = 80: just red
        {{119, 80, 80}, {80, 80, 80}},    // 78: grey
        {{200, 20, 120}, {20, 20, 20}},   // |G - B| = 100: not red
        {{230, 240, 250}, {255, 255, 255}},
        {{229, 240, 250}, {229, 229, 229}},
        {{10, 20, 30}, {10, 10, 10}},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(convert(vl_convert_2color_wr, in), out) << (int)in[0] << "," << (int)in[1] << "," << (int)in[2];
    Pixel row = {200, 30, 40, 10, 20, 30};
    // The A3 and beagle2_1 conversions are checked only by matching vl_convert_2color_wr on one
    // red and one dark pixel.
    EXPECT_EQ(convert(vl_convert_2color_wrA3, row), convert(vl_convert_2color_wr, row));
    EXPECT_EQ(convert(vl_convert_2color_beagle2_1, row), convert(vl_convert_2color_wr, row));
}

TEST(PclxlTwoColour, FirstKindKeepsStrongRedOnly)
{
    // Here a red pixel gets R pushed to 255 and G and B set to the smaller of the two, while
    // anything else greys at its smallest channel; the 159/160 pair pins the cut-off on R.
    const std::pair<Pixel, Pixel> cases[] = {
        {{200, 30, 40}, {255, 30, 30}},
        {{250, 255, 10}, {255, 10, 10}},     // G 255 takes the minimum
        {{100, 50, 40}, {40, 40, 40}},       // d = 110: grey
        {{159, 9, 9}, {9, 9, 9}},            // dark red counts as black
        {{160, 9, 9}, {255, 9, 9}},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(convert(vl_convert_2color_cmky, in), out) << (int)in[0] << "," << (int)in[1] << "," << (int)in[2];
}

TEST(PclxlPaperRecognition, WithinFiftyPixels)
{
    struct Case {
        int w, h;
        const char *start;
        int mixed;
        const char *expect;
    };
    // 4990x7040 lies 30 and 25 pixels off the first case and still reads as A4, while 5011x7066
    // lies 51 off in each dimension and expects Letter, its starting name. With mixed set, the
    // 5200-wide size that otherwise gives A4 gives Custom.
    const Case cases[] = {
        {4960, 7015, "Letter", 0, "A4"},   {4990, 7040, "Letter", 0, "A4"},  {5200, 7015, "A4", 0, "A4"},
        {5200, 7015, "A4", 1, "Custom"},   {5100, 7800, "A4", 0, "Folio"},   {7200, 10800, "A4", 0, "A3Wide"},
        {5011, 7066, "Letter", 0, "Letter"},
    };
    for (const Case &c : cases) {
        char name[32];
        std::strcpy(name, c.start);
        EXPECT_EQ(GetPaperSize(mapPaperSize, c.w, c.h, name, c.mixed), 1);
        EXPECT_STREQ(name, c.expect) << c.w << "x" << c.h;
    }
    char empty[32] = "";
    // An empty starting name is refused with 0, even for a size that matched A4 above.
    EXPECT_EQ(GetPaperSize(mapPaperSize, 4960, 7015, empty, 0), 0);
}

TEST(PclxlPaperRecognition, SizeLimitsPerResolution)
{
    FdCapture log(2);
    EXPECT_TRUE(check_WidthAndHeight(600, 600, 7408, 10650));
    EXPECT_FALSE(check_WidthAndHeight(600, 600, 7409, 100));
    EXPECT_FALSE(check_WidthAndHeight(600, 600, 100, 10651));
    // At 1200 dpi the limits are exactly twice those at 600, and at 300 dpi even 99999 passes;
    // refusals are logged to standard error, captured above.
    EXPECT_TRUE(check_WidthAndHeight(1200, 1200, 14816, 21300));
    EXPECT_FALSE(check_WidthAndHeight(1200, 1200, 14817, 100));
    EXPECT_TRUE(check_WidthAndHeight(300, 300, 99999, 99999));
    EXPECT_NE(log.text().find("DEBUG:*** Width=7409 Height=100  The Papersize Not Support\n"), std::string::npos);
}

TEST(PclxlWhiteRows, CountsLeadingWhiteRows)
{
    // IsEmptyBand returns the number of leading white rows: row 3 is inked, so the count is 3, and
    // the ink in row 5 is never reached.
    std::vector<unsigned char> band(4 * 6, 0xFF);
    EXPECT_EQ(IsEmptyBand(band.data(), 4, 6), 6);
    band[3 * 4 + 2] = 0xFE;
    band[5 * 4] = 0;
    EXPECT_EQ(IsEmptyBand(band.data(), 4, 6), 3);
    // With a height of 3 the inked row lies outside the band, so all three rows count as white.
    EXPECT_EQ(IsEmptyBand(band.data(), 4, 3), 3);
}

TEST(PclxlWhiteRows, InkAtAnyByteOfRowsOfAnyLength)
{
    // Rows are compared a word at a time: ink in the tail after the last
    // whole word, or at any position of a word, still ends the white rows.
    for (int len = 1; len <= 20; len++) {
        // Lengths 1 to 20 give rows that are only a tail, one word plus a tail, or two words plus
        // a tail. The ink always sits in the third row, so the count is 2, and with a height of 2
        // that row is not examined.
        for (int at = 0; at < len; at++) {
            std::vector<unsigned char> band((size_t)len * 3, 0xFF);
            band[(size_t)len * 2 + (size_t)at] = 0xFE;
            EXPECT_EQ(IsEmptyBand(band.data(), len, 3), 2) << "length " << len << ", ink at " << at;
            EXPECT_EQ(IsEmptyBand(band.data(), len, 2), 2) << "length " << len;
        }
    }
}

TEST(PclxlJobLog, OutsideTextCannotStartALineOfItsOwn)
{
    LPDEVDATA dev = new_band_record(2);
    std::strcpy(dev->jobinfo.username, "mallory\nSTATE: +paused");
    std::strcpy(dev->jobinfo.filename, "report\r\nATTR: job-name=x\x1b");
    std::strcpy(dev->jobinfo.hostname, "host");
    FdCapture log(2);
    // Per the expectations, newline, carriage return and escape in the user and file names each
    // come out as '?', and every line split on newline must start with the DEBUG: prefix.
    log_page_jobinfo(dev);
    std::string text = log.text();
    delete_band_record(dev);
    EXPECT_NE(text.find("DEBUG: UserName = mallory?STATE: +paused\n"), std::string::npos) << text;
    EXPECT_NE(text.find("DEBUG: DocName= report??ATTR: job-name=x?\n"), std::string::npos) << text;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end - start);
        EXPECT_EQ(line.rfind("DEBUG: ", 0), 0u) << line;
        start = end + 1;
    }
}

}  // namespace
