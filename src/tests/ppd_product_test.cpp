// The PPDs are made from the product table: every model has one, each one
// names its row, and each of its choices is one the filters can translate.
#include "velora_print_pclxl.h"
#include "velora_printer_internal.h"

#include "scoped_env.h"
#include "temp_dir.h"
#include "test_files.h"

#include <cups/ppd.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>

namespace {

// Builds the expected PPD file name from a row's MDL piece. It takes the text after the first ':',
// drops the trailing ';', lowercases it and turns spaces into dashes, so "MDL:LR2600 Plus;" gives
// "kest-lr2600-plus.ppd". It relies on the piece holding a ':' and ending in ';', which the
// product table test checks for every row.
std::string file_name_of(const velora_product_properties &row)
{
    std::string code = strchr(row.device_id_mdl, ':') + 1;
    code.pop_back();  // the ";"
    std::string name = "kest-";
    for (char c : code)
        name += c == ' ' ? '-' : (char)tolower((unsigned char)c);
    return name + ".ppd";
}

}  // namespace

TEST(GeneratedPpds, OnePerModelNamingItsRow)
{
    std::set<std::string> names;
    for (const velora_product_properties &row : g_support_printers) {
        const std::string name = file_name_of(row);
        // Firmware rows share their model's MDL and so its name. Repeats are skipped, so each PPD
        // is opened once and checked against the first row that yields that name.
        if (!names.insert(name).second)
            continue;
        SCOPED_TRACE(name);
        ppd_file_t *ppd = ppdOpenFile(generated_ppd(name).c_str());
        ASSERT_NE(ppd, nullptr);
        EXPECT_STREQ(ppd->shortnickname, row.short_nick_name);
        // The nickname lookup must return this very row, not just an equal one, so the first row
        // of each model is the one the nickname finds.
        EXPECT_EQ(query_velora_product_properties_by_shortnickname(ppd->shortnickname), &row);
        ppd_attr_t *id = ppdFindAttr(ppd, "1284DeviceID", nullptr);
        ASSERT_NE(id, nullptr);
        // This only requires that the PPD's own 1284DeviceID resolves to some row; it does not
        // have to be this row.
        EXPECT_EQ(query_velora_product_properties_by_1284(id->value) != nullptr, true);
        ppd_attr_t *filter = ppdFindAttr(ppd, "cupsFilter2", nullptr);
        ASSERT_NE(filter, nullptr);
        // Series jotta and kilda must name gdifilter in cupsFilter2, and every other series must
        // name xlfilter. The leading space keeps the match at the start of the program word.
        bool gdi = row.model_series == model_jotta || row.model_series == model_kilda;
        EXPECT_NE(strstr(filter->value, gdi ? " gdifilter" : " xlfilter"), nullptr);
        ppdClose(ppd);
    }
    // Rows of firmware generations share the PPD of their model.
    EXPECT_EQ(names.size(), 117u);
}

TEST(GeneratedPpds, EveryChoiceTranslates)
{
    std::set<std::string> seen;
    for (const velora_product_properties &row : g_support_printers) {
        const std::string name = file_name_of(row);
        if (!seen.insert(name).second)
            continue;
        SCOPED_TRACE(name);
        ppd_file_t *ppd = ppdOpenFile(generated_ppd(name).c_str());
        ASSERT_NE(ppd, nullptr);
        const velora_model_series series = row.model_series;
        int count = 0;
        ppd_option_t *slots = ppdFindOption(ppd, "InputSlot");
        // Slot and media choices are checked only when the series has a translation table. Without
        // one the loop condition fails at once and the choices are not checked. The count written
        // by the table getters is not used here.
        for (int i = 0; slots && get_inputslot_table(series, &count) && i < slots->num_choices; i++)
            EXPECT_NE(get_inputslot_attr(series, slots->choices[i].choice), nullptr) << slots->choices[i].choice;
        ppd_option_t *media = ppdFindOption(ppd, "MediaType");
        for (int i = 0; media && get_mediatype_table(series, &count) && i < media->num_choices; i++)
            EXPECT_NE(get_mediatype_attr(series, media->choices[i].choice), nullptr) << media->choices[i].choice;
        ppd_option_t *res = ppdFindOption(ppd, "PrinterResolution");
        // Resolutions are checked for every series, with no test for a table first.
        for (int i = 0; res && i < res->num_choices; i++)
            EXPECT_NE(get_resolution_attr(series, res->choices[i].choice), nullptr) << res->choices[i].choice;
        for (int i = 0; i < ppd->num_sizes; i++) {
            const ppd_size_t &size = ppd->sizes[i];
            // Custom has no fixed width or length in the page size table, so it is skipped.
            if (!strcmp(size.name, "Custom"))
                continue;
            const pagesize_attributes *attr = get_velora_pagesize_attr(size.name);
            EXPECT_NE(attr, nullptr) << size.name;
            // This skips the dereference of attr after the expectation above has already failed.
            if (!attr)
                continue;
            // The PPD sizes are in points and are truncated to int before they are compared with
            // the table.
            EXPECT_EQ((int)size.width, attr->width) << size.name;
            EXPECT_EQ((int)size.length, attr->height) << size.name;
        }
        EXPECT_TRUE(ppd->variable_sizes);
        ppdClose(ppd);
    }
}
