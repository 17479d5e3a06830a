// The option decisions of gdifilter against a PPD made from the product
// table: blank suppression and 1200 dpi by value, the option table, the
// option string completed with PPD defaults, and the page rotation rules.
#include "gdi_options.h"

#include "gdi_paper.h"
#include "prnt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class Options : public ::testing::Test {
protected:
    ppd_file_t *ppd = nullptr;
    void SetUp() override
    {
        ppd = ppdOpenFile((std::string(KEST_GENERATED_PPD_DIR) + "/kest-gk300.ppd").c_str());
        ASSERT_NE(nullptr, ppd);
    }
    void TearDown() override { ppdClose(ppd); }

    void fill(PRINT_FUNC_INFO *info, const char *options)
    {
        cups_option_t *opts = nullptr;
        int n = cupsParseOptions(options, 0, &opts);
        ppdMarkDefaults(ppd);
        cupsMarkOptions(ppd, n, opts);
        init_print_func_info(info);
        GetFunctionValue(info, ppd, n, opts);
        cupsFreeOptions(n, opts);
    }
};

TEST_F(Options, BlankSuppressAndDpi1200AreReadByValue)
{
    const struct {
        const char *options;
        int blank, dpi;
    } cases[] = {
        {"", 2, 1},                                  // PPD defaults: off
        {"BlankSuppress DPI1200", 3, 2},
        {"BlankSuppress=True DPI1200=True", 3, 2},
        {"BlankSuppress=False DPI1200=False", 2, 1}, // the name alone does not switch it on
        {"noBlankSuppress noDPI1200", 2, 1},
        {"BlankSuppress=PrinterSetting", 1, 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.blank, isBlankSuppress(c.options, ppd)) << c.options;
        EXPECT_EQ(c.dpi, is1200dpiprint(c.options, ppd)) << c.options;
    }
    EXPECT_EQ(2, isBlankSuppress(nullptr, ppd));
    EXPECT_EQ(1, is1200dpiprint(nullptr, ppd));
}

TEST_F(Options, TableTakesPpdChoicesAndJobOptions)
{
    PRINT_FUNC_INFO info[FUNC_COUNT];
    fill(info, "Duplex=DuplexTumble MediaType=Thick2 InputSlot=Tray2 TonerMode=True Density=4 "
               "NegativePrint=True FineMode=True");
    EXPECT_EQ(2, info[AUTODUPLEX].value);
    EXPECT_EQ(10, info[MediaType].value);
    EXPECT_EQ(4, info[INPUTSLOT].value);
    EXPECT_EQ(1, info[TONERMODE].value);
    EXPECT_EQ(4, info[DENSITY].value);
    EXPECT_EQ(1, info[NEGATIVEPRINT].value);
    EXPECT_EQ(1, info[FINEMODE].value); // not in the PPD: the job's option
    EXPECT_EQ(1, info[PrintByKOnly].value);

    fill(info, "");
    EXPECT_EQ(0, info[AUTODUPLEX].value);
    EXPECT_EQ(7, info[MediaType].value); // Plain1
    EXPECT_EQ(0, info[TONERMODE].value);
    EXPECT_EQ(2, info[DENSITY].value);
    EXPECT_EQ(1, info[COLLATE].value);   // the PPD's default
}

TEST_F(Options, OptionStringIsCompletedWithPpdDefaults)
{
    ppd_option_t *density = ppdFindOption(ppd, "Density");
    ASSERT_NE(nullptr, density);
    char *out = checkOptionKey("Duplex=None", ppd);
    ASSERT_NE(nullptr, out);
    EXPECT_STREQ("Duplex=None InputSlot=AutoSelect Density=2", out);
    free(out);
    // Named options are left to the job, however long the string is.
    std::string longOptions(20000, 'x');
    longOptions += " InputSlot=Tray1 noDensity";
    out = checkOptionKey(longOptions.c_str(), ppd);
    EXPECT_EQ(longOptions, out);
    free(out);
}

TEST(Rotation, EvenPagesTurnForDuplexAndLongEdgeAddsAQuarter)
{
    PRINT_FUNC_INFO info[FUNC_COUNT];
    const struct {
        int duplex, imageRotation, platform, kilda, page, feedEdge, want;
    } cases[] = {
        {0, 0, PLATFORM_M, 0, 2, 0, 0},
        {0, 1, PLATFORM_M, 0, 2, 0, 180},
        {1, 0, PLATFORM_M, 0, 1, 0, 0},
        {1, 0, PLATFORM_M, 0, 2, 0, 180},
        {1, 1, PLATFORM_M, 0, 2, 0, 0},
        {2, 0, PLATFORM_C, 0, 2, 0, 0},      // short edge: no turn
        {2, 0, PLATFORM_C, 0, 2, 0x40, 270}, // short edge fed long edge first
        {1, 0, PLATFORM_Z, 1, 4, 0x40, 90},
    };
    for (const auto &c : cases) {
        init_print_func_info(info);
        info[AUTODUPLEX].value = c.duplex;
        info[IMAGEROTATION].value = c.imageRotation;
        isQvkilda = c.kilda;
        EXPECT_EQ(c.want, getRotation(info, c.platform, 0, c.feedEdge, c.page, 0))
            << "duplex " << c.duplex << " page " << c.page << " feed " << c.feedEdge;
    }
    isQvkilda = 0;
}

} // namespace
