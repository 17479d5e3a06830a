// Page set-up: what PCLXL_BeginPage tells the device for each family, paper,
// media, slot, duplex side and cover sheet, read back with the reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "band_job.h"
#include "fd_capture.h"
#include "pclxl_reader.h"

namespace {

using Configure = std::function<void(LPDEVDATA)>;

// One job with a single page of index `pageIndex`, parsed back.
pclxl::Page page_of(const Configure &setup, int pageIndex = 0, int blank = 0)
{
    // The record gets a 4960 by 7016 page and a four-page total. setup runs afterwards, so each
    // case can override these defaults.
    LPDEVDATA dev = new_band_record(2);
    dev->jobinfo.width = 4960;
    dev->jobinfo.height = 7016;
    dev->toalpages = 4;
    setup(dev);
    std::vector<uint8_t> bytes;
    {
        FdCapture log(2);
        FdCapture out(1);
        GetJobHeader(dev);
        // The page header must report more than 0 bytes. blank selects the graphics-free page
        // variant.
        EXPECT_GT(GetPageHeader(dev, pageIndex, blank), 0);
        GetPageTailer(dev);
        GetJobTailer(dev);
        flushData(dev);
        bytes = out.bytes();
    }
    delete_band_record(dev);
    pclxl::Stream st;
    std::string err;
    EXPECT_TRUE(pclxl::parse(bytes, st, &err)) << err;
    // When nothing parses, an empty Page is returned, so the case fails on its attribute checks
    // instead of crashing.
    return st.pages.empty() ? pclxl::Page() : st.pages[0];
}

// The value must fit in 31 characters plus the terminating null.
void set(char (&field)[32], const char *value) { std::strcpy(field, value); }

TEST(PclxlPageSetup, MediaSizeByFamilyAndFeed)
{
    struct Case {
        const char *name;
        Configure setup;
        long code;          // MediaSize as an enumeration, or -1
        const char *text;   // MediaSize as a text
    };
    // feedorient 2 turns A4 into A4L, but feedorient 1 changes only A5. The norva and mirra A3
    // cases send an enumerated MediaSize instead of text, and an unknown name becomes CUSTOM.
    const Case cases[] = {
        {"A4 as text", [](LPDEVDATA) {}, -1, "A4"},
        {"A4 long-edge feed", [](LPDEVDATA d) { d->jobinfo.feedorient = 2; }, -1, "A4L"},
        {"A4 with A5-only long-edge feed", [](LPDEVDATA d) { d->jobinfo.feedorient = 1; }, -1, "A4"},
        {"A5 long-edge feed", [](LPDEVDATA d) { set(d->jobinfo.papersize, "A5"); d->jobinfo.feedorient = 1; }, -1, "A5L"},
        {"norva sends codes", [](LPDEVDATA d) { d->isNORVAPrinter = true; d->jobinfo.feedorient = 2; }, 0x02, ""},
        {"mirra A3 as code", [](LPDEVDATA d) { d->isMirraPrinter = true; set(d->jobinfo.papersize, "A3"); }, 0x05, ""},
        {"mirra A4 as text", [](LPDEVDATA d) { d->isMirraPrinter = true; }, -1, "A4"},
        {"unknown name", [](LPDEVDATA d) { set(d->jobinfo.papersize, "Nonsense"); }, -1, "CUSTOM"},
        {"garu table", [](LPDEVDATA d) { d->isGaru = true; set(d->jobinfo.papersize, "Executive"); }, -1, "EXECUTIVE"},
        {"hesta table", [](LPDEVDATA d) { d->ishesta = true; set(d->jobinfo.papersize, "16K"); }, -1, "16KS"},
    };
    for (const Case &c : cases) {
        pclxl::Page p = page_of(c.setup);
        EXPECT_EQ(p.attr(pclxl::kMediaSize), c.code) << c.name;
        EXPECT_EQ(p.text(pclxl::kMediaSize), c.text) << c.name;
    }
}

TEST(PclxlPageSetup, CustomSizesInTenthsOfAMillimetre)
{
    for (const char *name : {"Custom", "Tabloid"}) {
        pclxl::Page p = page_of([name](LPDEVDATA d) { set(d->jobinfo.papersize, name); });
        const pclxl::Attribute *size = nullptr;
        for (const auto &a : p.setup)
            if (a.id == pclxl::kCustomMediaSize)
                size = &a;
        ASSERT_TRUE(size) << name;
        EXPECT_FLOAT_EQ((float)size->values[0], 4960 * 254.0f / 600);
        EXPECT_FLOAT_EQ((float)size->values[1], 7016 * 254.0f / 600);
        EXPECT_EQ(p.attr(pclxl::kCustomMediaSizeUnits), 2) << name;
        EXPECT_EQ(p.attr(pclxl::kMediaSize), -1) << name;
    }
}

TEST(PclxlPageSetup, MediaTypeAndSourceTables)
{
    struct Case {
        const char *name;
        Configure setup;
        const char *mediaType;   // "" when no MediaType is sent
        long source;
    };
    // Unmapped text is sent as it is, and an unknown slot gives source 0x00. An empty papertype
    // sends no MediaType at all.
    const Case cases[] = {
        {"standard", [](LPDEVDATA) {}, "Plain", 0x04},
        {"trailing blank kept", [](LPDEVDATA d) { set(d->jobinfo.papertype, "Card"); }, "Card Stock ", 0x04},
        {"elki", [](LPDEVDATA d) { d->isElki = true; set(d->jobinfo.source, "Tray2"); set(d->jobinfo.papertype, "Kleenex"); },
         "Thin Paper", 0x09},
        {"garu", [](LPDEVDATA d) { d->isGaru = true; }, "PLAIN1", 0x04},
        {"hesta", [](LPDEVDATA d) { d->ishesta = true; set(d->jobinfo.papertype, "Thick2"); }, "Extra Heavy", 0x09},
        // The filters hand over the device's own text ("Plain" is hesta's Plain1).
        {"device text outside the family table", [](LPDEVDATA d) { d->ishesta = true; set(d->jobinfo.source, "Tray9"); }, "Plain", 0x00},
        {"no media type", [](LPDEVDATA d) { set(d->jobinfo.papertype, ""); }, "", 0x04},
        {"unknown slot", [](LPDEVDATA d) { set(d->jobinfo.source, "Nowhere"); }, "Plain", 0x00},
    };
    for (const Case &c : cases) {
        pclxl::Page p = page_of(c.setup);
        EXPECT_EQ(p.text(pclxl::kMediaType), c.mediaType) << c.name;
        EXPECT_EQ(p.attr(pclxl::kMediaSource), c.source) << c.name;
    }
}

TEST(PclxlPageSetup, DuplexSideOrientationRotationAndColour)
{
    // A simplex grey page sends SimplexPageMode 0 and no DuplexPageMode, uses colour space 1, and
    // sets origin x to 100 with an angle of 0.
    pclxl::Page simplex = page_of([](LPDEVDATA) {});
    EXPECT_EQ(simplex.attr(pclxl::kSimplexPageMode), 0);
    EXPECT_EQ(simplex.attr(pclxl::kDuplexPageMode), -1);
    EXPECT_EQ(simplex.color_space, 1);
    EXPECT_EQ(simplex.origin_x, 100);
    EXPECT_EQ(simplex.page_angle, 0);

    // With duplex 2, index 3 (odd) is the back side and DuplexPageMode is 1. With duplex 1, index
    // 2 (even) is the front and the mode is 0.
    pclxl::Page longEdgeBack = page_of([](LPDEVDATA d) { d->jobinfo.duplex = 2; d->jobinfo.orient = 1; }, 3);
    EXPECT_EQ(longEdgeBack.attr(pclxl::kDuplexPageMode), 1);
    EXPECT_EQ(longEdgeBack.attr(pclxl::kDuplexPageSide), 1);
    EXPECT_EQ(longEdgeBack.attr(pclxl::kOrientation), 1);

    pclxl::Page shortEdgeFront = page_of([](LPDEVDATA d) { d->jobinfo.duplex = 1; }, 2);
    EXPECT_EQ(shortEdgeFront.attr(pclxl::kDuplexPageMode), 0);
    EXPECT_EQ(shortEdgeFront.attr(pclxl::kDuplexPageSide), 0);

    // Rotation moves the origin to 4960-200 by 7016-200 and turns the page 180 degrees. Colour 1
    // selects colour space 2.
    pclxl::Page turned = page_of([](LPDEVDATA d) { d->jobinfo.rotate = 1; d->jobinfo.color = 1; });
    EXPECT_EQ(turned.origin_x, 4960 - 200);
    EXPECT_EQ(turned.origin_y, 7016 - 200);
    EXPECT_EQ(turned.page_angle, 180);
    EXPECT_EQ(turned.color_space, 2);

    pclxl::Page blank = page_of([](LPDEVDATA) {}, 0, 1);
    EXPECT_FALSE(blank.graphics);
    EXPECT_EQ(blank.color_space, 0);
}

TEST(PclxlPageSetup, CoverSheetTakesTheCoverSlotAndMedia)
{
    struct Case {
        int pageIndex, total, duplex, bookletReverse;
        bool cover;
    };
    // Cover pages take source 0x05 and media Heavy, and others keep 0x04 and Plain. With duplex
    // off only index 0 is a cover, and with duplex 1 indexes 0 and 1 are. With duplex 2 and
    // booklet reverse on four pages, indexes 2 and 3 are covers and 0 and 1 are not. Indexes 4 and
    // 7 lie past the total and still count as covers.
    const Case cases[] = {
        {0, 4, 0, 0, true},  {1, 4, 0, 0, false}, {0, 4, 1, 0, true},  {1, 4, 1, 0, true},
        {2, 4, 1, 0, false}, {0, 4, 2, 1, false}, {3, 4, 2, 1, true},  {2, 4, 2, 1, true},
        {1, 4, 2, 1, false}, {4, 4, 0, 0, true},  {7, 4, 2, 1, true},  {0, 4, 0, 1, true},
    };
    for (const Case &c : cases) {
        pclxl::Page p = page_of(
            [&c](LPDEVDATA d) {
                d->toalpages = c.total;
                d->jobinfo.duplex = (unsigned char)c.duplex;
                d->jobinfo.bookletreverse = (unsigned char)c.bookletReverse;
                d->jobinfo.coverprint = 1;
                set(d->jobinfo.firstsource, "Tray2");
                set(d->jobinfo.firsttype, "Heavy");
            },
            c.pageIndex);
        std::string which = "page " + std::to_string(c.pageIndex) + " of " + std::to_string(c.total) +
                            " duplex " + std::to_string(c.duplex) + " reverse " + std::to_string(c.bookletReverse);
        EXPECT_EQ(p.attr(pclxl::kMediaSource), c.cover ? 0x05 : 0x04) << which;
        EXPECT_EQ(p.text(pclxl::kMediaType), c.cover ? "Heavy" : "Plain") << which;
    }
}

TEST(PclxlPageSetup, LargeFormatFennoModelsRenameTwoSizes)
{
    char path[] = "/tmp/kest-ppd-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The PPD names the model "kest lf6300". IsFennoPlus reads it through the PPD environment
    // variable.
    const char ppd[] = "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
                       "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"T.PPD\"\n"
                       "*Manufacturer: \"Kest\"\n*Product: \"(T)\"\n*ModelName: \"kest lf6300\"\n"
                       "*ShortNickName: \"T\"\n*NickName: \"T\"\n*PSVersion: \"(3010.000) 0\"\n";
    // sizeof ppd - 1 leaves out the terminating null.
    ASSERT_EQ(write(fd, ppd, sizeof ppd - 1), (ssize_t)(sizeof ppd - 1));
    close(fd);
    setenv("PPD", path, 1);
    EXPECT_TRUE(IsFennoPlus());
    EXPECT_EQ(page_of([](LPDEVDATA d) { set(d->jobinfo.papersize, "Statement"); }).text(pclxl::kMediaSize), "INVOICE");
    EXPECT_EQ(page_of([](LPDEVDATA d) { set(d->jobinfo.papersize, "Folio"); }).text(pclxl::kMediaSize), "FOOLSCAP3");
    // Once the PPD can no longer be read, the renaming stops and Statement goes out as STATEMENT.
    // The variable is then unset so later tests do not see it.
    setenv("PPD", "/nonexistent.ppd", 1);
    EXPECT_FALSE(IsFennoPlus());
    EXPECT_EQ(page_of([](LPDEVDATA d) { set(d->jobinfo.papersize, "Statement"); }).text(pclxl::kMediaSize), "STATEMENT");
    unsetenv("PPD");
    unlink(path);
}

}  // namespace
