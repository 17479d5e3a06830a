// The option processor: opening the PPD, parsing and marking the job's
// options, the option vocabulary and its choice lists.
#include "velora_option.h"

#include "velora_common.h"
#include "kest_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Indexed by velora_support_option: the array size is option_unknown, and each name must sit at
// its enum value. For example, option_pinnum1 (26) gives "PinNum1" and option_paper_box (56) gives
// "OutputBins".
const char *const g_options_list[option_unknown] = {
    "PageSize", "MediaType", "InputSlot", "Duplex", "ColorModel", "Collate", "PrinterResolution",
    "PrinterFeedOrientation", "PrinterFeeddirection", "CoverPrint", "BackCoverPrint", "PrintOnFrontIn",
    "PrintOnFrontOut", "PrintOnBackIn", "PrintOnBackOut", "CoverSlot", "CoverMediaType", "BackCoverSlot",
    "BackCoverMediaType", "FirstPrint", "FirstSlot", "FirstMediaType", "Booklet", "PamphletPageSize",
    "PrintMode", "LockedPinPrint", "PinNum1", "PinNum2", "PinNum3", "PinNum4", "PinNum5", "PinNum6", "Scale",
    "Poster", "SkipBlankPage", "OutputPageSize", "BookletBindEdge", "Staple", "SetBookletSize", "Binding",
    "HolePunch", "StapleJob", "Fold", "BiFold", "TriFold", "Offset", "SepPages", "TimePrint", "PrintDelayHour",
    "PrintDelayMin", "AllLockedPinPrint", "HoldPrint", "GammaCorrection", "PrinterNoMargin", "SealPosition",
    "MixSize", "OutputBins", "ImageRotation180", "BottomAshRemove", "TextWatermark",
};

// Indexed by velora_support_attribution in the same way; attribution_cupsmanualcopies (3) gives
// "cupsManualCopies".
const char *const g_attribution_list[attribution_unknown] = {
    "LongEdgeFeedSupport", "SupportVeloraBold", "SupportPaperString", "cupsManualCopies",
};

// get_option_id returns positions in this list, so reordering it changes the ids: "Letter" is 0
// and "A4" is 4.
const char *const g_pagesize_choice_list[] = {
    "Letter", "Legal", "Oficio", "A3", "A4", "A5", "A6", "SRA3", "Env9", "Env10", "EnvC5", "EnvDL", "Big8K",
    "16K", "Big16K", "32K", "Big32K", "ISOB5", "Folio", "FanFoldGermanLegal", "Executive", "A3Wide", "B4",
    "B5", "B6", "JISB6", "Ledger", "Statement", "Invoice", "Postcard", "EnvMonarch", "EnvC6", "ZL",
    "DoublePostcardRotated", "Yougata4", "Younaga3", "Nagagata3", "Yougata2", "8K",
};

const char *const g_mediatype_choice_list[] = {
    "Plain", "Labels", "Heavy", "Light", "Thick", "Kleenex", "Bond", "Recycled", "Card", "Glossy", "Envelope",
    "Transparency", "Cardstock", "Thicker", "Tough", "Tissue", "Thick1", "Thick2", "Thick3", "Thick4", "Film",
    "Tab",
};

const char *const g_inputslot_choice_list[] = {
    "Default", "AutoSelect", "ManualFeed", "Manual", "MultiPurposeTray", "MultifunTray", "MultipurposeFeeder",
    "UpperCassette", "LowerCassette", "EnvelopeTray", "ThirdCassette", "Tray1", "Tray2", "Tray3", "Tray4",
    "Tray5", "Tray6", "AutoFeed", "OptTray1", "OptTray2", "KTray1", "KTray2", "KTray3", "KTray4",
    "Externallctin", "Externallctout", "NorvaTray1", "NorvaTray2", "NorvaTray3", "NorvaTray4", "NorvaManual",
};

// Positions 0, 1 and 2 carry the same numbers as duplex_none, duplex_short and duplex_long.
const char *const g_duplex_choice_list[] = {"None", "DuplexNoTumble", "DuplexTumble"};

// N comes from the array type, so the count always follows the list with no separate constant.
// count may be null.
template <size_t N> const char *const *choices(const char *const (&list)[N], int *count)
{
    if (count)
        *count = (int)N;
    return list;
}

// System folders that hold queue and driver PPDs. A PPD named by the job's
// own option string is only taken from these.
bool is_trusted_ppd_path(const char *path)
{
    char package_dir[1024];
    const char *folders[] = {"/etc/cups/ppd/", "/usr/share/ppd/", "/usr/share/cups/model/",
                             kest_path(KEST_PPD_DIR "/", package_dir, sizeof package_dir)};
    // Only absolute paths pass, and any "/../" or "/./" step rejects the path, so
    // "/usr/share/ppd/../x" fails while "/etc/cups/ppd/q.ppd" passes.
    if (!path || path[0] != '/' || strstr(path, "/../") || strstr(path, "/./"))
        return false;
    // Prefix match against folders ending in "/", so "/etc/cups/ppdx/a.ppd" does not match; a null
    // entry from kest_path is skipped.
    for (const char *folder : folders)
        if (folder && strncmp(path, folder, strlen(folder)) == 0)
            return true;
    return false;
}

ppd_file_t *open_ppd_from_option_string(const char *path)
{
    if (!is_trusted_ppd_path(path))
        return nullptr;
    // O_NOFOLLOW refuses a symbolic link as the last path component.
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    // fstat checks the descriptor already opened, so the regular-file test applies to the very
    // file that ppdOpen2 will read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    // On success the cups_file_t owns fd and cupsFileClose closes it; only the failure path closes
    // fd by hand.
    cups_file_t *fp = cupsFileOpenFd(fd, "r");
    if (!fp) {
        close(fd);
        return nullptr;
    }
    ppd_file_t *ppd = ppdOpen2(fp);
    cupsFileClose(fp);
    return ppd;
}

// Logs the parsed options and corrects the colour word "Gray" to the
// PPDs' "Grayscale". Returns the (possibly updated) option count.
int log_and_correct_options(int num_options, cups_option_t **options)
{
    if (num_options <= 0)
        return num_options;
    fprintf(stderr, "DEBUG: Parse option result:\n");
    for (int i = 0; i < num_options; i++) {
        const cups_option_t &o = (*options)[i];
        char name[256], value[1024];
        // Names and values both go through kest_log_safe, and secret options are logged with the
        // mask in place of their value.
        kest_log_safe(o.name, name, sizeof name);
        kest_log_safe(velora_is_secret_option(o.name) ? VELORA_SECRET_MASK : o.value, value, sizeof value);
        fprintf(stderr, "DEBUG: Option <%s>=<%s>.\n", name, value);
        if (!strcasecmp(o.name, "ColorModel") && !strcasecmp(o.value, "Gray")) {
            char key[256];
            // The name is copied out first because cupsAddOption rewrites the entry that o refers
            // to.
            snprintf(key, sizeof key, "%s", o.name);
            // Because ColorModel is already present, cupsAddOption replaces its value, so the
            // count stays the same.
            num_options = cupsAddOption(key, "Grayscale", num_options, options);
            fprintf(stderr, "DEBUG: Option(corrected) <%s>=<%s>.\n", name, "Grayscale");
        }
    }
    return num_options;
}

}  // namespace

velora_option *init_velora_option(const char *ppd_path, const char *option_string)
{
    velora_option *option = static_cast<velora_option *>(calloc(1, sizeof(velora_option)));
    if (!option)
        return nullptr;
    // Options are parsed and corrected before any PPD is opened, because the fallback path below
    // is read from them.
    option->num_options = cupsParseOptions(option_string, 0, &option->options);
    option->num_options = log_and_correct_options(option->num_options, &option->options);

    // A null or empty ppd_path goes straight to the option-string fallback.
    option->ppd = ppd_path && *ppd_path ? ppdOpenFile(ppd_path) : nullptr;
    if (!option->ppd) {
        fprintf(stderr, "DEBUG: Unable to open ppd file, the possible reason is that there is no PPD in the "
                        "environment variable.\n");
        const char *path = cupsGetOption("ppd-file-path", option->num_options, option->options);
        if (!path) {
            fprintf(stderr, "DEBUG: PPD path does not exist in the command line(argv[5]).\n");
        } else if ((option->ppd = open_ppd_from_option_string(path)) != nullptr) {
            fprintf(stderr, "DEBUG: Load PPD by command line.\n");
        } else {
            fprintf(stderr, "DEBUG: Unable to open PPD file, xlfilter will read the print options in the command "
                            "line.\n");
        }
    }
    // Without any PPD the record is released and null is returned; calloc's zeroed fields let
    // release run on this partly built record.
    if (!option->ppd) {
        release_velora_option(option);
        return nullptr;
    }
    // Defaults are marked first so that cupsMarkOptions lets the job's options override them.
    ppdMarkDefaults(option->ppd);
    cupsMarkOptions(option->ppd, option->num_options, option->options);
    return option;
}

void release_velora_option(velora_option *option)
{
    if (!option)
        return;
    // The parsed options are freed, the PPD is closed if one was opened, and then the record
    // itself is freed.
    cupsFreeOptions(option->num_options, option->options);
    if (option->ppd)
        ppdClose(option->ppd);
    free(option);
}

ppd_file_t *get_velora_ppd(const velora_option *option)
{
    if (!option) {
        fprintf(stderr, "DEBUG: Null pointer error.\n");
        return nullptr;
    }
    return option->ppd;
}

const char *get_ppd_short_nickname(const velora_option *option)
{
    if (!option) {
        fprintf(stderr, "DEBUG: Null pointer error.\n");
        return nullptr;
    }
    return option->ppd ? option->ppd->shortnickname : nullptr;
}

const char *get_velora_support_option_name(int code)
{
    // Valid codes run from 0 to option_unknown - 1 (59); any other code is logged and gives null.
    if (code < 0 || code >= option_unknown) {
        fprintf(stderr, "DEBUG: Unsupport option %d.\n", code);
        return nullptr;
    }
    return g_options_list[code];
}

const char *get_velora_support_attribution_name(int code)
{
    if (code < 0 || code >= attribution_unknown) {
        fprintf(stderr, "DEBUG: Unsupport attribution %d.\n", code);
        return nullptr;
    }
    return g_attribution_list[code];
}

bool is_ppd_find_velora_support_option(const velora_option *option, int code)
{
    const char *name = get_velora_support_option_name(code);
    // False for an unknown code, a null option or an option the PPD lacks.
    return name && option && is_ppd_find_option(option->ppd, name);
}

const char *const *get_option_choice_list(int code, int *count)
{
    // count is zeroed first so that a caller sees 0 whenever null is returned.
    if (count)
        *count = 0;
    switch (code) {
    case option_pagesize:
    // PageSize and OutputPageSize share one list, so their ids are the same numbers.
    case option_outputpagesize: return choices(g_pagesize_choice_list, count);
    case option_mediatype: return choices(g_mediatype_choice_list, count);
    case option_inputslot: return choices(g_inputslot_choice_list, count);
    case option_duplex: return choices(g_duplex_choice_list, count);
    default: break;
    }
    const char *name = get_velora_support_option_name(code);
    if (name)
        fprintf(stderr, "DEBUG: There is no choice list about option %s.\n", name);
    return nullptr;
}

int get_option_id(const char *choice, int code)
{
    int count = 0;
    const char *const *list = get_option_choice_list(code, &count);
    // Matches ignoring case, so "a4" with option_pagesize gives 4. A null choice, an unmatched
    // choice or an option without a list gives -1.
    for (int i = 0; list && choice && i < count; i++)
        if (!strcasecmp(list[i], choice))
            return i;
    char safe[256];
    fprintf(stderr, "DEBUG: Can not match option id(%s).\n", kest_log_safe(choice, safe, sizeof safe));
    return -1;
}

bool is_in_ppd_pagesize_list(const char *choice, int code)
{
    if (!choice || !*choice)
        return false;
    const char *name = get_velora_support_option_name(code);
    if (!name)
        return false;
    // Opens its own copy of the PPD named by the PPD environment variable on every call and closes
    // it before returning.
    const char *path = getenv("PPD");
    ppd_file_t *ppd = path ? ppdOpenFile(path) : nullptr;
    if (!ppd) {
        fprintf(stderr, "DEBUG: Can not open PPD file.\n");
        // When no PPD can be read, every non-empty choice is accepted.
        return true;
    }
    bool found = false;
    ppd_option_t *ppd_option = ppdFindOption(ppd, name);
    // Works for any option code: false when the PPD lacks the option or when none of its choices
    // match ignoring case.
    for (int i = 0; ppd_option && !found && i < ppd_option->num_choices; i++)
        found = !strcasecmp(ppd_option->choices[i].choice, choice);
    ppdClose(ppd);
    return found;
}
