// Media, input-slot, resolution and page-size tables per device family, and
// the look-ups through the series' row.
#include "velora_print_pclxl.h"

#include "series_rules.h"

#include <cstdlib>
#include <cstring>

namespace {

// Page sizes as name, width and height, in whole points (Letter is 612 x 792). Name look-ups take
// the first row beginning with the query, so order matters. "A3" is found before "A3Wide", and
// "Folio" always yields 612 x 936. The second "Folio" row is reachable only by dimensions.
const pagesize_attributes g_pagesize_attr_list[] = {
    {"Letter", 612, 792, 0}, {"Legal", 612, 1008, 0}, {"Oficio", 612, 965, 0}, {"A3", 842, 1191, 0},
    {"A4", 595, 842, 0}, {"A5", 420, 595, 0}, {"A6", 297, 419, 0}, {"SRA3", 907, 1276, 0},
    {"Env9", 279, 639, 0}, {"Env10", 297, 684, 0}, {"EnvC5", 459, 649, 0}, {"EnvDL", 312, 624, 0},
    {"Big8K", 765, 1105, 0}, {"16K", 524, 737, 0}, {"Big16K", 553, 765, 0}, {"32K", 369, 524, 0},
    {"Big32K", 383, 553, 0}, {"ISOB5", 499, 709, 0}, {"Folio", 612, 936, 0}, {"Folio", 595, 935, 0},
    {"FanFoldGermanLegal", 612, 936, 0}, {"Executive", 522, 756, 0}, {"A3Wide", 864, 1296, 0},
    {"B4", 728, 1031, 0}, {"B5", 516, 729, 0}, {"B6", 354, 499, 0}, {"JISB6", 363, 516, 0},
    {"Ledger", 792, 1224, 0}, {"Statement", 396, 612, 0}, {"Invoice", 396, 612, 0}, {"Postcard", 283, 420, 0},
    {"EnvMonarch", 279, 540, 0}, {"EnvC6", 323, 459, 0}, {"ZL", 340, 652, 0},
    {"DoublePostcardRotated", 419, 566, 0}, {"Yougata4", 297, 666, 0}, {"Younaga3", 340, 666, 0},
    {"Nagagata3", 348, 666, 0}, {"Yougata2", 331, 467, 0}, {"8K", 765, 1106, 0},
};

// Each row pairs a choice with the text returned alongside it. Because matching is by prefix, a
// shorter choice placed first shadows longer ones for that query. "Thick" finds "Thick", not
// "Thicker", and "Card" finds "Card", not "Cardstock".
const mediatype_attributes g_velora_mediatype_attr_list[] = {
    {"Plain", "Plain"}, {"Labels", "Labels"}, {"Heavy", "Heavy"}, {"Light", "Light"},
    {"Thick", "Tough"}, {"Kleenex", "TISSUE"}, {"Bond", "Bond"}, {"Recycled", "RECYCLED"},
    {"Card", "Card Stock"}, {"Glossy", "Glossy Paper"}, {"Envelope", "ENVELOPE"},
    {"Transparency", "TRANSPARENCY"}, {"Cardstock", "CARDSTOCK"}, {"Thicker", "TOUGHER"},
};

// "Cardstock" appears twice; the first row is the one found.
const mediatype_attributes g_velora_r_mediatype_attr_list[] = {
    {"Plain", "Plain"}, {"Labels", "Labels"}, {"Heavy", "Heavy"}, {"Light", "Light"},
    {"Thick", "Tough"}, {"Kleenex", "Thin Paper"}, {"Bond", "Bond"}, {"Recycled", "Recycled"},
    {"Card", "Card Stock"}, {"Glossy", "Glossy Paper"}, {"Envelope", "ENVELOPE"},
    {"Transparency", "Transparency"}, {"Cardstock", "CARDSTOCK"}, {"Thicker", "TOUGHER"},
    {"Tough", "Tough"}, {"Tissue", "Tissue"}, {"Cardstock", "Card Stock"}, {"Thick1", "THICK1"},
    {"Thick2", "THICK2"}, {"Thick3", "THICK3"}, {"Thick4", "THICK4"}, {"Film", "FILM"}, {"Tab", "TAB"},
    {"Postcard", "POSTCARD"},
};

// "Plain" and "Thick1" come before "Plain+" and "Thick1+", so those queries land on the base rows.
// Only "Plain+" or "Thick1+" reach the others.
const mediatype_attributes g_velora_pesko_mediatype_attr_list[] = {
    {"Plain", "Plain"}, {"Plain+", "Mid Weight"}, {"Thick1", "Heavy"}, {"Thick1+", "Heavy1P"},
    {"Thick2", "Extra Heavy"}, {"Thick3", "Heavy3"}, {"Thick4", "Heavy4"}, {"Film", "Transparency"},
    {"Postcard", "Card Stock"}, {"Envelope", "Envelope"}, {"Labels", "Labels"}, {"Tab", "Light"},
};

// This table has no bare "Plain" row, so a "Plain" query matches "Plain1", the first row beginning
// with it.
const mediatype_attributes g_velora_hesta_mediatype_attr_list[] = {
    {"Thin", "Light"}, {"Recycled", "Recycled"}, {"Plain1", "Plain"}, {"Plain2", "Mid Weight"},
    {"Thick1", "Heavy"}, {"Thick2", "Extra Heavy"}, {"Thick3", "Heavy3"}, {"Envelope", "Envelope"},
    {"PostCard", "Card Stock"}, {"Labels", "Labels"},
};

const mediatype_attributes g_velora_mirra_mediatype_attr_list[] = {
    {"Plain", "Plain"}, {"Labels", "Labels"}, {"Heavy", "Heavy"}, {"Light", "Light"},
    {"Thick", "Tough"}, {"Kleenex", "Thin Paper"}, {"Bond", "Bond"}, {"Recycled", "Recycled"},
    {"Card", "Card Stock"}, {"Glossy", "Glossy Paper"}, {"Envelope", "Envelope"},
};

const mediatype_attributes g_velora_ivro_mediatype_attr_list[] = {
    {"Thin", "Light"}, {"Plain1", "Plain"}, {"Plain2", "Mid Weight"}, {"Thick1", "Heavy"},
    {"Thick2", "Extra Heavy"}, {"Thick3", "Heavy3"}, {"Envelope", "Envelope"}, {"PostCard", "Card Stock"},
    {"Glosslab", "Gloss Lab"}, {"Mattelab", "Matte Lab"}, {"Film", "Transparency"},
};

const mediatype_attributes g_velora_ossi_mediatype_attr_list[] = {
    {"Plain", "Plain"}, {"Thick1", "Heavy"}, {"Thin", "Light"}, {"Labels", "Labels"},
    {"Envelope", "Envelope"}, {"Film", "Transparency"}, {"PostCard", "Card Stock"},
};

// Each slot name maps to a number, and several names share one; for example, "ManualFeed" and
// "Manual" both give 2. "Default" precedes "Default1", so a "Default" query finds the first.
const inputslot_attributes g_velora_inputslot_attr_list[] = {
    {"Default", 0}, {"Default1", 0}, {"AutoSelect", 1}, {"ManualFeed", 2}, {"Manual", 2},
    {"MultiPurposeTray", 3}, {"MultifunTray", 3}, {"MultipurposeFeeder", 3}, {"UpperCassette", 4},
    {"LowerCassette", 5}, {"EnvelopeTray", 6}, {"ThirdCassette", 7}, {"Tray1", 3}, {"Tray2", 4},
    {"Tray3", 7}, {"Tray4", 10}, {"Tray5", 11}, {"Tray6", 6}, {"AutoFeed", 4}, {"OptTray1", 9},
    {"OptTray2", 10}, {"TolvaTray1", 4}, {"TolvaTray2", 5}, {"TolvaTray3", 253}, {"TolvaTray4", 254},
    {"TolvaTray5", 255},
};

// Uses the same names as the standard table from "Default" to "Tray6", but the tray numbers
// differ: "Tray1" gives 4 here and 3 there.
const inputslot_attributes g_velora_r_inputslot_attr_list[] = {
    {"Default", 0}, {"Default1", 0}, {"AutoSelect", 1}, {"ManualFeed", 2}, {"Manual", 2},
    {"MultiPurposeTray", 3}, {"MultifunTray", 3}, {"MultipurposeFeeder", 3}, {"UpperCassette", 4},
    {"LowerCassette", 5}, {"EnvelopeTray", 6}, {"ThirdCassette", 7}, {"Tray1", 4}, {"Tray2", 9},
    {"Tray3", 10}, {"Tray4", 11}, {"Tray5", 11}, {"Tray6", 6}, {"KTray1", 4}, {"KTray2", 5},
    {"KTray3", 6}, {"KTray4", 7}, {"Externallctin", 8}, {"Externallctout", 9},
};

// Like the hesta, ivro and ossi tables, this one has no "Default" row, so a "Default" query finds
// nothing in it.
const inputslot_attributes g_velora_garu_inputslot_attr_list[] = {
    {"AutoSelect", 1}, {"Tray1", 8}, {"Tray2", 10}, {"Tray3", 6}, {"Tray4", 7},
    {"MultipurposeFeeder", 3}, {"Externallctin", 11},
};

const inputslot_attributes g_velora_hesta_inputslot_attr_list[] = {
    {"AutoSelect", 1}, {"Standard", 8}, {"MultiPurposeTray", 3}, {"Tray1", 9}, {"Tray2", 10},
};

const inputslot_attributes g_velora_mirra_inputslot_attr_list[] = {
    {"Default", 0}, {"Default1", 0}, {"AutoSelect", 1}, {"ManualFeed", 2}, {"Manual", 2},
    {"MultiPurposeTray", 3}, {"MultifunTray", 3}, {"MultipurposeFeeder", 3}, {"UpperCassette", 4},
    {"LowerCassette", 5}, {"EnvelopeTray", 6}, {"ThirdCassette", 7}, {"Tray1", 4}, {"Tray2", 5},
    {"Tray3", 7}, {"Tray4", 10}, {"Tray5", 11}, {"Tray6", 6}, {"NorvaTray1", 17}, {"NorvaTray2", 18},
    {"NorvaTray3", 19}, {"NorvaTray4", 20}, {"NorvaManual", 21},
};

const inputslot_attributes g_velora_ivro_inputslot_attr_list[] = {
    {"AutoSelect", 1}, {"Standard", 8}, {"MultiPurposeTray", 3},
};

const inputslot_attributes g_velora_ossi_inputslot_attr_list[] = {
    {"AutoSelect", 1}, {"Manual", 2}, {"Standard", 8}, {"Tray1", 9}, {"Tray2", 10}, {"MultiPurposeTray", 3},
};

// The standard table renders a 1200 dpi choice at 600 dpi.
const resolution_attributes g_velora_resolution_attr_list[] = {
    {"600x600dpi", 600, 600, 300, 300, 0}, {"1200x1200dpi", 600, 600, 300, 300, 1},
};

// Here "1200x1200dpi" keeps its 1200 values. "2400x600dpi" carries the 600 and 300 values with its
// own index 2.
const resolution_attributes g_velora_r_resolution_attr_list[] = {
    {"600x600dpi", 600, 600, 300, 300, 0}, {"1200x1200dpi", 1200, 1200, 600, 600, 1},
    {"2400x600dpi", 600, 600, 300, 300, 2},
};

const resolution_attributes g_velora_mirra_resolution_attr_list[] = {
    {"600x600dpi", 600, 600, 300, 300, 0}, {"1200x1200dpi", 1200, 1200, 600, 600, 1},
};

// Has the same rows as the mirra table, so either resolves a choice identically.
const resolution_attributes g_velora_norva_resolution_attr_list[] = {
    {"600x600dpi", 600, 600, 300, 300, 0}, {"1200x1200dpi", 1200, 1200, 600, 600, 1},
};

// First row whose choice begins with the given text (case-sensitive).
template <typename Row> const Row *find_choice(const Row *rows, int count, const char *choice)
{
    // An empty choice is refused because strncmp with length 0 would match the first row of any
    // table.
    if (!rows || !choice || !*choice)
        return nullptr;
    size_t n = strlen(choice);
    // The row's choice must begin with the query, not the reverse. "A4" finds "A4", "A" finds
    // "A3", and "A4Rotated" finds nothing in the page-size table. The comparison is
    // case-sensitive.
    for (int i = 0; i < count; i++)
        if (strncmp(rows[i].choice, choice, n) == 0)
            return &rows[i];
    return nullptr;
}

template <typename Row, size_t N> const Row *find_in(const Row (&rows)[N], const char *choice)
{
    return find_choice(rows, (int)N, choice);
}

// Compile-time row count, used by the table macro and get_pagesize_table.
template <typename Row, size_t N> constexpr int rows_in(const Row (&)[N])
{
    return (int)N;
}

// A null table yields a null row pointer and a count of 0, which find_choice then treats as no
// match.
template <typename Table> auto whole(const Table *table, int *count) -> decltype(table->rows)
{
    if (count)
        *count = table ? table->count : 0;
    return table ? table->rows : nullptr;
}

// Case-sensitive, unlike the prefix test used by the option resolvers.
bool begins_with(const char *text, const char *prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

}  // namespace

// Each exported table pairs a list with its compile-time row count.
#define VELORA_TABLE(list) {list, rows_in(list)}
const inputslot_table g_velora_inputslot_table = VELORA_TABLE(g_velora_inputslot_attr_list);
const inputslot_table g_velora_r_inputslot_table = VELORA_TABLE(g_velora_r_inputslot_attr_list);
const inputslot_table g_velora_garu_inputslot_table = VELORA_TABLE(g_velora_garu_inputslot_attr_list);
const inputslot_table g_velora_hesta_inputslot_table = VELORA_TABLE(g_velora_hesta_inputslot_attr_list);
const inputslot_table g_velora_mirra_inputslot_table = VELORA_TABLE(g_velora_mirra_inputslot_attr_list);
const inputslot_table g_velora_ivro_inputslot_table = VELORA_TABLE(g_velora_ivro_inputslot_attr_list);
const inputslot_table g_velora_ossi_inputslot_table = VELORA_TABLE(g_velora_ossi_inputslot_attr_list);
const mediatype_table g_velora_mediatype_table = VELORA_TABLE(g_velora_mediatype_attr_list);
const mediatype_table g_velora_r_mediatype_table = VELORA_TABLE(g_velora_r_mediatype_attr_list);
const mediatype_table g_velora_pesko_mediatype_table = VELORA_TABLE(g_velora_pesko_mediatype_attr_list);
const mediatype_table g_velora_hesta_mediatype_table = VELORA_TABLE(g_velora_hesta_mediatype_attr_list);
const mediatype_table g_velora_mirra_mediatype_table = VELORA_TABLE(g_velora_mirra_mediatype_attr_list);
const mediatype_table g_velora_ivro_mediatype_table = VELORA_TABLE(g_velora_ivro_mediatype_attr_list);
const mediatype_table g_velora_ossi_mediatype_table = VELORA_TABLE(g_velora_ossi_mediatype_attr_list);
const resolution_table g_velora_resolution_table = VELORA_TABLE(g_velora_resolution_attr_list);
const resolution_table g_velora_r_resolution_table = VELORA_TABLE(g_velora_r_resolution_attr_list);
const resolution_table g_velora_mirra_resolution_table = VELORA_TABLE(g_velora_mirra_resolution_attr_list);
const resolution_table g_velora_norva_resolution_table = VELORA_TABLE(g_velora_norva_resolution_attr_list);
#undef VELORA_TABLE

const mediatype_attributes *get_velora_mediatype_attr(const char *c) { return find_in(g_velora_mediatype_attr_list, c); }
const mediatype_attributes *get_velora_r_mediatype_attr(const char *c) { return find_in(g_velora_r_mediatype_attr_list, c); }
const mediatype_attributes *get_velora_pesko_mediatype_attr(const char *c) { return find_in(g_velora_pesko_mediatype_attr_list, c); }
const mediatype_attributes *get_velora_hesta_mediatype_attr(const char *c) { return find_in(g_velora_hesta_mediatype_attr_list, c); }
const mediatype_attributes *get_velora_mirra_mediatype_attr(const char *c) { return find_in(g_velora_mirra_mediatype_attr_list, c); }
const mediatype_attributes *get_velora_ivro_mediatype_attr(const char *c) { return find_in(g_velora_ivro_mediatype_attr_list, c); }
const mediatype_attributes *get_velora_ossi_mediatype_attr(const char *c) { return find_in(g_velora_ossi_mediatype_attr_list, c); }

const inputslot_attributes *get_velora_inputslot_attr(const char *c) { return find_in(g_velora_inputslot_attr_list, c); }
const inputslot_attributes *get_velora_r_inputslot_attr(const char *c) { return find_in(g_velora_r_inputslot_attr_list, c); }
const inputslot_attributes *get_velora_garu_inputslot_attr(const char *c) { return find_in(g_velora_garu_inputslot_attr_list, c); }
const inputslot_attributes *get_velora_hesta_inputslot_attr(const char *c) { return find_in(g_velora_hesta_inputslot_attr_list, c); }
const inputslot_attributes *get_velora_mirra_inputslot_attr(const char *c) { return find_in(g_velora_mirra_inputslot_attr_list, c); }
const inputslot_attributes *get_velora_ivro_inputslot_attr(const char *c) { return find_in(g_velora_ivro_inputslot_attr_list, c); }
const inputslot_attributes *get_velora_ossi_inputslot_attr(const char *c) { return find_in(g_velora_ossi_inputslot_attr_list, c); }

const resolution_attributes *get_velora_resolution_attr(const char *c) { return find_in(g_velora_resolution_attr_list, c); }
const resolution_attributes *get_velora_r_resolution_attr(const char *c) { return find_in(g_velora_r_resolution_attr_list, c); }
const resolution_attributes *get_velora_mirra_resolution_attr(const char *c) { return find_in(g_velora_mirra_resolution_attr_list, c); }
const resolution_attributes *get_velora_norva_resolution_attr(const char *c) { return find_in(g_velora_norva_resolution_attr_list, c); }

const pagesize_attributes *get_velora_pagesize_attr(const char *c) { return find_in(g_pagesize_attr_list, c); }

// Matches by size, and the first row wins. A nonzero orientation swaps each row's width and height
// before comparing. Heights must lie within 5 points, and widths within 5, or 14 for Big16K. So
// 842 x 595 with orientation 1 gives "A4", and 560 x 765 upright gives "Big16K". 612 x 936 gives
// "Folio" ahead of the equal "FanFoldGermanLegal" row. A zero width or height returns null.
const char *get_velora_pagesize_attr_by_attr(int width, int height, int orientation)
{
    if (width == 0 || height == 0)
        return nullptr;
    for (const pagesize_attributes &row : g_pagesize_attr_list) {
        int row_width = orientation ? row.height : row.width;
        int row_height = orientation ? row.width : row.height;
        int width_slack = begins_with(row.choice, "Big16K") ? 14 : 5;
        if (abs(row_width - width) <= width_slack && abs(row_height - height) <= 5)
            return row.choice;
    }
    return nullptr;
}

// The booklet sheet holds two pages side by side: the next size up.
const pagesize_attributes *get_velora_pamphlet_pagesize_attr(const char *choice)
{
    // The choice is mapped by case-sensitive prefix: "A5..." to A4, "A4..." to A3 and "Big16K..."
    // to Big8K. Any other size returns null.
    if (!choice)
        return nullptr;
    const char *sheet = nullptr;
    if (begins_with(choice, "A5"))
        sheet = "A4";
    else if (begins_with(choice, "A4"))
        sheet = "A3";
    else if (begins_with(choice, "Big16K"))
        sheet = "Big8K";
    if (!sheet)
        return nullptr;
    const int count = (int)(sizeof g_pagesize_attr_list / sizeof g_pagesize_attr_list[0]);
    // The sheet name is also found by prefix. "A3" lands on "A3" rather than "A3Wide" because that
    // row comes first.
    for (int i = 1; i < count; i++)
        if (begins_with(g_pagesize_attr_list[i].choice, sheet))
            return &g_pagesize_attr_list[i];
    return nullptr;
}

// count may be null. The table pointer is returned either way.
const pagesize_attributes *get_pagesize_table(int *count)
{
    if (count)
        *count = rows_in(g_pagesize_attr_list);
    return g_pagesize_attr_list;
}

// The series rules pick which table applies. An unknown series, or a rule with no slot table,
// gives null rows and a count of 0.
const inputslot_attributes *get_inputslot_table(velora_model_series series, int *count)
{
    const velora_series_rules *rules = get_velora_series_rules(series);
    return whole(rules ? rules->slots : nullptr, count);
}

const mediatype_attributes *get_mediatype_table(velora_model_series series, int *count)
{
    const velora_series_rules *rules = get_velora_series_rules(series);
    return whole(rules ? rules->media : nullptr, count);
}

const resolution_attributes *get_resolution_table(velora_model_series series, int *count)
{
    const velora_series_rules *rules = get_velora_series_rules(series);
    return whole(rules ? rules->resolutions : nullptr, count);
}

// Looks up the series table, then searches it by prefix. Returns null when the series has no table
// or the choice is empty or unmatched.
const inputslot_attributes *get_inputslot_attr(velora_model_series series, const char *choice)
{
    int count = 0;
    const inputslot_attributes *rows = get_inputslot_table(series, &count);
    return find_choice(rows, count, choice);
}

const mediatype_attributes *get_mediatype_attr(velora_model_series series, const char *choice)
{
    int count = 0;
    const mediatype_attributes *rows = get_mediatype_table(series, &count);
    return find_choice(rows, count, choice);
}

const resolution_attributes *get_resolution_attr(velora_model_series series, const char *choice)
{
    int count = 0;
    const resolution_attributes *rows = get_resolution_table(series, &count);
    return find_choice(rows, count, choice);
}
