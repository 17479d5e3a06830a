// One resolver per option, and the settings record that resolves them all.
#include "velora_option.h"

#include "velora_common.h"
#include "velora_printer_internal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Capacity handed to every reader below. Value::text holds one byte more, so a value of exactly
// this many characters still has room for its terminator.
const int kValueSize = 1024;

// Holds one option, choice or attribute value as read. len is the value's length, or 0 when
// nothing was found or no read was made. Most callers test len first. Those that pass text
// straight to is_true or strcmp rely on an unread Value holding an empty string.
struct Value {
    char text[kValueSize + 1];
    int len;
};

// The option's value in "both" order: PPD marked choice, then option string.
Value read(const velora_option *option, int code)
{
    // Value-initialisation zeroes the whole buffer. So when option or the name is null, the
    // returned text is "" and len is 0 rather than leftover bytes.
    Value v{};
    // A code with no registered name yields null, which skips the read and returns the empty
    // Value.
    const char *name = get_velora_support_option_name(code);
    if (option && name)
        v.len = get_option_value(option->ppd, option->num_options, option->options, name, v.text, kValueSize);
    return v;
}

// The PPD's marked choice only.
Value read_marked(const velora_option *option, int code)
{
    Value v{};
    const char *name = get_velora_support_option_name(code);
    // Passing zero job options and a null list limits get_option_value to the PPD. That is why
    // this reader also requires option->ppd, while read() does not.
    if (option && option->ppd && name)
        v.len = get_option_value(option->ppd, 0, nullptr, name, v.text, kValueSize);
    return v;
}

// Reads a PPD attribute, named through the attribution name table, instead of an option. The
// result uses the same Value layout, so the same helpers apply.
Value read_attr(const velora_option *option, int code)
{
    Value v{};
    const char *name = get_velora_support_attribution_name(code);
    if (option && name)
        v.len = get_attr_value(option->ppd, name, v.text, kValueSize);
    return v;
}

// Case-insensitive test over the prefix's length only, so "duplextumble" and "DuplexTumbleRotated"
// both begin with "DuplexTumble". An empty prefix matches any text.
bool begins_nocase(const char *text, const char *prefix)
{
    return strncasecmp(text, prefix, strlen(prefix)) == 0;
}

// A value counts as set when it is present and is_false rejects it. So any choice other than a
// false one, such as "Top", turns the feature on.
bool present_and_not_false(const Value &v)
{
    return v.len > 0 && !is_false(v.text);
}

// Returns the 1-based position of an exact, case-sensitive match, so 0 can mean empty or unknown.
// With {"Top", "Bottom", "Left", "Right", "Center"}, "Left" gives 3 and "left" gives 0.
int exact_index(const Value &v, const char *const *words, int count)
{
    for (int i = 0; v.len > 0 && i < count; i++)
        if (!strcmp(v.text, words[i]))
            return i + 1;
    return 0;
}

// Deduces the row count from the array, so the static word lists below need no separate length.
template <size_t N> int exact_index(const Value &v, const char *const (&words)[N])
{
    return exact_index(v, words, (int)N);
}

// Accepts only text that is entirely a number: "1.5" parses, while "1.5x" fails on the trailing
// character. Out-of-range text fails through errno, which is cleared first because strtod only
// sets it on error. *out is untouched on failure.
bool parse_number(const Value &v, double *out)
{
    if (v.len == 0)
        return false;
    char *end = nullptr;
    errno = 0;
    double d = strtod(v.text, &end);
    if (end == v.text || *end || errno)
        return false;
    *out = d;
    return true;
}

// Applies the same whole-string rule in base 10. strtol skips leading whitespace, so " 3" parses,
// while "3 " and "" do not.
bool parse_integer(const char *text, long *out)
{
    char *end = nullptr;
    errno = 0;
    long n = strtol(text, &end, 10);
    if (end == text || *end || errno)
        return false;
    *out = n;
    return true;
}

// Once out is valid it is emptied first, so every failure leaves an empty string. size counts
// characters without the terminator, so out needs size + 1 bytes. A 63-character value fits size
// 63 (64 bytes copied) but not size 62, which logs and fails.
bool copy_choice(const Value &v, char *out, int size)
{
    if (!out || size < 0)
        return false;
    out[0] = '\0';
    if (v.len == 0)
        return false;
    if (v.len > size) {
        fprintf(stderr, "DEBUG: Length of temp buffer is too long to copy to dest buffer. %d %d\n", v.len, size);
        return false;
    }
    memcpy(out, v.text, (size_t)v.len + 1);
    return true;
}

// Passes the array length minus one, so the terminator always fits in the fixed field.
template <size_t N> void copy_choice_field(const Value &v, char (&field)[N])
{
    copy_choice(v, field, (int)N - 1);
}

// True only when is_option_selected finds the choice "True", looking at the same PPD and job
// options that read() uses. A null option reads as not selected.
bool selected_true(const velora_option *option, int code)
{
    return option && is_option_selected(option->ppd, option->num_options, option->options,
                                        get_velora_support_option_name(code), "True");
}

}  // namespace

// Prefix tests run before is_true, and "DuplexNoTumble" is tested before "DuplexTumble". A bare
// true value counts as long-edge duplex. Any unrecognised choice, such as "None", falls back to
// duplex_none.
int get_duplex_type(const velora_option *option)
{
    Value v = read(option, option_duplex);
    if (v.len == 0)
        return duplex_none;
    if (begins_nocase(v.text, "DuplexNoTumble") || is_true(v.text))
        return duplex_long;
    if (begins_nocase(v.text, "DuplexTumble"))
        return duplex_short;
    return duplex_none;
}

// Maps to 0 for colour or unset, 1 for red-black and 2 for gray. The "Gray" test is
// case-sensitive, so lowercase "gray" reaches 2 only if it begins with "grayscale". Unknown models
// also give 0.
int get_colormodel(const velora_option *option)
{
    Value v = read(option, option_colormodel);
    if (v.len == 0)
        return 0;
    if (begins_nocase(v.text, "Color") || begins_nocase(v.text, "RGB") || begins_nocase(v.text, "PrinterSetting"))
        return 0;
    if (begins_nocase(v.text, "RedBlack"))
        return 1;
    if (!strncmp(v.text, "Gray", 4) || begins_nocase(v.text, "Grayscale"))
        return 2;
    return 0;
}

// Gives 2 when the PPD has no collate option at all, 0 when its marked choice is true, and 1
// otherwise. Only the PPD's marked choice is consulted, never the job options.
int get_collate(const velora_option *option)
{
    if (!is_ppd_find_velora_support_option(option, option_collate))
        return 2;
    return is_collate(option) ? 0 : 1;
}

bool is_image_mode(const velora_option *option)
{
    Value v = read(option, option_printmode);
    return v.len > 0 && begins_nocase(v.text, "ImageMode");
}

bool get_feedorientation(const velora_option *option, char *out, int size)
{
    // The direction option wins. The orientation option is read only when the direction gives no
    // value.
    Value v = read(option, option_printerfeeddirection);
    if (v.len == 0)
        v = read(option, option_printerfeedorientation);
    return copy_choice(v, out, size);
}

// These flags pass text even when nothing was read, relying on the empty Value.
bool is_no_margin_print(const velora_option *option) { return is_true(read(option, option_no_margin_print).text); }
bool is_seal_position(const velora_option *option) { return present_and_not_false(read(option, option_seal_position)); }

// Gives 1 to 5 for Top through Center, and 0 when unset or for any other word.
int get_seal_position_type(const velora_option *option)
{
    static const char *const words[] = {"Top", "Bottom", "Left", "Right", "Center"};
    return exact_index(read(option, option_seal_position), words);
}

bool is_cover_print(const velora_option *option) { return is_true(read(option, option_coverprint).text); }
bool is_back_cover_print(const velora_option *option) { return is_true(read(option, option_backcoverprint).text); }
bool is_first_print(const velora_option *option) { return is_true(read(option, option_firstprint).text); }
bool is_booklet(const velora_option *option) { return selected_true(option, option_booklet); }

// Applies only when the job's own options contain no "Booklet" entry, whatever its value, and the
// PPD's marked booklet choice is true.
bool is_make_additional_booklet(const velora_option *option)
{
    if (!option || cupsGetOption("Booklet", option->num_options, option->options))
        return false;
    return is_true(read_marked(option, option_booklet).text);
}

// Reads an option directly by its PPD name. An empty value counts as unmarked. Anything else
// counts as marked unless it starts with "False" in any case.
bool is_fold_option_marked(const velora_option *option, const char *name)
{
    if (!option || !name)
        return false;
    char value[kValueSize + 1];
    int len = get_option_value(option->ppd, option->num_options, option->options, name, value, kValueSize);
    return len > 0 && !begins_nocase(value, "False");
}

// Needs a fold value and a true booklet value read from both sources. The three excluded fold
// choices return false outright. When fold is false and BiFold is not marked, TriFold decides. For
// example, fold "False", BiFold unset, TriFold "True" and booklet "True" give true, while TriFold
// unset gives false.
bool is_make_additional_reverse(const velora_option *option)
{
    Value fold = read(option, option_fold);
    if (fold.len == 0)
        return false;
    if (begins_nocase(fold.text, "BiFoldInSide") || begins_nocase(fold.text, "BiFoldMultiOutside") ||
        begins_nocase(fold.text, "BookletFoldAndStaple"))
        return false;
    bool condition = true;
    if (is_false(fold.text) && !is_fold_option_marked(option, "BiFold"))
        condition = is_fold_option_marked(option, "TriFold");
    return is_true(read(option, option_booklet).text) && condition;
}

// Requires booklet selected as exactly "True" and the pamphlet page-size option true.
bool is_origin_pagesize_booklet(const velora_option *option)
{
    return selected_true(option, option_booklet) && is_true(read(option, option_pamphletpagesize).text);
}

// Gathers one digit from each of the six marked PIN choices in order, skipping unset ones, so
// marked 1, unset, 3 yields "13". Returns true with an empty PIN when no digit is marked. Any
// failure empties pin.
bool get_pin_code(const velora_option *option, char *pin, int size)
{
    if (!pin || size <= 0)
        return false;
    pin[0] = '\0';
    int used = 0;
    for (int code = option_pinnum1; code <= option_pinnum6; code++) {
        Value v = read_marked(option, code);
        if (v.len == 0)
            continue;
        // The length check rejects text that strtol would accept: "07" and " 7" both parse as 7,
        // but each is two characters long.
        long digit = -1;
        // A PIN digit is one decimal digit; anything else fails the PIN
        // rather than sending the device a different code.
        if (!parse_integer(v.text, &digit) || digit < 0 || digit > 9 || v.len != 1) {
            fprintf(stderr, "DEBUG: Invalid PIN digit in %s.\n", get_velora_support_option_name(code));
            pin[0] = '\0';
            return false;
        }
        // Keeps room for the terminator. With size 4, three digits fit and a fourth fails the
        // whole PIN.
        if (used + 1 >= size) {
            pin[0] = '\0';
            return false;
        }
        pin[used++] = v.text[0];
        pin[used] = '\0';
    }
    return true;
}

bool is_pin_print(const velora_option *option) { return selected_true(option, option_lockedpinprint); }
bool is_skip_blank_page(const velora_option *option) { return is_true(read(option, option_skipblankpage).text); }
bool is_output_pagesize(const velora_option *option) { return is_true(read(option, option_outputpagesize).text); }

// Only levels 2, 3 and 4 are accepted. "1", "5" or non-numeric text give 0.
int get_poster_level(const velora_option *option)
{
    Value v = read(option, option_poster);
    long level = 0;
    if (v.len == 0 || !parse_integer(v.text, &level))
        return 0;
    return level >= 2 && level <= 4 ? (int)level : 0;
}

// Gives 1 for Left, 2 for Right and 0 otherwise.
int get_booklet_bind_edge(const velora_option *option)
{
    static const char *const words[] = {"Left", "Right"};
    return exact_index(read(option, option_booklet_bind_edge), words);
}

// Uses an exact, case-sensitive match. An unread value is "", which gives false.
bool is_staple_left(const velora_option *option) { return !strcmp(read(option, option_staple).text, "UpperLeft"); }

// Gives 1 for A3, 2 for A4 and 0 otherwise.
int get_booklet_output_pagesize(const velora_option *option)
{
    static const char *const words[] = {"A3", "A4"};
    return exact_index(read(option, option_booklet_outputpagesize), words);
}

bool is_time_print(const velora_option *option) { return present_and_not_false(read(option, option_time_print)); }

// Hour and minute must both be present and whole integers, otherwise the result is 0. The caps
// keep the total far inside int: at most 8760 * 60 + 525600 = 1051200. A 1 h 30 min delay gives
// 90. A delay of 0 h 0 min returns 1, so it stays distinct from the 0 that means no delay.
int get_print_delay_min(const velora_option *option)
{
    Value hour = read(option, option_print_delay_hour);
    Value minute = read(option, option_print_delay_min);
    long h = 0, m = 0;
    if (hour.len == 0 || minute.len == 0 || !parse_integer(hour.text, &h) || !parse_integer(minute.text, &m))
        return 0;
    if (h < 0 || m < 0 || h > 24 * 365 || m > 60 * 24 * 365)
        return 0;
    long total = h * 60 + m;
    return total == 0 ? 1 : (int)total;
}

bool is_hold_print(const velora_option *option) { return present_and_not_false(read(option, option_hold_print)); }
bool is_fold(const velora_option *option) { return present_and_not_false(read(option, option_fold)); }

// Named fold choices are matched exactly and case-sensitively first. Only when none matches do the
// separate bifold and trifold options decide, bifold first. So "ZFold" returns z_fold even with
// bifold on, and an unset fold returns 0 without consulting them.
int get_fold_type(const velora_option *option)
{
    Value v = read(option, option_fold);
    if (v.len == 0)
        return 0;
    if (!strcmp(v.text, "BiFoldNPages") || !strcmp(v.text, "BiFoldCopies"))
        return bi_fold;
    if (!strcmp(v.text, "TriFoldNPages") || !strcmp(v.text, "TriFoldCopies"))
        return tri_fold;
    if (!strcmp(v.text, "ZFold"))
        return z_fold;
    if (!strcmp(v.text, "SaddleStitch"))
        return saddle_stitch;
    if (present_and_not_false(read(option, option_bifold)))
        return bi_fold;
    if (present_and_not_false(read(option, option_trifold)))
        return tri_fold;
    return 0;
}

bool is_hole_punch(const velora_option *option) { return present_and_not_false(read(option, option_hole_punch)); }

// Gives 1 for TwoHoles, 2 for FourHoles and 0 otherwise.
int get_hold_punch_type(const velora_option *option)
{
    static const char *const words[] = {"TwoHoles", "FourHoles"};
    return exact_index(read(option, option_hole_punch), words);
}

bool is_staple_job(const velora_option *option) { return present_and_not_false(read(option, option_staple_job)); }

// Gives 1 for StapleZero, 2 for StapleAuto, 3 for DualStaple and 0 otherwise.
int get_staple_job_type(const velora_option *option)
{
    static const char *const words[] = {"StapleZero", "StapleAuto", "DualStaple"};
    return exact_index(read(option, option_staple_job), words);
}

bool is_offset(const velora_option *option) { return present_and_not_false(read(option, option_offset)); }

// Gives 1 for Copies, 2 for Jobs, 3 for OHP and 0 otherwise.
int get_sep_pages_type(const velora_option *option)
{
    static const char *const words[] = {"Copies", "Jobs", "OHP"};
    return exact_index(read(option, option_sep_pages), words);
}

// Gives 1 for LeftBinding, 2 for RightBinding, 3 for TopBinding and 0 otherwise.
int get_binding_type(const velora_option *option)
{
    static const char *const words[] = {"LeftBinding", "RightBinding", "TopBinding"};
    return exact_index(read(option, option_binding), words);
}

bool is_mixsize(const velora_option *option)
{
    Value v = read(option, option_mixsize);
    return v.len > 0 && begins_nocase(v.text, "Mixed");
}

// Unlike exact_index, this returns a 0-based position by case-insensitive prefix. So "StdBin", an
// unset value and an unknown bin all give 0, and "bin2" gives 2.
int get_paper_box(const velora_option *option)
{
    Value v = read(option, option_paper_box);
    static const char *const bins[] = {"StdBin", "Bin1", "Bin2", "Bin3"};
    for (int i = 0; v.len > 0 && i < 4; i++)
        if (begins_nocase(v.text, bins[i]))
            return i;
    return 0;
}

bool is_image_rotation180(const velora_option *option) { return is_true(read(option, option_image_rotation180).text); }
bool is_bottom_ash_remove_print(const velora_option *option) { return is_true(read(option, option_bottom_ash_remove).text); }
bool is_suyuan_watermark(const velora_option *option) { return is_true(read(option, option_suyuan_watermark).text); }

// Taken from the PPD's manual_copies field, not from any option value.
bool is_manual_copies(const velora_option *option)
{
    return option && option->ppd && option->ppd->manual_copies == 1;
}

// Both read only the PPD's marked collate choice. When it is unset, both return false.
bool is_collate(const velora_option *option) { return is_true(read_marked(option, option_collate).text); }
bool is_no_collate(const velora_option *option) { return is_false(read_marked(option, option_collate).text); }

// Accepts the same values that make get_duplex_type return duplex_long or duplex_short.
bool is_duplex(const velora_option *option)
{
    Value v = read(option, option_duplex);
    return v.len > 0 && (begins_nocase(v.text, "DuplexNoTumble") || begins_nocase(v.text, "DuplexTumble") ||
                         is_true(v.text));
}

// A PPD attribute, not an option, decides this flag.
bool is_font_bold(const velora_option *option)
{
    return is_true(read_attr(option, attribution_supportvelorabold).text);
}

// The 1284 device ID is used whenever its query returns 0, with len set to the buffer size less
// one. Otherwise the kind comes from the PPD short nickname, passed as null when option or its PPD
// is missing.
int get_redblack_printer_type(const velora_option *option)
{
    char device_id[512];
    int len = (int)sizeof device_id - 1;
    if (query_1284_device_id(device_id, &len, false) == 0)
        return velora_redblack_kind_by_device_id(device_id);
    const char *nick = option && option->ppd ? option->ppd->shortnickname : nullptr;
    return velora_redblack_kind_by_shortnickname(nick);
}

// Each getter copies the resolved choice text. It returns false with out left empty when the value
// is unset or longer than size.
bool get_duplex(const velora_option *o, char *out, int size) { return copy_choice(read(o, option_duplex), out, size); }
bool get_inputslot(const velora_option *o, char *out, int size) { return copy_choice(read(o, option_inputslot), out, size); }
bool get_mediatype(const velora_option *o, char *out, int size) { return copy_choice(read(o, option_mediatype), out, size); }
bool get_first_inputslot(const velora_option *o, char *out, int size) { return copy_choice(read(o, option_firstslot), out, size); }
bool get_first_mediatype(const velora_option *o, char *out, int size) { return copy_choice(read(o, option_firstmediatype), out, size); }
bool get_cover_inputslot(const velora_option *o, char *out, int size) { return copy_choice(read(o, option_coverslot), out, size); }
bool get_cover_mediatype(const velora_option *o, char *out, int size) { return copy_choice(read(o, option_covermediatype), out, size); }
bool get_back_cover_inputslot(const velora_option *o, char *out, int size) { return copy_choice(read(o, option_backcoverslot), out, size); }
bool get_back_cover_mediatype(const velora_option *o, char *out, int size) { return copy_choice(read(o, option_backcovermediatype), out, size); }
bool get_resolution(const velora_option *o, char *out, int size) { return copy_choice(read(o, option_printerresolution), out, size); }

// The text must parse as a whole number and be positive. *value is written only on success, so the
// caller's earlier value survives a failure. value may be null to only test.
bool get_gamma_value(const velora_option *option, float *value)
{
    double d = 0;
    if (!parse_number(read(option, option_gamma), &d) || d <= 0)
        return false;
    if (value)
        *value = (float)d;
    return true;
}

// Also rejects exactly 1.0, so an unscaled job reports false: "1.0" fails, while "0.5" writes 0.5.
bool get_scaleling_rate(const velora_option *option, float *value)
{
    double d = 0;
    if (!parse_number(read(option, option_scale), &d) || d <= 0 || d == 1.0)
        return false;
    if (value)
        *value = (float)d;
    return true;
}

bool get_pagesize(const velora_option *option, option_query_type type, char *out, int size)
{
    if (!option)
        return false;
    // type picks the source: the PPD's marked choice only, the job's "PageSize" option only (no
    // PPD passed), or both in read() order.
    Value v{};
    if (type == get_ppd_marked_option)
        v = read_marked(option, option_pagesize);
    else if (type == get_cups_option)
        v.len = get_option_value(nullptr, option->num_options, option->options, "PageSize", v.text, kValueSize);
    else
        v = read(option, option_pagesize);
    // A custom size is marked in the PPD as "Custom"; its dimensions are in
    // the job's own option value.
    if (type != get_ppd_marked_option && v.len > 0 && !strcmp(v.text, "Custom")) {
        // In get_cups_option mode this reads the same value again. When the job has no "PageSize"
        // entry, the text "Custom" is kept.
        Value custom{};
        custom.len = get_option_value(nullptr, option->num_options, option->options, "PageSize", custom.text,
                                      kValueSize);
        if (custom.len > 0)
            v = custom;
    }
    return copy_choice(v, out, size);
}

// Fills s from option in a fixed order. Returns 1 with s untouched when option, s or its PPD is
// null. Otherwise returns 0, even if some fields could not be resolved.
int get_velora_option_setting(const velora_option *option, velora_option_setting *s)
{
    if (!option)
        fprintf(stderr, "DEBUG: Null pointer error.\n");
    if (!option || !s || !option->ppd)
        return 1;
    // Zeroing first gives every field a defined default. A getter that fails leaves its text field
    // empty and its number 0; for example, gamma stays 0 when unset.
    memset(s, 0, sizeof *s);
    // Text fields are VELORA_OPTION_TEXT_SIZE bytes, so one byte is kept for the terminator that
    // copy_choice writes.
    const int text = VELORA_OPTION_TEXT_SIZE - 1;

    get_pagesize(option, both, s->pagesize, text);
    s->is_outputpagesize = is_output_pagesize(option);
    get_mediatype(option, s->mediatype, text);
    get_inputslot(option, s->inputslot, text);
    s->duplex_type = get_duplex_type(option);
    s->colormodel = get_colormodel(option);
    s->collate = get_collate(option);
    get_resolution(option, s->resolution, text);
    get_feedorientation(option, s->feed_orientation, text);
    // Compared after the copy, so an unset or over-long orientation gives false.
    s->is_longedgefeed = !strcmp(s->feed_orientation, "LongEdgeFeed");
    s->is_nomarginprint = is_no_margin_print(option);
    s->is_sealposition = is_seal_position(option);
    s->seal_position_type = get_seal_position_type(option);

    s->is_cover_print = is_cover_print(option);
    s->is_back_cover_print = is_back_cover_print(option);
    bool booklet = is_booklet(option);
    // Front inside and outside come from their own options. The back-side flags are taken here
    // only for a booklet. Cover slot and media are read only with cover printing on.
    if (s->is_cover_print) {
        s->coverprint_front_in = selected_true(option, option_coverprint_front_in);
        s->coverprint_front_out = selected_true(option, option_coverprint_front_out);
        if (booklet) {
            s->coverprint_back_in = selected_true(option, option_coverprint_back_in);
            s->coverprint_back_out = selected_true(option, option_coverprint_back_out);
        }
        get_cover_inputslot(option, s->cover_inputslot, text);
        get_cover_mediatype(option, s->cover_mediatype, text);
    }
    // Back-cover printing sets the back-side flags again, overwriting the booklet values above.
    // Its own slot and media are read only without booklet.
    if (s->is_back_cover_print) {
        s->coverprint_back_in = selected_true(option, option_coverprint_back_in);
        s->coverprint_back_out = selected_true(option, option_coverprint_back_out);
        if (!booklet) {
            get_back_cover_inputslot(option, s->back_cover_inputslot, text);
            get_back_cover_mediatype(option, s->back_cover_mediatype, text);
        }
    }
    // Runs after both cover blocks and after duplex_type is set. So without duplex, these two
    // flags end false whatever the cover options chose.
    if (s->duplex_type == duplex_none) {
        s->coverprint_front_in = false;
        s->coverprint_back_out = false;
    }
    s->is_first_print = is_first_print(option);
    get_first_inputslot(option, s->first_inputslot, text);
    get_first_mediatype(option, s->first_mediatype, text);

    s->is_booklet = booklet;
    s->is_make_additional_booklet = is_make_additional_booklet(option);
    s->is_make_additional_reverse = is_make_additional_reverse(option);
    s->is_origin_pagesize_booklet = is_origin_pagesize_booklet(option);
    s->printmode = is_image_mode(option) ? 1 : 0;
    get_scaleling_rate(option, &s->scale_rate);
    s->is_time_print = is_time_print(option);
    s->print_delay_min = get_print_delay_min(option);
    s->is_hold_print = is_hold_print(option);
    // Hold print turns a collate result of 1 into 0. The 2 reported when the PPD lacks the collate
    // option is left as it is.
    if (s->is_hold_print && s->collate == 1)
        s->collate = 0;
    get_gamma_value(option, &s->gamma);

    s->is_fold = is_fold(option);
    s->fold_type = get_fold_type(option);
    s->is_hole_punch = is_hole_punch(option);
    s->is_staple_job = is_staple_job(option);
    s->is_offset = is_offset(option);
    s->sep_pages_type = get_sep_pages_type(option);
    s->is_mixsize = is_mixsize(option);
    s->paper_box = get_paper_box(option);
    s->binding_type = get_binding_type(option);
    s->staple_job_type = get_staple_job_type(option);
    s->hole_punch_type = get_hold_punch_type(option);

    // The long-edge-feed attribute counts only when it begins with "A4" or "A5" in any case. Its
    // text is then copied into the size field; otherwise the flag stays false and the field empty.
    Value feed = read_attr(option, attribution_longedgefeedsupport);
    if (feed.len > 0 && (begins_nocase(feed.text, "A4") || begins_nocase(feed.text, "A5"))) {
        s->is_support_longedgefeed = true;
        copy_choice_field(feed, s->longedgefeed_support_pagesize);
    }
    s->is_support_font_bold = is_font_bold(option);
    s->is_support_paper_string_pcl = is_true(read_attr(option, attribution_supportpaperstring).text);

    // Short-circuit evaluation means the PIN is read only when locked PIN print is selected, and
    // the flag also needs a valid PIN. The next line makes sure no digits remain when either
    // fails.
    s->is_pin_print = is_pin_print(option) && get_pin_code(option, s->pin_code, (int)sizeof s->pin_code);
    if (!s->is_pin_print)
        s->pin_code[0] = '\0';
    s->is_cups_manual_copies = is_true(read_attr(option, attribution_cupsmanualcopies).text);
    s->poster_level = get_poster_level(option);
    s->is_skip_blank_page = is_skip_blank_page(option);
    s->booklet_bind_edge = get_booklet_bind_edge(option);
    s->is_staple_left = is_staple_left(option);
    s->booklet_outputpagesize = get_booklet_output_pagesize(option);
    s->is_image_rotation180 = is_image_rotation180(option);
    s->is_bottom_ash_remove = is_bottom_ash_remove_print(option);
    s->is_suyuan_watermark = is_suyuan_watermark(option);

    // Text fields pass through kest_log_safe into this buffer, sized like the fields, before they
    // are logged. Numeric fields are printed directly.
    char safe[VELORA_OPTION_TEXT_SIZE];
    fprintf(stderr, "DEBUG: Velora option setting pagesize: %s\n", kest_log_safe(s->pagesize, safe, sizeof safe));
    fprintf(stderr, "DEBUG: Velora option setting mediatype: %s\n", kest_log_safe(s->mediatype, safe, sizeof safe));
    fprintf(stderr, "DEBUG: Velora option setting inputslot: %s\n", kest_log_safe(s->inputslot, safe, sizeof safe));
    fprintf(stderr, "DEBUG: Velora option setting duplex: %d\n", s->duplex_type);
    fprintf(stderr, "DEBUG: Velora option setting colormodel: %d\n", s->colormodel);
    fprintf(stderr, "DEBUG: Velora option setting collate: %d\n", s->collate);
    fprintf(stderr, "DEBUG: Velora option setting resolution: %s\n", kest_log_safe(s->resolution, safe, sizeof safe));
    fprintf(stderr, "DEBUG: Velora option setting feed_orientation: %s\n",
            kest_log_safe(s->feed_orientation, safe, sizeof safe));
    fprintf(stderr, "DEBUG: Velora option setting is_cover_print: %d\n", s->is_cover_print);
    fprintf(stderr, "DEBUG: Velora option setting is_back_cover_print: %d\n", s->is_back_cover_print);
    fprintf(stderr, "DEBUG: Velora option setting coverprint: %d %d %d %d\n", s->coverprint_front_in,
            s->coverprint_front_out, s->coverprint_back_in, s->coverprint_back_out);
    fprintf(stderr, "DEBUG: Velora option setting is_mixsize: %d\n", s->is_mixsize);
    fprintf(stderr, "DEBUG: Velora option setting suyuan: %d\n", s->is_suyuan_watermark);
    return 0;
}
