// The table of series rules: one row per series, PPD choices the series'
// tables know, a clean miss for an unknown series, and the rules each series
// has always had.
#include "series_rules.h"
#include "velora_printer_internal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>

namespace {

using Series = std::set<velora_model_series>;

// Runs the predicate over every row of the rules table and collects the series of the rows it
// accepts. The result is a set, so it compares directly with the expected sets.
Series series_where(const std::function<bool(const velora_series_rules &)> &test)
{
    int count = 0;
    const velora_series_rules *rows = get_velora_series_rules_table(&count);
    Series found;
    for (int i = 0; i < count; i++)
        if (test(rows[i]))
            found.insert(rows[i].series);
    return found;
}

// Returns every series from model_arvo up to but not including model_unknown, except those in
// left_out.
Series all_but(const Series &left_out)
{
    Series s;
    for (int v = model_arvo; v < model_unknown; v++)
        if (!left_out.count((velora_model_series)v))
            s.insert((velora_model_series)v);
    return s;
}

// Does a linear search on the choice string. It works for any table type with a count and rows
// that carry a choice.
template <typename Table> bool in_table(const Table *table, const char *choice)
{
    for (int i = 0; i < table->count; i++)
        if (!strcmp(table->rows[i].choice, choice))
            return true;
    return false;
}

}  // namespace

TEST(SeriesRules, OneRowPerSeries)
{
    int count = 0;
    const velora_series_rules *rows = get_velora_series_rules_table(&count);
    // The row count must equal model_unknown. The loops below then forbid duplicate series and
    // require a row for every series, so each series has exactly one row.
    ASSERT_EQ(count, (int)model_unknown);
    std::set<int> seen;
    for (int i = 0; i < count; i++) {
        EXPECT_TRUE(seen.insert(rows[i].series).second) << "two rows for series " << rows[i].series;
        // The lookup by series must return a pointer into this same table.
        EXPECT_EQ(get_velora_series_rules(rows[i].series), &rows[i]);
        ASSERT_NE(rows[i].name, nullptr);
    }
    for (int v = model_arvo; v < model_unknown; v++)
        EXPECT_TRUE(seen.count(v)) << "no row for series " << v;
}

TEST(SeriesRules, UnknownSeriesHasNoRow)
{
    // model_unknown itself, a negative value, 16 and 99 must all miss. count starts at -1 to prove
    // that get_inputslot_table writes 0 even when it returns null.
    for (int v : {(int)model_unknown, -1, 16, 99}) {
        const velora_model_series series = (velora_model_series)v;
        EXPECT_EQ(get_velora_series_rules(series), nullptr) << v;
        EXPECT_STREQ(model_to_string(series), "Unknown series") << v;
        int count = -1;
        EXPECT_EQ(get_inputslot_table(series, &count), nullptr);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(get_resolution_attr(series, "600x600dpi"), nullptr);
    }
}

// Every model of the product table gets a PPD, and every choice a PPD
// offers is one the series' tables translate (host-based series without
// tables pass their choices on as they are).
TEST(SeriesRules, PpdChoicesAreInTheSeriesTables)
{
    // Every product row's series needs a rules row with a PPD description. Lumo has no PPD, which
    // is allowed only because no product row uses lumo.
    for (const velora_product_properties &row : g_support_printers) {
        const velora_series_rules *rules = get_velora_series_rules(row.model_series);
        ASSERT_NE(rules, nullptr) << row.short_nick_name;
        EXPECT_NE(rules->ppd, nullptr) << row.short_nick_name;
    }
    int count = 0;
    const velora_series_rules *rows = get_velora_series_rules_table(&count);
    for (int i = 0; i < count; i++) {
        const velora_series_rules &r = rows[i];
        if (!r.ppd)
            continue;
        SCOPED_TRACE(std::to_string(r.series));
        // For non-GDI PPDs, the PPD offers slots exactly when the series has a slot table, and the
        // same holds for media. Host-based PPDs may offer choices with no table behind them.
        if (!r.ppd->gdi) {
            EXPECT_EQ(r.ppd->slots != nullptr, r.slots != nullptr);
            EXPECT_EQ(r.ppd->media != nullptr, r.media != nullptr);
        }
        // The choice lists end in a null pointer, and a null list is allowed. A series without a
        // table accepts every choice.
        for (const char *const *c = r.ppd->slots; c && *c; c++)
            EXPECT_TRUE(!r.slots || in_table(r.slots, *c)) << *c;
        for (const char *const *c = r.ppd->media; c && *c; c++)
            EXPECT_TRUE(!r.media || in_table(r.media, *c)) << *c;
        // The cover options default to the first slot and media choice.
        if (r.ppd->cover) {
            // The cover options take the first slot and media choices as their defaults, so both
            // lists need at least one entry.
            ASSERT_TRUE(r.ppd->slots && r.ppd->slots[0]);
            ASSERT_TRUE(r.ppd->media && r.ppd->media[0]);
        }
        // xlfilter always renders at a resolution of the series' table.
        if (!r.ppd->gdi && r.slots) {
            EXPECT_NE(r.resolutions, nullptr);
        }
    }
}

// Which series each rule applies to, as the filters and the PPD generator
// have always decided it.
TEST(SeriesRules, RulesApplyToTheirSeries)
{
    // Each case pairs a rule name and its predicate with the exact set of series it must hold for.
    struct Case {
        const char *rule;
        std::function<bool(const velora_series_rules &)> test;
        Series expected;
    } cases[] = {
        {"keep-alive", [](const velora_series_rules &r) { return r.keep_alive; }, {model_elki, model_fenno}},
        {"temp-file clearing", [](const velora_series_rules &r) { return r.clear_temp_files; },
         {model_garu, model_hesta, model_kilda}},
        {"filter log", [](const velora_series_rules &r) { return r.filter_log; }, {model_mirra}},
        {"plain backend options", [](const velora_series_rules &r) { return r.plain_backend_options; }, {model_mirra}},
        {"booklet sheet size", [](const velora_series_rules &r) { return r.booklet_sheet_size; }, {model_norva}},
        {"manual duplex", [](const velora_series_rules &r) { return r.manual_duplex; }, {model_kilda}},
        {"encoder copies",
         [](const velora_series_rules &r) { return r.collated_copies == collated_copies_encoder; },
         {model_brell, model_cadi, model_dunmo, model_lumo}},
        {"encoder copies unless manual duplex",
         [](const velora_series_rules &r) { return r.collated_copies == collated_copies_encoder_unless_manual_duplex; },
         {model_kilda}},
        {"encoder copies of long gonn jobs",
         [](const velora_series_rules &r) { return r.collated_copies == collated_copies_encoder_gonn_long_jobs; },
         {model_fenno}},
        {"page layout", [](const velora_series_rules &r) { return r.page_layout; }, all_but({model_arvo})},
        {"mixed-size duplex", [](const velora_series_rules &r) { return r.mixed_size_duplex; },
         all_but({model_arvo, model_garu, model_hesta, model_kilda})},
        {"blank filler for copies", [](const velora_series_rules &r) { return r.blank_filler == blank_filler_copies; },
         {model_brell, model_cadi, model_dunmo, model_ivro, model_lumo}},
        {"blank filler for manual duplex",
         [](const velora_series_rules &r) { return r.blank_filler == blank_filler_manual_duplex; }, {model_kilda}},
        {"engine mirra", [](const velora_series_rules &r) { return r.engine.mirra; }, {model_mirra}},
        {"engine norva", [](const velora_series_rules &r) { return r.engine.norva; }, {model_norva}},
        {"engine fenno", [](const velora_series_rules &r) { return r.engine.fenno; }, {model_fenno}},
        {"engine hesta", [](const velora_series_rules &r) { return r.engine.hesta; }, {model_hesta, model_kilda}},
        {"engine pesko", [](const velora_series_rules &r) { return r.engine.pesko; },
         {model_garu, model_ivro, model_ossi}},
        {"engine elki", [](const velora_series_rules &r) { return r.engine.elki; }, {model_elki, model_fenno}},
        {"no slot table", [](const velora_series_rules &r) { return !r.slots; }, {model_arvo, model_jotta}},
        {"no resolution table", [](const velora_series_rules &r) { return !r.resolutions; }, {model_arvo}},
        {"host-based PPD", [](const velora_series_rules &r) { return r.ppd && r.ppd->gdi; },
         {model_jotta, model_kilda}},
        {"colour PPD", [](const velora_series_rules &r) { return r.ppd && r.ppd->color; },
         {model_elki, model_fenno, model_mirra, model_norva}},
        {"thin-lines option", [](const velora_series_rules &r) { return r.ppd && r.ppd->thin_lines; }, {model_kilda}},
        {"no PPD", [](const velora_series_rules &r) { return !r.ppd; }, {model_lumo}},
    };
    // The sets must be equal, so a rule that is switched on for one extra series fails just as a
    // missing one does.
    for (const Case &c : cases)
        EXPECT_EQ(series_where(c.test), c.expected) << c.rule;
}

// A few rows whole: the tables they pick and what their PPDs offer.
TEST(SeriesRules, RowsPickTheirFamilyTables)
{
    // Norva borrows mirra's slot and media tables but has its own resolution table. Its PPD lists
    // NorvaTray1 as the second slot and uses 6 PIN digits.
    const velora_series_rules *norva = get_velora_series_rules(model_norva);
    ASSERT_NE(norva, nullptr);
    EXPECT_EQ(norva->slots, &g_velora_mirra_inputslot_table);
    EXPECT_EQ(norva->media, &g_velora_mirra_mediatype_table);
    EXPECT_EQ(norva->resolutions, &g_velora_norva_resolution_table);
    EXPECT_STREQ(norva->ppd->slots[1], "NorvaTray1");
    EXPECT_EQ(norva->ppd->pin_digits, 6);

    // Garu has its own slot table, pesko's media table and the r resolution table, and its PPD
    // offers both large-format and finishing options.
    const velora_series_rules *garu = get_velora_series_rules(model_garu);
    ASSERT_NE(garu, nullptr);
    EXPECT_EQ(garu->slots, &g_velora_garu_inputslot_table);
    EXPECT_EQ(garu->media, &g_velora_pesko_mediatype_table);
    EXPECT_EQ(garu->resolutions, &g_velora_r_resolution_table);
    EXPECT_TRUE(garu->ppd->large_format && garu->ppd->finishing);

    // Ossi uses the general resolution table and has no collate option in its PPD. Its series text
    // is in lowercase.
    const velora_series_rules *ossi = get_velora_series_rules(model_ossi);
    ASSERT_NE(ossi, nullptr);
    EXPECT_EQ(ossi->resolutions, &g_velora_resolution_table);
    EXPECT_FALSE(ossi->ppd->collate);
    EXPECT_STREQ(model_to_string(model_ossi), "ossi series");
}
