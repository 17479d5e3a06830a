// The image-mode device record: defaults, cover and first-page sheets,
// copies and collation per family, colour kinds and the collate file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "imagemode.h"
#include "fd_capture.h"

namespace {

// Arguments of init_image_mode_dev_data, one field per parameter in call order. The defaults
// describe a three-page A4 plain-paper job from Tray1 with one copy, colour model 2, and job 42 of
// alice; each test overrides only the fields it checks.
struct Args {
    const char *pagesize = "A4", *mediatype = "Plain", *inputslot = "Tray1";
    bool first = false, cover = false;
    const char *firstslot = "", *coverslot = "", *firstmedia = "", *covermedia = "";
    int resx = 0, resy = 0, bit = 0, duplex = 0;
    bool manualCopies = false;
    int collate = 0, colormodel = 2;
    bool longEdge = false;
    int longEdgeType = 0;
    bool bookletReverse = false;
    int pages = 3, jobId = 42, copies = 1;
    const char *user = "alice", *file = "report.pdf";
    int wr = 0;
    bool norva = false, mirra = false;
};

// Builds a record from Args in one call, with the four trailing flags fixed at false, while an
// FdCapture on descriptor 2, standard error, is held. The caller owns the result and frees it with
// free_image_mode_dev_data.
LPDEVDATA make(const Args &a)
{
    FdCapture log(2);
    return init_image_mode_dev_data(a.pagesize, a.mediatype, a.inputslot, a.first, a.cover, a.firstslot,
                                    a.coverslot, a.firstmedia, a.covermedia, a.resx, a.resy, a.bit, a.duplex,
                                    a.manualCopies, a.collate, a.colormodel, a.longEdge, a.longEdgeType,
                                    a.bookletReverse, a.pages, a.jobId, a.copies, a.user, a.file, a.wr, a.norva,
                                    a.mirra, false, false, false, false);
}

// An empty page size, an empty media type and a null input slot fall back to Custom, Plain and
// Default, and a zero resolution falls back to 600 by 600; the image buffer length is expected as
// the product 7408 * 10650 and the cache buffer as 8192 bytes.
TEST(ImageModeRecord, DefaultsForEmptyNamesAndResolution)
{
    Args a;
    a.pagesize = "";
    a.mediatype = "";
    a.inputslot = nullptr;
    LPDEVDATA dev = make(a);
    ASSERT_TRUE(dev);
    EXPECT_STREQ(dev->jobinfo.papersize, "Custom");
    EXPECT_STREQ(dev->jobinfo.papertype, "Plain");
    EXPECT_STREQ(dev->jobinfo.source, "Default");
    EXPECT_EQ(dev->jobinfo.xres, 600);
    EXPECT_EQ(dev->jobinfo.yres, 600);
    EXPECT_EQ(dev->jobinfo.bits, 0);
    EXPECT_EQ(dev->pImgBufLen, 7408 * 10650);
    EXPECT_EQ(dev->cacheBufferLen, 8192);
    EXPECT_EQ(dev->toalpages, 3);
    EXPECT_EQ(dev->jobinfo.jobId, 42);
    EXPECT_STREQ(dev->jobinfo.username, "alice");
    EXPECT_STREQ(dev->jobinfo.filename, "report.pdf");
    EXPECT_FALSE(dev->isNeedXor);
    free_image_mode_dev_data(dev);
    // Freeing a null record is expected to return without effect.
    free_image_mode_dev_data(nullptr);
}

// The sheet source and media come from the cover arguments when the cover flag is set, else from
// the first-page arguments when that flag is set, else from the job's own slot and media (Tray1,
// Plain). A cover slot of SameAs or empty keeps Tray1, and empty cover media keeps Plain.
TEST(ImageModeRecord, CoverAndFirstPageSheets)
{
    struct Case {
        const char *name;
        bool first, cover;
        const char *firstslot, *coverslot, *firstmedia, *covermedia;
        const char *expectSource, *expectType;
    };
    const Case cases[] = {
        {"no cover", false, false, "Tray3", "Tray4", "Heavy", "Labels", "Tray1", "Plain"},
        {"cover SameAs", false, true, "", "SameAs", "", "Heavy", "Tray1", "Heavy"},
        {"cover slot empty", false, true, "", "", "", "", "Tray1", "Plain"},
        {"first page", true, false, "Tray3", "", "Labels", "", "Tray3", "Labels"},
        {"cover wins over first page", true, true, "Tray3", "Tray4", "Labels", "Heavy", "Tray4", "Heavy"},
    };
    for (const Case &c : cases) {
        Args a;
        a.first = c.first;
        a.cover = c.cover;
        a.firstslot = c.firstslot;
        a.coverslot = c.coverslot;
        a.firstmedia = c.firstmedia;
        a.covermedia = c.covermedia;
        LPDEVDATA dev = make(a);
        ASSERT_TRUE(dev) << c.name;
        EXPECT_EQ(dev->jobinfo.coverprint, c.first || c.cover) << c.name;
        EXPECT_STREQ(dev->jobinfo.firstsource, c.expectSource) << c.name;
        EXPECT_STREQ(dev->jobinfo.firsttype, c.expectType) << c.name;
        free_image_mode_dev_data(dev);
    }
}

// Traced from the cases: collation with three copies keeps collate at 1 and opens a collate file,
// unless the mirra flag is set. Manual copies leave one device copy, and 300 copies are capped at
// 255. Colour model 0 with wr 2 gives colour 4, model 2 with wr 2 stays 2, and model -1 gives 0.
// longEdgeType reaches feedorient only when longEdge is set.
TEST(ImageModeRecord, CopiesCollationColourAndFeed)
{
    struct Case {
        const char *name;
        Args args;
        int collate, copies, color, feed;
        bool collate_file = false;
    };
    Args brell;
    brell.collate = 1;
    brell.copies = 3;
    Args mirra = brell;
    mirra.mirra = true;
    Args manual;
    manual.copies = 4;
    manual.manualCopies = true;
    Args plain;
    plain.copies = 4;
    Args many;
    many.copies = 300;
    Args wr;
    wr.colormodel = 0;
    wr.wr = 2;
    Args greyWr;
    greyWr.wr = 2;
    Args negative;
    negative.colormodel = -1;
    Args feed;
    feed.longEdge = true;
    feed.longEdgeType = 2;
    Args feedOff;
    feedOff.longEdgeType = 2;
    const Case cases[] = {
        {"collated brell job", brell, 1, 3, 2, 0, true},   {"collated mirra job", mirra, 0, 3, 2, 0},
        {"manual copies", manual, 0, 1, 2, 0},       {"device copies", plain, 0, 4, 2, 0},
        {"copies above a byte", many, 0, 255, 2, 0}, {"two-colour device", wr, 0, 1, 4, 0},
        {"grey on a two-colour device", greyWr, 0, 1, 2, 0}, {"negative colour model", negative, 0, 1, 0, 0},
        {"long-edge feed", feed, 0, 1, 2, 2},        {"long-edge type without the flag", feedOff, 0, 1, 2, 0},
    };
    for (const Case &c : cases) {
        LPDEVDATA dev = make(c.args);
        ASSERT_TRUE(dev) << c.name;
        EXPECT_EQ(dev->jobinfo.collate, c.collate) << c.name;
        EXPECT_EQ(dev->jobinfo.copies, c.copies) << c.name;
        EXPECT_EQ(dev->jobinfo.color, c.color) << c.name;
        EXPECT_EQ(dev->jobinfo.feedorient, c.feed) << c.name;
        // A positive collateFile is an open descriptor to a temporary file; the test closes it and
        // unlinks collateTempFile itself so that no file stays behind.
        EXPECT_EQ(dev->collateFile > 0, c.collate_file) << c.name;
        if (dev->collateFile > 0) {
            close(dev->collateFile);
            unlink(dev->collateTempFile);
        }
        free_image_mode_dev_data(dev);
    }
    // Non-zero resolution and bit depth pass through unchanged.
    Args res;
    res.resx = 1200;
    res.resy = 1200;
    res.bit = 1;
    LPDEVDATA dev = make(res);
    EXPECT_EQ(dev->jobinfo.xres, 1200);
    EXPECT_EQ(dev->jobinfo.bits, 1);
    free_image_mode_dev_data(dev);
}

}  // namespace
