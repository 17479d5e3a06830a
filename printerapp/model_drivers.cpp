// The drivers read back from the PPD text the CUPS queues use, so both offer
// the same sizes, sources, types, duplex, colour and resolutions.
#include "model_drivers.h"

#include "ppd_writer.h"

#include <cups/ppd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

// The drivers from the last load that succeeded. A failed load leaves this list unchanged, because
// the new list is moved in only at the end. Pointers from find_model_driver point into it, so the
// next successful load invalidates them.
std::vector<ModelDriver> g_drivers;

// PPD slot and media-type names with a standard IPP keyword; the others are
// offered under their own name in IPP keyword form.
const IppChoice kSourceNames[] = {
    {"auto", "AutoSelect"},      {"auto", "Default"},          {"manual", "ManualFeed"},
    {"manual", "Manual"},        {"manual", "NorvaManual"},    {"by-pass-tray", "MultiPurposeTray"},
    {"by-pass-tray", "MultipurposeFeeder"}, {"by-pass-tray", "MultifunTray"}, {"main", "Standard"},
    {"main", "AutoFeed"},        {"large-capacity", "Externallctin"},
};
// Several PPD names may share one keyword. add_named_choices gives any later choice that collides
// its own keyword form instead.
const IppChoice kTypeNames[] = {
    {"stationery", "Plain"},   {"stationery", "Plain1"},  {"stationery-lightweight", "Light"},
    {"stationery-lightweight", "Thin"}, {"stationery-heavyweight", "Heavy"},
    {"stationery-recycled", "Recycled"}, {"labels", "Labels"}, {"envelope", "Envelope"},
    {"transparency", "Transparency"}, {"transparency", "Film"}, {"cardstock", "Cardstock"},
    {"cardstock", "Card"},
};

// "Tray2" and "NorvaTray2" are "tray-2"; otherwise the lower-case name with
// "+" spelled out.
std::string keyword_of(const std::string &ppd)
{
    // Steps back over trailing digits. For "NorvaTray2" this stops before "2", and the four
    // characters ahead of it are "Tray", so the result is "tray-2". A name with no digits, or with
    // no "Tray" before them, falls through to lower-casing.
    size_t digits = ppd.size();
    while (digits > 0 && isdigit((unsigned char)ppd[digits - 1]))
        digits--;
    if (digits < ppd.size() && digits >= 4 && ppd.compare(digits - 4, 4, "Tray") == 0)
        return "tray-" + ppd.substr(digits);
    std::string out;
    // For example, "Letter+" becomes "letter-plus". Characters other than letters and "+" are kept
    // as they are.
    for (char c : ppd)
        out += c == '+' ? std::string("-plus") : std::string(1, (char)tolower((unsigned char)c));
    return out;
}

// The first table row with that PPD name wins. Names not in the table fall back to keyword_of.
template <size_t N> std::string ipp_name(const IppChoice (&table)[N], const std::string &ppd)
{
    for (const IppChoice &row : table)
        if (row.ppd == ppd)
            return row.ipp;
    return keyword_of(ppd);
}

bool taken(const std::vector<IppChoice> &list, const std::string &ipp)
{
    return find_ipp_choice(list, ipp.c_str()) != nullptr;
}

// The option's choices, the PPD's default first.
std::vector<std::string> choices_of(ppd_file_t *ppd, const char *keyword)
{
    // An absent option gives an empty list. Otherwise the default comes first, then the other
    // choices in PPD order. Only the default is kept from appearing twice.
    std::vector<std::string> names;
    ppd_option_t *option = ppdFindOption(ppd, keyword);
    if (!option)
        return names;
    names.emplace_back(option->defchoice);
    for (int i = 0; i < option->num_choices; i++)
        if (names.front() != option->choices[i].choice)
            names.emplace_back(option->choices[i].choice);
    return names;
}

// A page size's PWG name: the standard name of the PPD keyword or of its
// dimensions, else an "om_" name made of the keyword and the dimensions.
std::string pwg_size_name(ppd_file_t *ppd, const std::string &choice)
{
    // Looks up the PPD keyword first, then the page's dimensions converted from points to
    // hundredths of a millimetre. A "custom_" match is not accepted as a standard name.
    pwg_media_t *media = pwgMediaForPPD(choice.c_str());
    ppd_size_t *size = ppdPageSize(ppd, choice.c_str());
    if (!media && size)
        media = pwgMediaForSize(PWG_FROM_POINTS(size->width), PWG_FROM_POINTS(size->length));
    if (media && media->pwg && strncmp(media->pwg, "custom_", 7) != 0)
        return media->pwg;
    if (!size)
        return "";
    // The fallback keeps only the keyword's letters and digits, lower-cased, so "Photo 4x6"
    // becomes "photo4x6". pwgFormatSizeName then combines it with "om" and the dimensions. Without
    // a PPD size entry, or if formatting fails, the choice gets no name.
    std::string name;
    for (char c : choice)
        if (isalnum((unsigned char)c))
            name += (char)tolower((unsigned char)c);
    char keyword[128];
    if (!pwgFormatSizeName(keyword, sizeof keyword, "om", name.c_str(), PWG_FROM_POINTS(size->width),
                           PWG_FROM_POINTS(size->length), "mm"))
        return "";
    return keyword;
}

template <size_t N>
void add_named_choices(ppd_file_t *ppd, const char *keyword, const IppChoice (&table)[N],
                       std::vector<IppChoice> &out)
{
    // If the table keyword is already used, the choice tries its own keyword form. If that is also
    // used, the choice is dropped. The default is read first, so it always gets the table keyword.
    for (const std::string &choice : choices_of(ppd, keyword)) {
        std::string ipp = ipp_name(table, choice);
        if (taken(out, ipp))
            ipp = keyword_of(choice);
        if (!taken(out, ipp))
            out.push_back({ipp, choice});
    }
}

int dpi_of(const std::string &choice)
{
    // Takes the leading integer, so "600dpi" gives 600 and "1200x600dpi" gives 1200. A choice not
    // starting with a number gives 0 and is skipped below.
    int x = 0;
    return sscanf(choice.c_str(), "%d", &x) == 1 ? x : 0;
}

void read_offers(ppd_file_t *ppd, ModelDriver &m)
{
    for (const std::string &choice : choices_of(ppd, "PageSize")) {
        // The "Custom" choice is not a size of its own; the variable-size range below covers it.
        // Of two choices with one PWG name, the first is kept.
        std::string pwg = choice == "Custom" ? "" : pwg_size_name(ppd, choice);
        if (!pwg.empty() && !taken(m.sizes, pwg))
            m.sizes.push_back({pwg, choice});
    }
    if (ppd->variable_sizes) {
        char name[128];
        // Index 0 is width and 1 is length, both in hundredths of a millimetre, the units
        // filter_options compares the job's media against.
        for (int i = 0; i < 2; i++) {
            m.custom_min[i] = PWG_FROM_POINTS(ppd->custom_min[i]);
            m.custom_max[i] = PWG_FROM_POINTS(ppd->custom_max[i]);
        }
        if (pwgFormatSizeName(name, sizeof name, "custom", "min", m.custom_min[0], m.custom_min[1], nullptr))
            m.custom_range.emplace_back(name);
        if (pwgFormatSizeName(name, sizeof name, "custom", "max", m.custom_max[0], m.custom_max[1], nullptr))
            m.custom_range.emplace_back(name);
    }
    add_named_choices(ppd, "InputSlot", kSourceNames, m.sources);
    add_named_choices(ppd, "MediaType", kTypeNames, m.types);
    m.duplex = ppdFindOption(ppd, "Duplex") != nullptr;
    m.has_color_model = ppdFindOption(ppd, "ColorModel") != nullptr;
    // If several choices are not "Grayscale", the last one in list order is kept.
    for (const std::string &choice : choices_of(ppd, "ColorModel"))
        if (choice != "Grayscale")
            m.color_choice = choice;
    if (ppdFindOption(ppd, "PrinterResolution")) {
        m.resolution_option = "PrinterResolution";
        // choices_of puts the PPD default first, which is what resolution_choice returns for
        // normal quality.
        for (const std::string &choice : choices_of(ppd, "PrinterResolution"))
            if (dpi_of(choice) > 0)
                m.resolutions.push_back({std::to_string(dpi_of(choice)), choice});
    } else if (ppdFindOption(ppd, "DPI1200")) {
        m.resolution_option = "DPI1200";
        m.resolutions = {{"600", "False"}, {"1200", "True"}};
    }
    // resolution_choice reads front() without a check, so the list must never be empty. With no
    // resolution option, filter_options adds nothing for resolution.
    if (m.resolutions.empty())
        m.resolutions = {{"600", ""}};
    // Converts points to hundredths of a millimetre, rounded. For example, 12 pt gives 423.33 +
    // 0.5, truncated to 423.
    m.margin = (int)(ppd->custom_margins[0] * 2540.0 / 72.0 + 0.5);
}

std::string device_id_of(const velora_product_properties &row)
{
    return std::string(row.device_id_mfg) + row.device_id_mdl + row.device_id_cls + row.device_id_des +
           row.device_id_cid;
}

}  // namespace

bool load_model_drivers(const std::string &ppd_folder, std::string *error)
{
    std::vector<ModelDriver> drivers;
    for (const velora_product_properties *row : ppd_model_rows()) {
        ModelDriver m;
        const std::string file = ppd_file_name(*row);
        // The driver name is the file name without its last four characters.
        m.name = file.substr(0, file.size() - 4);
        m.description = row->short_nick_name;
        m.device_id = device_id_of(*row);
        m.ppd_path = ppd_folder + "/" + file;
        // The PPD is written to disk and then parsed back, so the offers are those of the file
        // itself. Any failure returns false before g_drivers changes; files already written stay
        // on disk.
        const std::string text = make_model_ppd(*row, error);
        if (text.empty())
            return false;
        m.gdi = get_velora_series_rules(row->model_series)->ppd->gdi;
        std::ofstream out(m.ppd_path, std::ios::binary | std::ios::trunc);
        out << text;
        // flush reports whether the whole text could be written.
        if (!out.flush()) {
            *error = "cannot write " + m.ppd_path;
            return false;
        }
        out.close();
        ppd_file_t *ppd = ppdOpenFile(m.ppd_path.c_str());
        if (!ppd) {
            *error = "cannot read " + m.ppd_path;
            return false;
        }
        read_offers(ppd, m);
        ppdClose(ppd);
        drivers.push_back(std::move(m));
    }
    g_drivers = std::move(drivers);
    return true;
}

const std::vector<ModelDriver> &model_drivers()
{
    return g_drivers;
}

const ModelDriver *find_model_driver(const char *name)
{
    // A null name matches no driver.
    for (const ModelDriver &m : g_drivers)
        if (name && m.name == name)
            return &m;
    return nullptr;
}

const IppChoice *find_ipp_choice(const std::vector<IppChoice> &list, const char *ipp)
{
    // Returns the first entry with that keyword, or null for a null keyword or no match.
    for (const IppChoice &c : list)
        if (ipp && c.ipp == ipp)
            return &c;
    return nullptr;
}
