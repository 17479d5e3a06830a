/* The option table of gdifilter and the option decisions. */
#include "gdi_options.h"

#include "kest_text.h"

#include "gdi_paper.h"
#include "gdi_libraries.h"
#include "prnt.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>


namespace {

// Defaults indexed by FuncName, so the order of entries must follow the enum: GetFunctionValue
// uses the same index both for the PPD/CUPS option name and for parse_kind. Note that AUTODUPLEX
// reads "Duplex" and AUTODUPLONGEDGE reads "Sides".
const PRINT_FUNC_INFO kTemplate[FUNC_COUNT] = {
    {"Duplex", 0},       {"Sides", 0},          {"ManualDuplex", 0}, {"Density", 2},
    {"TonerMode", 2},    {"FeedLongEdge", 0},   {"outputorder", 0},  {"DPI1200", 0},
    {"NegativePrint", 0}, {"InputSlot", 0},     {"ImageRotation", 0}, {"Collate", 0},
    {"FineMode", 0},     {"PrintMode", 0},      {"MediaType", 7},    {"Contrast", 0},
    {"Saturations", 0},  {"Lightness", 0},      {"ZeroMargin", 0},   {"Magenta", 0},
    {"Black", 0},        {"Yellow", 0},         {"Cyan", 0},         {"PrintByKOnly", 1},
    {"Booklet", 0},      {"BlankSuppress", 0},  {"LockedPinPrint", 0}, {"EngineeringDrawings", 0},
};

// How an option's text becomes its integer value. Options of kind kept never change from their
// default.
enum class Parse { duplex, kept, number, toner, boolean, slot, media };

// Any option not listed here (ManualDuplex, PrintMode, MediaType's neighbours Contrast to Cyan,
// PrintByKOnly, ZeroMargin) is kept, so text found for it is only logged.
Parse parse_kind(int i)
{
    switch (i) {
    case AUTODUPLEX:
    case AUTODUPLONGEDGE:
        return Parse::duplex;
    case DENSITY:
        return Parse::number;
    case TONERMODE:
        return Parse::toner;
    case INPUTSLOT:
        return Parse::slot;
    case MediaType:
        return Parse::media;
    case LONGEDGEFEED: case REVERSE: case DPI1200: case NEGATIVEPRINT: case IMAGEROTATION:
    case COLLATE: case FINEMODE: case Booklet: case BlankSuppress: case LockedPinPrint:
    case EngineeringDrawings:
        return Parse::boolean;
    default:
        return Parse::kept;
    }
}

// Case-insensitive match. A word that is neither true nor false leaves a boolean option at its
// current value.
bool is_true_word(const char *s)
{
    return !strcasecmp(s, "true") || !strcasecmp(s, "yes") || !strcasecmp(s, "on");
}

bool is_false_word(const char *s)
{
    return !strcasecmp(s, "false") || !strcasecmp(s, "no") || !strcasecmp(s, "off");
}

struct Word {
    const char *text;
    int value;
};

// Linear, case-insensitive search that returns `otherwise` for an unknown word. For example, media
// "Glossy" gives 0, not the default 7.
int look_up(const Word *words, size_t n, const char *text, int otherwise)
{
    for (size_t i = 0; i < n; i++)
        if (!strcasecmp(words[i].text, text))
            return words[i].value;
    return otherwise;
}

// Example: Duplex "DuplexTumble" gives 2, and "None" gives 0. Density "abc" gives 0 through atoi.
// A boolean "maybe" keeps `current`.
int parse_value(int i, const char *text, int current)
{
    static const Word duplex[] = {{"DuplexNoTumble", 1}, {"two-sided-long-edge", 1},
                                  {"DuplexTumble", 2}, {"two-sided-short-edge", 2}};
    static const Word slots[] = {{"Auto", 0}, {"AutoSelect", 0}, {"ManualFeed", 1},
                                 {"AutoFeed", 2}, {"Tray1", 3}, {"Tray2", 4}};
    static const Word media[] = {{"Plain1", 7}, {"Plain2", 8},  {"Tissue", 5},   {"Recycled", 12},
                                 {"Thick1", 9}, {"Thick2", 10}, {"Thick3", 11},  {"Cardstock", 4},
                                 {"Envelope", 2}, {"Labels", 6}};
    switch (parse_kind(i)) {
    case Parse::duplex:
        return look_up(duplex, sizeof duplex / sizeof *duplex, text, 0);
    case Parse::number:
        return atoi(text);
    case Parse::toner:
        // Unlike the booleans, TonerMode accepts only "true" and "false"; "yes" or any other word
        // gives 3.
        return !strcasecmp(text, "true") ? 1 : !strcasecmp(text, "false") ? 0 : 3;
    case Parse::boolean:
        return is_true_word(text) ? 1 : is_false_word(text) ? 0 : current;
    case Parse::slot:
        return look_up(slots, sizeof slots / sizeof *slots, text, 0);
    case Parse::media:
        return look_up(media, sizeof media / sizeof *media, text, 0);
    case Parse::kept:
        break;
    }
    return current;
}

/* The PPD default choice of an option, or NULL (logging "No find ..."). */
const char *ppd_default(ppd_file_t *ppd, const char *name, bool logMissing = false)
{
    // A null ppd is treated as an option that is missing.
    ppd_option_t *o = ppd ? pfppdFindOption(ppd, name) : nullptr;
    if (!o) {
        if (logMissing)
            fprintf(stderr, "DEBUG: No find %s option\n", name);
        return nullptr;
    }
    return o->defchoice;
}

/* The job's own value of an option ("noName" reads as false), or NULL. */
const char *job_value(const char *parameter, const char *name, int *num, cups_option_t **options)
{
    *num = pfcupsParseOptions(parameter, 0, options);
    // Parses the whole string. The returned pointer points into *options, so read it before the
    // caller calls pfcupsFreeOptions(*num, *options), which it must do even when NULL is returned.
    return pfcupsGetOption(name, *num, *options);
}

bool named_in(const char *parameters, const char *name)
{
    // Plain substring test whatever the value: "BlankSuppress=False" counts as named. A null
    // string names nothing.
    std::string no = std::string("no") + name;
    return parameters && (strstr(parameters, name) || strstr(parameters, no.c_str()));
}

} // namespace

extern "C" void init_print_func_info(PRINT_FUNC_INFO *prntFuncInfo)
{
    // The destination must hold FUNC_COUNT entries; the names are copied as whole char[32] arrays.
    memcpy(prntFuncInfo, kTemplate, sizeof kTemplate);
}

extern "C" void GetFunctionValue(PRINT_FUNC_INFO *info, ppd_file_t *ppd, int num_options,
                                 cups_option_t *options)
{
    // Scratch buffer for kest_log_safe, reused by every log line.
    char safe[256];
    for (int i = 0; i < FUNC_COUNT; i++) {
        const char *name = info[i].name;
        fprintf(stderr, "DEBUG: - %s: default %d\n", name, info[i].value);
        // A marked PPD choice wins over the job option of the same name. The only exception is
        // AUTODUPLEX, where the job's own "Duplex" option overrides the marked choice.
        ppd_choice_t *choice = ppd ? pfppdFindMarkedChoice(ppd, name) : nullptr;
        const char *text = nullptr;
        if (choice) {
            text = choice->choice;
            const char *own = i == AUTODUPLEX ? pfcupsGetOption("Duplex", num_options, options) : nullptr;
            if (own)
                text = own;
            fprintf(stderr, "DEBUG: - %s: choice %d(%s)\n", name, info[i].value,
                    kest_log_safe(text ? text : "(null)", safe, sizeof safe));
        } else {
            // With no ppd or no marked choice, the job's option is used.
            text = pfcupsGetOption(name, num_options, options);
            fprintf(stderr, "DEBUG: - %s: Option %d(%s)\n", name, info[i].value,
                    kest_log_safe(text ? text : "(null)", safe, sizeof safe));
        }
        // No text from either source leaves the template default.
        if (text)
            info[i].value = parse_value(i, text, info[i].value);
        fprintf(stderr, "DEBUG: - %s: %d(%s)\n", name, info[i].value, kest_log_safe(text ? text : "(null)", safe, sizeof safe));
    }
}

/* Both options are read by their value ("BlankSuppress=False" is off), not
 * by whether the name occurs somewhere in the string. */
extern "C" int isBlankSuppress(const char *parameter, ppd_file_t *ppd)
{
    // A null string gives 2 (off) without consulting the PPD.
    if (!parameter) {
        fprintf(stderr, "DEBUG: -->parameter is NULL!\n");
        return 2;
    }
    cups_option_t *options = nullptr;
    int num = 0;
    const char *v = job_value(parameter, "BlankSuppress", &num, &options);
    int result;
    if (v) {
        // "PrinterSetting" gives 1 and a false word gives 2. Anything else, "True" or an unknown
        // word alike, gives 3.
        result = !strcasecmp(v, "PrinterSetting") ? 1 : is_false_word(v) ? 2 : 3;
    } else {
        const char *def = ppd_default(ppd, "BlankSuppress");
        // PPD default "True" gives 3 and "PrinterSetting" gives 1. Any other default, or a missing
        // option, gives 2.
        result = def && !strcasecmp(def, "True") ? 3 : def && !strcasecmp(def, "PrinterSetting") ? 1 : 2;
    }
    pfcupsFreeOptions(num, options);
    return result;
}

extern "C" int is1200dpiprint(const char *parameter, ppd_file_t *ppd)
{
    if (!parameter) {
        fprintf(stderr, "DEBUG: -->invalid parameter!\n");
        return 1;
    }
    cups_option_t *options = nullptr;
    int num = 0;
    const char *v = job_value(parameter, "DPI1200", &num, &options);
    int result;
    if (v) {
        // Any value but a false word means 1200 dpi; for example, "1" gives 2.
        result = is_false_word(v) ? 1 : 2;
    } else {
        // Without a job value, only a PPD default of "True" selects 1200 dpi.
        const char *def = ppd_default(ppd, "DPI1200");
        result = def && !strcasecmp(def, "True") ? 2 : 1;
    }
    pfcupsFreeOptions(num, options);
    return result;
}

// Starts from a copy of the job's string (empty when null), then appends what the PPD supplies for
// options the job does not mention.
extern "C" char *checkOptionKey(const char *parameters, ppd_file_t *ppd)
{
    std::string out = parameters ? parameters : "";
    if (ppd && !named_in(parameters, "InputSlot")) {
        // ppdMarkDefaults resets every option of this ppd to its default choice, so choices marked
        // earlier on it are lost.
        ppdMarkDefaults(ppd);
        ppd_choice_t *slot = pfppdFindMarkedChoice(ppd, "InputSlot");
        if (slot) {
            std::string item = std::string(" ") + slot->option->keyword + "=" + slot->choice;
            // The appended item, leading blank included, is cut to 40 bytes.
            out += item.substr(0, 40);
        } else {
            fprintf(stderr, "DEBUG: No find InputSlot option\n");
        }
    }
    // Each flag whose PPD default is "True" is appended as a bare name, such as " Booklet". A
    // default of False, or a missing option, adds nothing.
    static const char *const flags[] = {"FeedLongEdge", "TonerMode", "ImageRotation", "NegativePrint",
                                        "Booklet", "BlankSuppress", "EngineeringDrawings"};
    for (const char *name : flags) {
        if (named_in(parameters, name))
            continue;
        const char *def = ppd_default(ppd, name, true);
        if (def && !strcasecmp(def, "True"))
            out += std::string(" ") + name;
    }
    if (!named_in(parameters, "Density")) {
        const char *def = ppd_default(ppd, "Density", true);
        // Only a single-character default among 0, 1, 2, 3, 4 and 7 is appended. def[0] is tested
        // first because strchr would also match the terminating NUL, and "10" or "5" is skipped.
        if (def && def[0] && !def[1] && strchr("012347", def[0]))
            out += std::string(" Density=") + def[0];
    }
    // The caller frees the result; NULL only when strdup fails.
    return strdup(out.c_str());
}

extern "C" int getRotation(const PRINT_FUNC_INFO *info, int platform, int mDuplexType, int feedEdge, int page,
                           int customRotate90)
{
    const int p = page;
    // Only the exact value 0x40 means long edge; 0x41 does not.
    const bool longEdge = feedEdge == 0x40;
    const int duplex = info[AUTODUPLEX].value;
    const bool manual = info[MANUALDUPLEX].value == 1;
    // Whether even pages are turned by 180. Auto duplex 1 turns them on a short-edge feed and auto
    // duplex 2 on a long-edge feed. Without auto duplex, manual duplex decides, and on PLATFORM_Z
    // mDuplexType and isQvkilda decide as well. Duplex values other than 0, 1 and 2 never turn.
    bool evenRule;
    if (duplex == 1 || duplex == 2)
        evenRule = (duplex == 1) != longEdge;
    else if (duplex == 0 && platform == PLATFORM_Z)
        evenRule = manual && (mDuplexType ? (isQvkilda || longEdge) : (!isQvkilda && !longEdge));
    else
        evenRule = duplex == 0 && manual && longEdge;
    const bool rotated = info[IMAGEROTATION].value == 1;
    int base;
    if (evenRule) {
        fprintf(stderr, "DEBUG: ##page is %d, rotate180 is %d\n", p, p % 2 == 0 ? 1 : 0);
        // ImageRotation inverts the choice: with rotation, odd pages get 180 and even pages 0. For
        // example, page 2 with rotation gives 0.
        base = (p % 2 == 0) != rotated ? 180 : 0;
    } else {
        fprintf(stderr, "DEBUG: ##page is %d, rotate180 is %d\n", p, 0);
        base = rotated ? 180 : 0;
    }
    // Quarter turns add up. For example, a rotated page with long-edge feed and customRotate90
    // under isQvkilda gives 180+90+90 = 360.
    return base + (longEdge ? 90 : 0) + (isQvkilda && customRotate90 ? 90 : 0);
}
