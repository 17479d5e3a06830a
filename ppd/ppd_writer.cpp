// PPD text of one model.
#include "ppd_writer.h"

#include "gdi_models.h"

#include "velora_print_pclxl.h"
#include "velora_printer_internal.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace {

using Choices = std::vector<std::pair<std::string, std::string>>;  // keyword, text

enum class ColorKind { mono, color, redblack };

std::vector<std::string> choice_list(const char *const *names)
{
    std::vector<std::string> list;
    for (; names && *names; names++)
        list.emplace_back(*names);
    return list;
}

// The PPD part of a series' row, its choice lists as texts.
struct Profile {
    explicit Profile(const velora_series_rules &row)
        : rules(row), ppd(*row.ppd), slots(choice_list(row.ppd->slots)),
          media(choice_list(row.ppd->media))
    {
    }
    const velora_series_rules &rules;
    const velora_series_ppd &ppd;
    std::vector<std::string> slots;  // InputSlot choices, first is the default
    std::vector<std::string> media;  // MediaType choices, first is the default
};

const int kMarginPt = 12;
const int kMinCustomPt = 72;

const std::vector<std::string> kPageSizes = {"A4", "Letter", "Legal", "A5", "A6", "B5", "Executive", "Folio", "Oficio",
                                             "Statement", "16K", "Big16K", "32K", "Big32K", "Env10", "EnvDL",
                                             "EnvC5", "EnvMonarch", "Postcard"};
const std::vector<std::string> kLargePageSizes = {"A3", "B4", "Ledger", "Big8K", "8K", "SRA3"};

std::string piece_value(const char *piece)
{
    const char *colon = strchr(piece, ':');
    std::string value = colon ? colon + 1 : piece;
    if (!value.empty() && value.back() == ';')
        value.pop_back();
    return value;
}

Choices same_text(const std::vector<std::string> &keywords)
{
    Choices c;
    for (const std::string &k : keywords)
        c.emplace_back(k, k);
    return c;
}

Choices numbers(int first, int last)
{
    Choices c;
    for (int i = first; i <= last; i++)
        c.emplace_back(std::to_string(i), std::to_string(i));
    return c;
}

class Writer {
public:
    std::ostringstream out;
    int order = 10;

    void line(const std::string &text) { out << text << "\n"; }

    void option(const std::string &keyword, const std::string &text, const Choices &choices,
                const std::string &default_choice, const char *ui = "PickOne")
    {
        out << "*OpenUI *" << keyword << "/" << text << ": " << ui << "\n";
        out << "*OrderDependency: " << order++ << " AnySetup *" << keyword << "\n";
        out << "*Default" << keyword << ": " << default_choice << "\n";
        for (const auto &c : choices)
            out << "*" << keyword << " " << c.first << "/" << c.second << ": \"\"\n";
        out << "*CloseUI: *" << keyword << "\n";
    }

    void boolean(const std::string &keyword, const std::string &text, bool default_value = false)
    {
        option(keyword, text, {{"False", "Off"}, {"True", "On"}}, default_value ? "True" : "False", "Boolean");
    }
};

template <typename Table> bool in_table(const Table *table, const std::string &choice)
{
    for (int i = 0; i < table->count; i++)
        if (choice == table->rows[i].choice)
            return true;
    return false;
}

// Every slot and media choice of a PPD must be one its series' table knows
// (a series without a table passes its choices on as they are).
bool check_choices(const Profile &p, std::string *error)
{
    for (const std::string &choice : p.slots)
        if (p.rules.slots && !in_table(p.rules.slots, choice)) {
            *error = "input slot " + choice + " is not in the table of " + p.rules.name;
            return false;
        }
    for (const std::string &choice : p.media)
        if (p.rules.media && !in_table(p.rules.media, choice)) {
            *error = "media type " + choice + " is not in the table of " + p.rules.name;
            return false;
        }
    return true;
}

ColorKind color_kind(const std::string &code, const Profile &p)
{
    if (code.rfind("LR", 0) == 0)
        return ColorKind::redblack;
    return p.ppd.color ? ColorKind::color : ColorKind::mono;
}

void write_page_sizes(Writer &w, bool large)
{
    std::vector<std::string> names = kPageSizes;
    if (large)
        names.insert(names.end(), kLargePageSizes.begin(), kLargePageSizes.end());
    int max_w = 0, max_h = 0;
    Choices choices;
    for (const std::string &n : names) {
        choices.emplace_back(n, n);
        const pagesize_attributes *size = get_velora_pagesize_attr(n.c_str());
        max_w = std::max(max_w, size->width);
        max_h = std::max(max_h, size->height);
    }
    w.option("PageSize", "Media Size", choices, "A4");
    w.out << "*OpenUI *PageRegion/Media Size: PickOne\n*OrderDependency: " << w.order++
          << " AnySetup *PageRegion\n*DefaultPageRegion: A4\n";
    for (const std::string &n : names)
        w.out << "*PageRegion " << n << "/" << n << ": \"\"\n";
    w.out << "*CloseUI: *PageRegion\n*DefaultImageableArea: A4\n";
    for (const std::string &n : names) {
        const pagesize_attributes *s = get_velora_pagesize_attr(n.c_str());
        w.out << "*ImageableArea " << n << "/" << n << ": \"" << kMarginPt << " " << kMarginPt << " "
              << s->width - kMarginPt << " " << s->height - kMarginPt << "\"\n";
    }
    w.out << "*DefaultPaperDimension: A4\n";
    for (const std::string &n : names) {
        const pagesize_attributes *s = get_velora_pagesize_attr(n.c_str());
        w.out << "*PaperDimension " << n << "/" << n << ": \"" << s->width << " " << s->height << "\"\n";
    }
    w.out << "*HWMargins: " << kMarginPt << " " << kMarginPt << " " << kMarginPt << " " << kMarginPt << "\n"
          << "*VariablePaperSize: True\n"
          << "*MaxMediaWidth: \"" << max_w << "\"\n*MaxMediaHeight: \"" << max_h << "\"\n"
          << "*NonUIOrderDependency: 100 AnySetup *CustomPageSize True\n"
          << "*CustomPageSize True: \"pop pop pop <</PageSize[5 -2 roll]/ImageableArea null>>setpagedevice\"\n"
          << "*ParamCustomPageSize Width: 1 points " << kMinCustomPt << " " << max_w << "\n"
          << "*ParamCustomPageSize Height: 2 points " << kMinCustomPt << " " << max_h << "\n"
          << "*ParamCustomPageSize WidthOffset: 3 points 0 0\n"
          << "*ParamCustomPageSize HeightOffset: 4 points 0 0\n"
          << "*ParamCustomPageSize Orientation: 5 int 0 0\n";
}

void write_layout(Writer &w, const Profile &p)
{
    w.boolean("Booklet", "Booklet");
    w.boolean("PamphletPageSize", "Booklet at Page Size");
    w.option("BookletBindEdge", "Booklet Binding Edge", {{"Left", "Left"}, {"Right", "Right"}}, "Left");
    w.option("Poster", "Poster", {{"1", "Off"}, {"2", "2 x 2"}, {"3", "3 x 3"}, {"4", "4 x 4"}}, "1");
    w.option("Scale", "Scale", same_text({"0.5", "0.75", "1", "1.25", "1.5", "2"}), "1");
    w.boolean("SkipBlankPage", "Skip Blank Pages");
    w.boolean("OutputPageSize", "Fit to Output Size");
    if (p.ppd.cover) {
        w.boolean("CoverPrint", "Front Cover");
        w.boolean("BackCoverPrint", "Back Cover");
        w.boolean("PrintOnFrontIn", "Print Inside Front Cover");
        w.boolean("PrintOnFrontOut", "Print Outside Front Cover");
        w.boolean("PrintOnBackIn", "Print Inside Back Cover");
        w.boolean("PrintOnBackOut", "Print Outside Back Cover");
        w.option("CoverSlot", "Cover Source", same_text(p.slots), p.slots.front());
        w.option("CoverMediaType", "Cover Media", same_text(p.media), p.media.front());
        w.option("BackCoverSlot", "Back Cover Source", same_text(p.slots), p.slots.front());
        w.option("BackCoverMediaType", "Back Cover Media", same_text(p.media), p.media.front());
        w.boolean("FirstPrint", "Different First Page");
        w.option("FirstSlot", "First Page Source", same_text(p.slots), p.slots.front());
        w.option("FirstMediaType", "First Page Media", same_text(p.media), p.media.front());
    }
}

void write_job_control(Writer &w, const Profile &p)
{
    if (p.ppd.pin_digits > 0) {
        w.boolean("LockedPinPrint", "Locked Print");
        for (int i = 1; i <= p.ppd.pin_digits; i++)
            w.option("PinNum" + std::to_string(i), "PIN Digit " + std::to_string(i), numbers(0, 9), "0");
    }
    if (p.ppd.hold) {
        w.boolean("HoldPrint", "Hold Job");
        w.boolean("TimePrint", "Delayed Print");
        w.option("PrintDelayHour", "Delay Hours", numbers(0, 23), "0");
        w.option("PrintDelayMin", "Delay Minutes", same_text({"0", "1", "5", "10", "15", "30", "45"}), "0");
    }
    if (p.ppd.finishing) {
        w.option("Fold", "Fold",
                 same_text({"False", "BiFoldNPages", "BiFoldCopies", "TriFoldNPages", "TriFoldCopies", "ZFold",
                            "SaddleStitch", "BiFoldInSide", "BookletFoldAndStaple"}),
                 "False");
        w.boolean("BiFold", "Bi-Fold");
        w.boolean("TriFold", "Tri-Fold");
        w.option("Staple", "Staple", same_text({"None", "UpperLeft", "UpperRight"}), "None");
        w.option("StapleJob", "Staple Job", same_text({"False", "StapleZero", "StapleAuto", "DualStaple"}), "False");
        w.option("HolePunch", "Hole Punch", same_text({"False", "TwoHoles", "FourHoles"}), "False");
        w.boolean("Offset", "Offset Stacking");
        w.option("SepPages", "Separator Pages", same_text({"None", "Copies", "Jobs", "OHP"}), "None");
        w.option("Binding", "Binding", same_text({"None", "LeftBinding", "RightBinding", "TopBinding"}), "None");
        w.option("SetBookletSize", "Booklet Sheet Size", same_text({"None", "A3", "A4"}), "None");
        w.option("OutputBins", "Output Bin", same_text({"StdBin", "Bin1", "Bin2", "Bin3"}), "StdBin");
    }
    if (p.ppd.office_extras) {
        w.option("MixSize", "Mixed Sizes", same_text({"Same", "Mixed"}), "Same");
        w.boolean("ImageRotation180", "Rotate 180");
        w.boolean("BottomAshRemove", "Background Removal");
        w.boolean("TextWatermark", "Trace Watermark");
        w.option("SealPosition", "Seal Position", same_text({"False", "Top", "Bottom", "Left", "Right", "Center"}),
                 "False");
        w.boolean("PrinterNoMargin", "Borderless");
        w.option("GammaCorrection", "Gamma", same_text({"1.0", "1.4", "1.8", "2.2"}), "1.0");
        w.option("PrintMode", "Print Mode", {{"Standard", "Standard"}, {"ImageMode", "Image"}}, "Standard");
    }
    if (p.ppd.feed_orientation)
        w.option("PrinterFeedOrientation", "Feed Orientation",
                 {{"ShortEdgeFeed", "Short Edge First"}, {"LongEdgeFeed", "Long Edge First"}}, "ShortEdgeFeed");
}

// The command family comes from gdifilter's own model table, so the PPD and
// the filter cannot disagree; a host-based model the filter does not know
// gets no PPD.
bool write_gdi_options(Writer &w, const Profile &p, const velora_product_properties &row,
                       const std::string &model_name, std::string *error)
{
    int platform = 0;
    GetPaperSizeArray(model_name.c_str(), &platform);
    const char *platform_name = gdi_platform_name(platform);
    if (!platform_name) {
        if (error)
            *error = model_name + " is a host-based model without a GDI command family";
        return false;
    }
    w.option("Density", "Toner Density", numbers(0, 4), "2");
    w.boolean("TonerMode", "Toner Save");
    w.boolean("DPI1200", "1200 dpi");
    w.boolean("BlankSuppress", "Skip Blank Pages on the Device");
    w.boolean("NegativePrint", "Negative Print");
    w.boolean("ImageRotation", "Rotate 180");
    if (p.ppd.thin_lines)
        w.boolean("EngineeringDrawings", "Thin Lines");
    w.line(std::string("*cupsIPPReason PlatForm/") + platform_name + ": \"\"");
    if (is_manual_duplex_model(row.internal_capabilities_enable)) {
        w.line("*cupsIPPReason SupportManualDuplex/TRUE: \"\"");
        w.line("*cupsIPPReason MDuplex/Turn the printed stack over and load it again: \"\"");
    }
    return true;
}

}  // namespace

std::string model_code(const velora_product_properties &row)
{
    return piece_value(row.device_id_mdl);
}

std::string ppd_file_name(const velora_product_properties &row)
{
    std::string name = "kest-";
    for (char c : model_code(row))
        name += c == ' ' ? '-' : (char)tolower((unsigned char)c);
    return name + ".ppd";
}

std::vector<const velora_product_properties *> ppd_model_rows()
{
    std::vector<const velora_product_properties *> rows;
    std::set<std::string> names;
    for (const velora_product_properties &row : g_support_printers)
        if (names.insert(ppd_file_name(row)).second)
            rows.push_back(&row);
    return rows;
}

std::string make_ppd(const velora_product_properties &row, const velora_series_rules &rules, std::string *error)
{
    if (!rules.ppd) {
        *error = std::string("no PPD is made for the ") + rules.name;
        return "";
    }
    const Profile p(rules);
    if (!check_choices(p, error))
        return "";
    const std::string code = model_code(row);
    const std::string maker = piece_value(row.device_id_mfg);
    const ColorKind color = color_kind(code, p);
    std::string pc_name;
    for (char c : code)
        if (isalnum((unsigned char)c) && pc_name.size() < 8)
            pc_name += (char)toupper((unsigned char)c);

    Writer w;
    w.line("*PPD-Adobe: \"4.3\"");
    w.line("*% Made from the kest product table; do not edit.");
    w.line("*FormatVersion: \"4.3\"");
    w.line("*FileVersion: \"1.0\"");
    w.line("*LanguageVersion: English");
    w.line("*LanguageEncoding: ISOLatin1");
    w.line("*PCFileName: \"" + pc_name + ".PPD\"");
    w.line("*Manufacturer: \"" + maker + "\"");
    w.line("*Product: \"(" + maker + " " + code + ")\"");
    w.line("*ModelName: \"" + maker + " " + code + "\"");
    w.line(std::string("*ShortNickName: \"") + row.short_nick_name + "\"");
    w.line(std::string("*NickName: \"") + row.short_nick_name + ", 1.0\"");
    w.line("*PSVersion: \"(3010.000) 0\"");
    w.line("*LanguageLevel: \"3\"");
    w.line(std::string("*ColorDevice: ") + (color == ColorKind::mono ? "False" : "True"));
    w.line(std::string("*DefaultColorSpace: ") + (color == ColorKind::mono ? "Gray" : "RGB"));
    w.line("*FileSystem: False");
    w.line("*Throughput: \"30\"");
    w.line("*LandscapeOrientation: Plus90");
    w.line("*TTRasterizer: Type42");
    w.line(std::string("*1284DeviceID: \"") + row.device_id_mfg + row.device_id_mdl + row.device_id_cls +
           row.device_id_des + row.device_id_cid + "\"");
    w.line("*cupsVersion: 2.4");
    w.line("*cupsModelNumber: " + std::to_string((int)rules.series));
    w.line("*cupsLanguages: \"en\"");
    if (p.ppd.manual_copies)
        w.line("*cupsManualCopies: True");
    w.line("*cupsPreFilter: \"application/pdf 0 prepfilter\"");
    w.line(p.ppd.gdi ? "*cupsFilter2: \"application/pdf application/vnd.kest-gdi 0 gdifilter\""
                 : "*cupsFilter2: \"application/pdf application/vnd.kest-pclxl 0 xlfilter\"");
    if (p.ppd.font_bold)
        w.line("*SupportVeloraBold: \"True\"");
    if (p.ppd.paper_string)
        w.line("*SupportPaperString: \"True\"");
    if (p.ppd.feed_orientation)
        w.line("*LongEdgeFeedSupport: \"A4\"");

    write_page_sizes(w, p.ppd.large_format);
    if (!p.slots.empty())
        w.option("InputSlot", "Media Source", same_text(p.slots), p.slots.front());
    if (!p.media.empty())
        w.option("MediaType", "Media Type", same_text(p.media), p.media.front());
    if (p.ppd.duplex)
        w.option("Duplex", "2-Sided Printing",
                 {{"None", "Off"}, {"DuplexNoTumble", "Long-Edge Binding"}, {"DuplexTumble", "Short-Edge Binding"}},
                 "None");
    if (color == ColorKind::color)
        w.option("ColorModel", "Color Mode", {{"Color", "Color"}, {"Grayscale", "Grayscale"}}, "Color");
    else if (color == ColorKind::redblack)
        w.option("ColorModel", "Color Mode", {{"RedBlack", "Red and Black"}, {"Grayscale", "Grayscale"}}, "RedBlack");
    else
        w.option("ColorModel", "Color Mode", {{"Grayscale", "Grayscale"}}, "Grayscale");
    if (p.ppd.collate)
        w.boolean("Collate", "Collate", true);

    Choices resolutions;
    for (int i = 0; rules.resolutions && i < rules.resolutions->count; i++) {
        const char *choice = rules.resolutions->rows[i].choice;
        resolutions.emplace_back(choice, std::string(choice).substr(0, strlen(choice) - 3) + " dpi");
    }
    if (!resolutions.empty())
        w.option("PrinterResolution", "Resolution", resolutions, resolutions.front().first);
    w.line("*DefaultResolution: 600dpi");

    write_layout(w, p);
    write_job_control(w, p);
    if (p.ppd.gdi && !write_gdi_options(w, p, row, maker + " " + code, error))
        return "";

    w.line("*DefaultFont: Courier");
    w.line("*Font Courier: Standard \"(002.004S)\" Standard ROM");
    w.line("*% End of " + ppd_file_name(row));
    return w.out.str();
}

std::string make_model_ppd(const velora_product_properties &row, std::string *error)
{
    const velora_series_rules *rules = get_velora_series_rules(row.model_series);
    if (!rules) {
        *error = "no rules for model series " + std::to_string((int)row.model_series);
        return "";
    }
    return make_ppd(row, *rules, error);
}
