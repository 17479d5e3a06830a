/*
 * Tests the per-series lookup tables for input slots, media types and resolutions, and the page
 * size table searched by name, by measured size and for a booklet sheet. Each table-driven test
 * lists cases with a sentinel (-1, a null name or a resolution of 0) meaning the lookup must
 * return null. The series and choice are streamed into each failure message so a failing row can
 * be found.
 */
#include "velora_print_pclxl.h"

#include <gtest/gtest.h>

#include <string>

TEST(MediaTables, SlotsPerSeries)
{
    struct Case {
        velora_model_series series;
        const char *choice;
        int position;  // -1: no row
    } cases[] = {
        {model_brell, "Tray1", 3},   {model_elki, "Tray1", 4},      {model_garu, "Tray1", 8},
        {model_fenno, "Tray2", 9},   {model_hesta, "Standard", 8},  {model_kilda, "Tray2", 10},
        {model_ivro, "Tray1", -1},   {model_mirra, "NorvaManual", 21}, {model_norva, "Tray2", 5},
        {model_ossi, "Manual", 2},   {model_jotta, "Tray1", -1},    {model_arvo, "AutoSelect", -1},
        {model_unknown, "Tray1", -1}, {model_dunmo, "TolvaTray5", 255}, {model_cadi, "Manual", 2},
        {model_brell, "", -1},       {model_brell, "tray1", -1},    {model_brell, "Tray7", -1},
    };
    // A case expecting no row checks for null and moves on, so row is only dereferenced after
    // ASSERT_NE has stopped a null.
    for (const Case &c : cases) {
        const inputslot_attributes *row = get_inputslot_attr(c.series, c.choice);
        // Choices match exactly: "tray1" differs from "Tray1", and "" or an unlisted slot finds
        // nothing; ivro, jotta, arvo and model_unknown have no row for the choices tried.
        if (c.position < 0) {
            EXPECT_EQ(row, nullptr) << c.series << " " << c.choice;
            continue;
        }
        ASSERT_NE(row, nullptr) << c.series << " " << c.choice;
        EXPECT_EQ(row->media_position, c.position) << c.series << " " << c.choice;
    }
    // A null choice gives null rather than being read.
    EXPECT_EQ(get_inputslot_attr(model_brell, nullptr), nullptr);
}

TEST(MediaTables, MediaPerSeries)
{
    struct Case {
        velora_model_series series;
        const char *choice;
        const char *name;  // null: no row
    } cases[] = {
        {model_elki, "Cardstock", "CARDSTOCK"},  {model_brell, "Kleenex", "TISSUE"},
        {model_fenno, "Kleenex", "Thin Paper"},  {model_garu, "Plain+", "Mid Weight"},
        {model_garu, "Thick1+", "Heavy1P"},      {model_garu, "Thick1", "Heavy"},
        {model_hesta, "PostCard", "Card Stock"}, {model_kilda, "Thin", "Light"},
        {model_ivro, "Mattelab", "Matte Lab"},   {model_mirra, "Envelope", "Envelope"},
        {model_norva, "Glossy", "Glossy Paper"}, {model_ossi, "Film", "Transparency"},
        {model_lumo, "Thick", "Tough"},          {model_jotta, "Plain", nullptr},
        {model_arvo, "Plain", nullptr},          {model_ossi, "Glossy", nullptr},
        {model_elki, "Thick", "Tough"},  // a prefix finds the first row it begins
    };
    for (const Case &c : cases) {
        // garu keeps "Thick1" and "Thick1+" as separate rows with different names, while "Plain"
        // on jotta or arvo, or "Glossy" on ossi, has no row.
        const mediatype_attributes *row = get_mediatype_attr(c.series, c.choice);
        if (!c.name) {
            EXPECT_EQ(row, nullptr) << c.series << " " << c.choice;
            continue;
        }
        ASSERT_NE(row, nullptr) << c.series << " " << c.choice;
        EXPECT_STREQ(row->mediatype_name, c.name) << c.series << " " << c.choice;
    }
}

TEST(MediaTables, ResolutionsPerSeries)
{
    struct Case {
        velora_model_series series;
        const char *choice;
        int res, image_res, bit;  // res 0: no row
    } cases[] = {
        {model_brell, "1200x1200dpi", 600, 300, 1},  {model_elki, "1200x1200dpi", 1200, 600, 1},
        {model_fenno, "2400x600dpi", 600, 300, 2},   {model_garu, "1200x1200dpi", 1200, 600, 1},
        {model_mirra, "1200x1200dpi", 1200, 600, 1}, {model_norva, "600x600dpi", 600, 300, 0},
        {model_jotta, "600x600dpi", 600, 300, 0},    {model_mirra, "2400x600dpi", 0, 0, 0},
        {model_arvo, "600x600dpi", 0, 0, 0},
    };
    for (const Case &c : cases) {
        // A row gives the print resolution for both axes, an image-mode resolution and an
        // image-mode bit value. brell maps the 1200x1200dpi choice to 600, fenno maps 2400x600dpi
        // to 600 with bit 2, and mirra has no 2400x600dpi row.
        const resolution_attributes *row = get_resolution_attr(c.series, c.choice);
        if (c.res == 0) {
            EXPECT_EQ(row, nullptr) << c.series << " " << c.choice;
            continue;
        }
        ASSERT_NE(row, nullptr) << c.series << " " << c.choice;
        EXPECT_EQ(row->res_x, c.res);
        EXPECT_EQ(row->res_y, c.res);
        EXPECT_EQ(row->image_mode_res_x, c.image_res);
        EXPECT_EQ(row->image_mode_bit, c.bit);
    }
    // The series-specific helpers answer the same way: 2400x600dpi gives 600, and norva's
    // 1200x1200dpi gives 1200.
    EXPECT_EQ(get_velora_r_resolution_attr("2400x600dpi")->res_x, 600);
    EXPECT_EQ(get_velora_norva_resolution_attr("1200x1200dpi")->res_x, 1200);
}

TEST(PageSizes, ByChoiceAndBySize)
{
    // Sizes are in points: A4 is 595 by 842 and Folio is 936 high; an empty or unlisted name gives
    // null.
    const pagesize_attributes *a4 = get_velora_pagesize_attr("A4");
    ASSERT_NE(a4, nullptr);
    EXPECT_EQ(a4->width, 595);
    EXPECT_EQ(a4->height, 842);
    EXPECT_EQ(get_velora_pagesize_attr("Folio")->height, 936);
    EXPECT_EQ(get_velora_pagesize_attr(""), nullptr);
    EXPECT_EQ(get_velora_pagesize_attr("A7"), nullptr);

    struct Case {
        int width, height, orientation;
        const char *choice;  // null: no row
    } cases[] = {
        {596, 841, 0, "A4"},     {565, 765, 0, "Big16K"}, {612, 936, 0, "Folio"},
        {842, 595, 1, "A4"},     {842, 595, 0, nullptr},  {612, 792, 0, "Letter"},
        {396, 612, 0, "Statement"}, {1000, 1000, 0, nullptr}, {0, 842, 0, nullptr},
        {600, 842, 0, "A4"},     {601, 842, 0, nullptr},  {-595, -842, 0, nullptr},
    };
    for (const Case &c : cases) {
        // The size search allows a small error. A4 is found at 596x841 and at 600x842 but not at
        // 601x842, so the width may be off by 5 points but not 6. The swapped 842x595 is A4 only
        // with orientation 1; zero or negative sizes and 1000x1000 find nothing.
        const char *choice = get_velora_pagesize_attr_by_attr(c.width, c.height, c.orientation);
        if (!c.choice)
            EXPECT_EQ(choice, nullptr) << c.width << "x" << c.height;
        else
            EXPECT_STREQ(choice, c.choice) << c.width << "x" << c.height;
    }
}

TEST(PageSizes, BookletSheet)
{
    // Each job size maps to a larger sheet: A5 to A4, A4 to A3 and Big16K to Big8K; Letter, an
    // empty name and null give null.
    EXPECT_STREQ(get_velora_pamphlet_pagesize_attr("A5")->choice, "A4");
    EXPECT_STREQ(get_velora_pamphlet_pagesize_attr("A4")->choice, "A3");
    EXPECT_STREQ(get_velora_pamphlet_pagesize_attr("Big16K")->choice, "Big8K");
    EXPECT_EQ(get_velora_pamphlet_pagesize_attr("Letter"), nullptr);
    EXPECT_EQ(get_velora_pamphlet_pagesize_attr(""), nullptr);
    EXPECT_EQ(get_velora_pamphlet_pagesize_attr(nullptr), nullptr);
}

TEST(PageSizes, TableOrderMatchesTheRendererCodes)
{
    int count = 0;
    // The count is pinned at 40, with Letter first and 8K last, so adding, removing or reordering
    // rows fails here; every row has orientation 0.
    const pagesize_attributes *rows = get_pagesize_table(&count);
    ASSERT_EQ(count, 40);
    EXPECT_STREQ(rows[0].choice, "Letter");
    EXPECT_STREQ(rows[39].choice, "8K");
    for (int i = 0; i < count; i++)
        EXPECT_EQ(rows[i].orientation, 0);
}
