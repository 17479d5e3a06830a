// Paper tables, the command-family choice and the page-size utilities.
#include "gdi_paper.h"
#include "gdi_models.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// This directory holds the test PPD and the os-release file used below.
const std::string kData = GDI_TEST_DATA;

// Counts rows up to the sentinel whose cupsPaperW is -1; a table without that sentinel would be
// read past its end.
int rows(const PAPER_SIZE_INFO *t)
{
    int n = 0;
    while (t[n].cupsPaperW != -1)
        n++;
    return n;
}

// The row counts pin the table sizes, and the lookups match by page size in points.
TEST(GdiPaperTables, ShapeAndLookups)
{
    EXPECT_EQ(24, rows(gPaperSizeArray_hadda));
    EXPECT_EQ(23, rows(gPaperSizeArray_haddaMFP));
    EXPECT_EQ(29, rows(gPaperSizeArray_VLbrisa_VLMcaddo));
    EXPECT_EQ(23, rows(gPaperSizeArray_VLdorsk_VLMeskil));

    struct Case {
        const PAPER_SIZE_INFO *table;
        GDI_PAGE_SIZE size;
        int index, code, w, h, mx, my;
    } cases[] = {
        {gPaperSizeArray_VLdorsk_VLMeskil, {595, 842}, 1, 9, 4736, 6784, 0, 0},
        {gPaperSizeArray_hadda, {595, 842}, 2, 1, 4800, 6780, 0, 0},
        {gPaperSizeArray_haddaMFP, {312, 624}, 13, 14, 2128, 4724, 240, 120},
        {gPaperSizeArray_hadda, {354, 499}, 6, 31, 2784, 3922, 0, 0}, // the first of the two B6 rows
        {gPaperSizeArray_VLbrisa_VLMcaddo, {792, 1224}, 25, 44, 6368, 9976, 0, 0},
        {gPaperSizeArray_VLbrisa_VLMcaddo, {842, 595}, -1, 0, 0, 0, 0, 0}, // landscape: custom size
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width) + "x" + std::to_string(c.size.height));
        int i = GetPaperArrayIndex(&c.size, c.table, 0);
        ASSERT_EQ(c.index, i);
        if (i < 0)
            continue;
        EXPECT_EQ(c.code, c.table[i].fwPaperNum);
        EXPECT_EQ(c.w, c.table[i].fwPaperW);
        EXPECT_EQ(c.h, c.table[i].fwPaperH);
        EXPECT_EQ(c.mx, c.table[i].fwPaperMarginX);
        EXPECT_EQ(c.my, c.table[i].fwPaperMarginY);
    }
    // A null size is rejected with -1.
    EXPECT_EQ(-1, GetPaperArrayIndex(nullptr, gPaperSizeArray_hadda, 0));
}

TEST(GdiPaperTables, FamilyFromModelName)
{
    struct Case {
        const char *model;
        int platform;
        const PAPER_SIZE_INFO *table;
    } cases[] = {
        {"Kest GJ220", PLATFORM_C, gPaperSizeArray_hadda},
        {"Kest GJ230", PLATFORM_C, gPaperSizeArray_haddaMFP},
        {"Kest GJ300", PLATFORM_Z, gPaperSizeArray_VLbrisa_VLMcaddo},
        {"Kest GK310", PLATFORM_Z, gPaperSizeArray_VLbrisa_VLMcaddo},
        {"Kest GJ340", PLATFORM_M, gPaperSizeArray_VLdorsk_VLMeskil},
        {"kest gj340", 0, nullptr}, // the model name as the PPD spells it
        {"Some Other Printer", 0, nullptr},
        {nullptr, 0, nullptr},
    };
    for (const Case &c : cases) {
        // Starting at -7 shows that GetPaperSizeArray writes the platform in every case, including
        // a null model, an unknown model and a lowercase name, which all get 0.
        int platform = -7;
        EXPECT_EQ(c.table, GetPaperSizeArray(c.model, &platform)) << (c.model ? c.model : "null");
        EXPECT_EQ(c.platform, platform);
    }
    EXPECT_TRUE(is_kilda_series("Kest GK310"));
    EXPECT_FALSE(is_kilda_series("Kest GJ240"));
    EXPECT_TRUE(is_pbrisa_series("Kest GJ240"));
    EXPECT_FALSE(is_pbrisa_series("Kest GJ300"));
    EXPECT_TRUE(is_mcaddo_series("Kest GJ300"));
    EXPECT_FALSE(is_mcaddo_series("Kest GK300"));
    EXPECT_FALSE(is_pbrisa_series(nullptr));
}

// The cases expect a width over 612 to be cut to 612. A named PageSize with a row gives that row's
// height, as Legal gives 1008; otherwise the height is kept, as with 1000. 20000 by 20000 ends at
// 612 by 1008, and the result is 1 only when the size changed.
TEST(GdiPageSize, OversizedPagesFitTheDeviceLimits)
{
    ppd_file_t *ppd = ppdOpenFile((kData + "/gdi_test.ppd").c_str());
    ASSERT_NE(nullptr, ppd);
    struct Case {
        const char *options;
        GDI_PAGE_SIZE in, out;
        int changed;
    } cases[] = {
        {"PageSize=Legal", {700, 1000}, {612, 1008}, 1},
        {"PageSize=Tabloid", {700, 1000}, {612, 1000}, 1}, // no row of that name: cut
        {"", {700, 1000}, {612, 1000}, 1},
        {"", {612, 1008}, {612, 1008}, 0},
        {"PageSize=Legal", {500, 700}, {500, 700}, 0},
        {"", {20000, 20000}, {612, 1008}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        cups_option_t *opts = nullptr;
        int n = cupsParseOptions(c.options, 0, &opts);
        GDI_PAGE_SIZE size = c.in;
        EXPECT_EQ(c.changed, isCutThePaper(&size, gPaperSizeArray_VLbrisa_VLMcaddo, n, opts, ppd));
        EXPECT_EQ(c.out.width, size.width);
        EXPECT_EQ(c.out.height, size.height);
        cupsFreeOptions(n, opts);
    }
    // The hadda table with no options and no PPD leaves 700 by 1000 unchanged and returns 0.
    GDI_PAGE_SIZE size = {700, 1000};
    EXPECT_EQ(0, isCutThePaper(&size, gPaperSizeArray_hadda, 0, nullptr, nullptr));
    EXPECT_EQ(700, size.width);
    ppdClose(ppd);
}

// With the isastra flag set, margins are added to the custom size: top 10 gives a height of 510,
// and left 5 plus right 7 give 300 + 5 + 7 = 312.
TEST(GdiPageSize, CustomSizeAndMargins)
{
    struct Case {
        const char *options;
        int isastra, result, w, h;
    } cases[] = {
        {"PageSize=Custom.300x500 page-top=10 Duplex=None", 0, 1, 300, 500},
        {"PageSize=Custom.300x500 page-top=10 Duplex=None", 1, 1, 300, 510},
        {"page-left=5 PageSize=Custom.300x500 page-right=7", 1, 1, 312, 500}, // the last option keeps its margin
        {"PageSize=Custom.300x500mm", 0, 1, 300, 500},
        {"PageSize=A4", 0, 0, 595, 842},
        {"PageSize=Custom.300", 0, 0, 595, 842},           // no height
        {"PageSize=Custom.x500 ", 0, 0, 595, 842},         // no width
        {"PageSize=Custom.0x500", 0, 0, 595, 842},         // not positive
        {"PageSize=Custom.-30x500", 0, 0, 595, 842},
        {"PageSize=Custom.99999999999999999999x5", 0, 0, 595, 842}, // out of range
        {"PageSize=Custom.20000x500", 0, 0, 595, 842},     // larger than any page
        {"PageSize=Custom.300x500;rm", 0, 0, 595, 842},
        {"", 0, 0, 595, 842},
        {nullptr, 0, 0, 595, 842},
    };
    // Every rejected string returns 0 and sets 595 by 842; "300x500mm" is accepted with the same
    // numbers as "300x500".
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options ? c.options : "null");
        int w = -1, h = -1;
        EXPECT_EQ(c.result, GetCustomSize(c.options, &w, &h, c.isastra));
        EXPECT_EQ(c.w, w);
        EXPECT_EQ(c.h, h);
    }

    // A margin that is rejected comes back as 0, and null options set all four margins to 0.
    int top = -1, bottom = -1, right = -1, left = -1;
    GetPageMargins("PAGE-TOP=12 page-bottom=3x page-right=-4 page-left=9", &top, &bottom, &right, &left);
    EXPECT_EQ(12, top);   // names compare ignoring case
    EXPECT_EQ(0, bottom); // not a number up to the blank
    EXPECT_EQ(0, right);  // negative margins are refused
    EXPECT_EQ(9, left);   // the value may end the string
    GetPageMargins(nullptr, &top, &bottom, &right, &left);
    EXPECT_EQ(0, top + bottom + right + left);
}

TEST(GdiPageSize, SystemIdAndSmallHelpers)
{
    char info[64];
    // The result is "<id>_<version>" from the file; a missing file gives an empty string.
    get_os_info_file((kData + "/os-release").c_str(), info);
    EXPECT_STREQ("astra_1.7_x86-64", info);
    get_os_info_file("/nonexistent/os-release", info);
    EXPECT_STREQ("", info);
    get_os_info(info); // the running system: whatever it is, a bounded "<id>_<version>"
    EXPECT_NE(nullptr, strchr(info, '_'));

    // Each pair is an input and its expected code; 4 and 0 come back unchanged.
    const int remap[][2] = {{1, 36}, {2, 60}, {5, 55}, {14, 70}, {15, 72}, {20, 61},
                            {21, 57}, {24, 69}, {29, 71}, {4, 4}, {0, 0}};
    for (const auto &r : remap)
        EXPECT_EQ(r[1], Qvkilda_AddictionalPaperSize(r[0])) << r[0];

    // Both helpers exchange the values their two pointers point to.
    unsigned short a = 1, b = 2;
    SwapUSHORT(&a, &b);
    unsigned int c = 3, d = 4;
    SwapUINT(&c, &d);
    EXPECT_EQ(2, a);
    EXPECT_EQ(1, b);
    EXPECT_EQ(4u, c);
    EXPECT_EQ(3u, d);
}

} // namespace
