// From the resolved job options to the renderer context, and from the
// context to the engine's settings record.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "backend_args.h"
#include "velora_print_pclxl_pdfium.h"
#include "velora_xlfilter_context.h"

namespace {

// Describes a one-page PDF for the given series, by default A4 in points (595 x 842). Collate 1
// and one copy are the baseline that each test changes.
struct Fixture {
    velora_printer printer{};
    velora_option_setting setting{};
    page_attributes first{};
    // list holds the address of this object's own first, so a Fixture is used where it was built.
    page_attributes *list[1] = {&first};
    pdf_attributes pdf{};
    velora_xlfilter_context ctx{};

    Fixture(velora_model_series series, int width = 595, int height = 842, int pages = 1)
    {
        printer.model_series = series;
        first.width = width;
        first.height = height;
        pdf.num_pages = pages;
        pdf.page_attr_list = list;
        snprintf(pdf.input_filename, sizeof pdf.input_filename, "in.pdf");
        setting.collate = 1;
        ctx.job_copies = 1;
    }
    // The context is filled from setting, printer and pdf first. The record is then set to its
    // defaults and overwritten from the context, with job id "77".
    Velora_PrintSetting render()
    {
        fill_velora_xlfilter_context(&ctx, &setting, &printer, &pdf, 4, 0);
        Velora_PrintSetting s;
        velora_pclxl_setting_init(&s);
        fill_velora_print_setting(&ctx, "77", &s);
        return s;
    }
};

TEST(RenderSetting, DefaultsOfTheRecord)
{
    Velora_PrintSetting s;
    velora_pclxl_setting_init(&s);
    EXPECT_EQ(s.copies, 1u);
    EXPECT_EQ(s.papersize, SIZE_A4);
    EXPECT_STREQ(s.papertype, "Plain");
    EXPECT_EQ(s.papersource, 1);
    EXPECT_EQ(s.xres, 600);
    EXPECT_EQ(s.yres, 600);
    EXPECT_EQ(s.redblack_type, 4);
    EXPECT_FLOAT_EQ(s.gamma, 1.0f);
}

// Without a gamma the engine gets 0, not the init's 1.0, and the text "77" becomes job id 77.
TEST(RenderSetting, JobWithoutGammaHandsZeroToTheEngine)
{
    Fixture f(model_brell);
    Velora_PrintSetting s = f.render();
    EXPECT_FLOAT_EQ(s.gamma, 0.0f);
    EXPECT_EQ(s.job_id, 77);
    EXPECT_EQ(s.papersize, SIZE_A4);
    EXPECT_TRUE(s.isUseXLine);
}

struct CollateCase {
    velora_model_series series;
    int collate_option; // 0 collate, 1 not, 2 no Collate option in the PPD
    size_t copies;
    int collate;
};

// With 3 copies, the record keeps 3 whenever the queue has a Collate option, and only the collate
// mode differs. The queue without the option gets 1 copy and collate 0.
TEST(RenderSetting, CopiesAndCollation)
{
    const CollateCase cases[] = {
        {model_brell, 0, 3, MODE_COLLATE},     // the encoder collates
        {model_mirra, 0, 3, MODE_NON_COLLATE}, // the device collates
        {model_brell, 1, 3, MODE_NON_COLLATE},
        {model_brell, 2, 1, 0},                // queue without a Collate option
    };
    for (const auto &c : cases) {
        Fixture f(c.series);
        f.setting.collate = c.collate_option;
        // Set after construction, this replaces the Fixture's single copy.
        f.ctx.job_copies = 3;
        Velora_PrintSetting s = f.render();
        EXPECT_EQ(s.copies, c.copies) << c.series << " " << c.collate_option;
        EXPECT_EQ(s.collate, c.collate) << c.series << " " << c.collate_option;
    }
}

TEST(RenderSetting, BookletReverseTakesTheCoverForTheLastSheet)
{
    Fixture f(model_brell);
    f.setting.is_make_additional_reverse = true;
    f.setting.is_cover_print = true;
    snprintf(f.setting.inputslot, sizeof f.setting.inputslot, "Tray2");
    snprintf(f.setting.cover_inputslot, sizeof f.setting.cover_inputslot, "Tray3");
    Velora_PrintSetting s = f.render();
    EXPECT_EQ(s.papersource, 4);       // Tray2 on the standard table
    EXPECT_EQ(s.first_papersource, 4); // the body's
    EXPECT_EQ(s.last_papersource, 7);  // the cover's Tray3
}

TEST(RenderSetting, PageSizeFromTheFirstPage)
{
    // With PPD pointing at a missing file, the queue rules out no size. The variable is removed at
    // the end of the test.
    setenv("PPD", "/nonexistent.ppd", 1); // no PPD to ask: every size counts as offered
    struct Case {
        velora_model_series series;
        int width, height;
        int papersize;
    } cases[] = {
        {model_brell, 420, 595, SIZE_A5},
        {model_brell, 612, 792, SIZE_LETTER},
        {model_brell, 100, 100, SIZE_A4},   // no row: the default stays
        {model_mirra, 100, 100, SIZE_CUSTOM}, // no row: custom for this family
        {model_brell, 842, 595, SIZE_A4},
    };
    // 420 x 595 and 612 x 792 points match A5 and Letter. 100 x 100 matches no row, and the
    // landscape 842 x 595 still maps to A4.
    for (const auto &c : cases) {
        Fixture f(c.series, c.width, c.height);
        // Orientation is set to 1 for a page wider than tall, as a landscape first page carries
        // it.
        f.first.orientation = c.width > c.height ? 1 : 0;
        EXPECT_EQ(f.render().papersize, c.papersize) << c.width << "x" << c.height;
    }
    unsetenv("PPD");
}

TEST(RenderSetting, ManualDuplexOnTheKildaModel)
{
    // Both duplex kinds run on a 7-page kilda job. Long edge expects duplex 0 and short edge
    // MODE_MANUAL_DUPLEX_SHORT_EDGE, and both expect back source 3 and 3 manual-duplex pages.
    for (int duplex : {duplex_long, duplex_short}) {
        Fixture f(model_kilda, 595, 842, 7);
        f.printer.is_kilda_manualduplex_model = true;
        f.setting.duplex_type = duplex;
        Velora_PrintSetting s = f.render();
        EXPECT_EQ(s.duplex, duplex == duplex_long ? 0 : MODE_MANUAL_DUPLEX_SHORT_EDGE);
        EXPECT_EQ(s.back_papersource, 3);
        EXPECT_EQ(s.manualDuplexPageNum, 3u);
    }
}

// The same 1200 dpi choice yields 1200 only on elki and norva. brell gives 600, and arvo keeps the
// default 600.
TEST(RenderSetting, ResolutionByModelSeries)
{
    struct Case {
        velora_model_series series;
        const char *choice;
        int res;
    } cases[] = {
        {model_brell, "1200x1200dpi", 600},
        {model_elki, "1200x1200dpi", 1200},
        {model_norva, "1200x1200dpi", 1200},
        {model_arvo, "1200x1200dpi", 600}, // no table: the default
    };
    for (const auto &c : cases) {
        Fixture f(c.series);
        snprintf(f.setting.resolution, sizeof f.setting.resolution, "%s", c.choice);
        EXPECT_EQ(f.render().xres, c.res) << c.series;
    }
}

// Options, orientation and counts are joined by single spaces, so an empty option string leaves a
// leading space.
TEST(BackendOptions, AppendsOrientationAndActualPagesWithinTheBuffer)
{
    char out[XLBACKEND_OPTIONS_SIZE];
    build_backend_option_string("PageSize=A4", 1, 2, 3, out, sizeof out);
    EXPECT_STREQ(out, "PageSize=A4 Orientation=Landscape actual-pages=2 actual-copies=3");
    build_backend_option_string("", 0, 1, 1, out, sizeof out);
    EXPECT_STREQ(out, " Orientation=Portrait actual-pages=1 actual-copies=1");

    // A full option string is cut, never written past.
    const std::string full(3000, 'o');
    char small[64];
    // Filling with 'x' shows which bytes were written. With size 40, 39 characters and the
    // terminator take indexes 0 to 39, and index 41 stays 'x'.
    memset(small, 'x', sizeof small);
    // 3000 characters fill the buffer at the first copy, so both appends are dropped.
    build_backend_option_string(full.c_str(), 0, 5, 5, small, 40);
    EXPECT_EQ(std::string(small), full.substr(0, 39));
    EXPECT_EQ(small[41], 'x');
    // 30 characters leave room for 9 more, " Orientat", and the counts are then dropped because
    // the buffer is full.
    build_backend_option_string(full.substr(0, 30).c_str(), 0, 5, 5, small, 40);
    EXPECT_EQ(std::string(small), full.substr(0, 30) + " Orientat");
}

} // namespace
