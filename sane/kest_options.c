/* The options of a kest scanner in SANE's well-known names and units, and
 * the kest-scan command line they make. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sane/saneopts.h>

#include "kest_backend.h"

/* The order is the value of h->mode: 0 colour, 1 grey, 2 lineart. follow_mode,
   kest_options_parameters and mode_words depend on it, and the NULL ends the list for find_string
   and SANE. */
static SANE_String_Const mode_names[] = {SANE_VALUE_SCAN_MODE_COLOR, SANE_VALUE_SCAN_MODE_GRAY,
                                         SANE_VALUE_SCAN_MODE_LINEART, NULL};
/* Indexed by h->mode like mode_names; these are the words passed after --mode. */
static const char *const mode_words[KEST_MODES] = {"colour", "grey", "bw"};

/* Capability words shown under SANE's usual source names; a word not listed here is shown as it
   is. */
static const struct {
    const char *word;
    const char *name;
} source_names[] = {{"flatbed", "Flatbed"}, {"feeder", "ADF"}, {"duplex", "ADF Duplex"}};

static const kest_source *current_source(const kest_handle *h)
{
    /* h->source is only ever set to an index found in h->source_names, which has one entry per
       model source. */
    return &h->device.model.sources[h->source];
}

static const SANE_Word *current_dpis(const kest_handle *h)
{
    return current_source(h)->dpis[h->mode];
}

static const char *source_name(const char *word)
{
    for (size_t i = 0; i < sizeof(source_names) / sizeof(source_names[0]); ++i) {
        if (strcmp(source_names[i].word, word) == 0)
            return source_names[i].name;
    }
    return word;
}

/* The offered resolution nearest to `dpi`. */
static SANE_Word nearest_dpi(const SANE_Word *list, SANE_Word dpi)
{
    /* With an empty list 300 is kept. Ties keep the earlier entry: for {3, 150, 300, 600}, 400
       gives 300 (off by 100), and 450 also gives 300, since 600 is only as near. */
    SANE_Word best = list[0] > 0 ? list[1] : 300;
    for (SANE_Word i = 1; i <= list[0]; ++i) {
        if (abs(list[i] - dpi) < abs(best - dpi))
            best = list[i];
    }
    return best;
}

static SANE_Fixed clamp_fixed(SANE_Fixed value, const SANE_Range *range)
{
    /* Only min and max are used; the quant is ignored. */
    return value < range->min ? range->min : value > range->max ? range->max : value;
}

static const SANE_Range percent_range = {-100, 100, 1};
static const SANE_Range threshold_range = {0, 255, 1};

/* Brightness moves every level by up to half the scale; contrast spreads
 * the levels from the middle (up to 50 times) or draws them to it. */
static void build_tone(kest_handle *h)
{
    /* Contrast 100 gives spread 100/2 = 50; contrast 50 gives about 1.96; contrast -100 gives 0,
       so every level becomes 128. Brightness 100 adds 127.5, so level 0 at contrast 0 becomes 128. */
    const double spread = h->contrast >= 0 ? 100.0 / (100.0 - h->contrast * 0.98) : (100.0 + h->contrast) / 100.0;
    for (int v = 0; v < 256; ++v) {
        const double out = (v - 127.5) * spread + 127.5 + h->brightness * 1.275;
        /* Clamped before rounding so the cast to a byte never wraps. */
        h->tone[v] = (SANE_Byte)(out < 0 ? 0 : out > 255 ? 255 : lround(out));
    }
}

void kest_options_tone(const kest_handle *h, SANE_Byte *data, SANE_Int len)
{
    /* At brightness 0 and contrast 0 the table maps every level to itself, so the pass is skipped. */
    if (h->brightness == 0 && h->contrast == 0)
        return;
    for (SANE_Int i = 0; i < len; ++i)
        data[i] = h->tone[data[i]];
}

/* Brightness and contrast apply to grey levels, the threshold to black and
 * white; the others are inactive. */
static void follow_mode(kest_handle *h)
{
    /* Assumes brightness, contrast and threshold are numbered next to each other, so the loop
       covers exactly those three. */
    const int lineart = h->mode == 2;
    for (int option = KEST_OPT_BRIGHTNESS; option <= KEST_OPT_THRESHOLD; ++option) {
        /* The threshold is active only in lineart; the other two only outside it. */
        const int active = (option == KEST_OPT_THRESHOLD) == lineart;
        if (active)
            h->desc[option].cap &= ~SANE_CAP_INACTIVE;
        else
            h->desc[option].cap |= SANE_CAP_INACTIVE;
    }
}

/* Ranges, resolution list and values after the source or mode changed. */
static void follow_source(kest_handle *h)
{
    const kest_source *s = current_source(h);
    int width = 0, height = 0;
    /* Width and height maxima may come from different areas, so the range can be wider and taller
       than any single named area. */
    for (int i = 0; i < s->area_count; ++i) {
        if (s->areas[i].width_mm > width)
            width = s->areas[i].width_mm;
        if (s->areas[i].height_mm > height)
            height = s->areas[i].height_mm;
    }
    h->x_range.min = h->y_range.min = 0;
    /* An A4 size is used when the source names no area. */
    h->x_range.max = SANE_FIX(width > 0 ? width : 210);
    h->y_range.max = SANE_FIX(height > 0 ? height : 297);
    h->x_range.quant = h->y_range.quant = 0;
    /* The constraint points into the model's table for the current source and mode, which is why
       changing either asks the frontend to reload options. */
    h->desc[KEST_OPT_RESOLUTION].constraint.word_list = current_dpis(h);
    /* Snapped into the new list, so a resolution the new source lacks is never kept. */
    h->resolution = nearest_dpi(current_dpis(h), h->resolution);
    /* The old window is clamped into the new range; it may shrink to a line or a point. */
    h->tl_x = clamp_fixed(h->tl_x, &h->x_range);
    h->br_x = clamp_fixed(h->br_x, &h->x_range);
    h->tl_y = clamp_fixed(h->tl_y, &h->y_range);
    h->br_y = clamp_fixed(h->br_y, &h->y_range);
    follow_mode(h);
}

static void describe(SANE_Option_Descriptor *d, const char *name, const char *title, const char *text,
                     SANE_Value_Type type, SANE_Unit unit, SANE_Int size)
{
    d->name = name;
    d->title = title;
    d->desc = text;
    d->type = type;
    d->unit = unit;
    d->size = size;
    /* Overwrites cap, clearing INACTIVE, so follow_mode must run after all descriptors are
       described. */
    d->cap = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
}

void kest_options_init(kest_handle *h)
{
    const kest_model *m = &h->device.model;
    for (int i = 0; i < m->source_count; ++i)
        h->source_names[i] = source_name(m->sources[i].word);
    /* The NULL ends the list for SANE frontends and for find_string. */
    h->source_names[m->source_count] = NULL;

    SANE_Option_Descriptor *d = h->desc;
    /* Option 0 is SANE's option count and is read-only: it has only SOFT_DETECT. */
    d[KEST_OPT_COUNT_OPTIONS].name = "";
    d[KEST_OPT_COUNT_OPTIONS].title = SANE_TITLE_NUM_OPTIONS;
    d[KEST_OPT_COUNT_OPTIONS].desc = SANE_DESC_NUM_OPTIONS;
    d[KEST_OPT_COUNT_OPTIONS].type = SANE_TYPE_INT;
    d[KEST_OPT_COUNT_OPTIONS].size = sizeof(SANE_Word);
    d[KEST_OPT_COUNT_OPTIONS].cap = SANE_CAP_SOFT_DETECT;

    /* Size is the string buffer a frontend supplies; kest_options_control strcpys the current name
       into it. */
    describe(&d[KEST_OPT_MODE], SANE_NAME_SCAN_MODE, SANE_TITLE_SCAN_MODE, SANE_DESC_SCAN_MODE, SANE_TYPE_STRING,
             SANE_UNIT_NONE, 16);
    d[KEST_OPT_MODE].constraint_type = SANE_CONSTRAINT_STRING_LIST;
    d[KEST_OPT_MODE].constraint.string_list = mode_names;
    describe(&d[KEST_OPT_SOURCE], SANE_NAME_SCAN_SOURCE, SANE_TITLE_SCAN_SOURCE, SANE_DESC_SCAN_SOURCE,
             SANE_TYPE_STRING, SANE_UNIT_NONE, 16);
    d[KEST_OPT_SOURCE].constraint_type = SANE_CONSTRAINT_STRING_LIST;
    d[KEST_OPT_SOURCE].constraint.string_list = h->source_names;
    describe(&d[KEST_OPT_RESOLUTION], SANE_NAME_SCAN_RESOLUTION, SANE_TITLE_SCAN_RESOLUTION,
             SANE_DESC_SCAN_RESOLUTION, SANE_TYPE_INT, SANE_UNIT_DPI, sizeof(SANE_Word));
    d[KEST_OPT_RESOLUTION].constraint_type = SANE_CONSTRAINT_WORD_LIST;
    static const struct {
        int option;
        const char *name, *title, *text;
        int x;
    } corners[] = {
        {KEST_OPT_TL_X, SANE_NAME_SCAN_TL_X, SANE_TITLE_SCAN_TL_X, SANE_DESC_SCAN_TL_X, 1},
        {KEST_OPT_TL_Y, SANE_NAME_SCAN_TL_Y, SANE_TITLE_SCAN_TL_Y, SANE_DESC_SCAN_TL_Y, 0},
        {KEST_OPT_BR_X, SANE_NAME_SCAN_BR_X, SANE_TITLE_SCAN_BR_X, SANE_DESC_SCAN_BR_X, 1},
        {KEST_OPT_BR_Y, SANE_NAME_SCAN_BR_Y, SANE_TITLE_SCAN_BR_Y, SANE_DESC_SCAN_BR_Y, 0},
    };
    for (size_t i = 0; i < sizeof(corners) / sizeof(corners[0]); ++i) {
        SANE_Option_Descriptor *c = &d[corners[i].option];
        describe(c, corners[i].name, corners[i].title, corners[i].text, SANE_TYPE_FIXED, SANE_UNIT_MM,
                 sizeof(SANE_Word));
        c->constraint_type = SANE_CONSTRAINT_RANGE;
        /* Ranges point into the handle, so the frontend sees the changes follow_source makes. */
        c->constraint.range = corners[i].x ? &h->x_range : &h->y_range;
    }

    static const struct {
        int option;
        const char *name, *title, *text;
        const SANE_Range *range;
    } levels[] = {
        {KEST_OPT_BRIGHTNESS, SANE_NAME_BRIGHTNESS, SANE_TITLE_BRIGHTNESS, SANE_DESC_BRIGHTNESS, &percent_range},
        {KEST_OPT_CONTRAST, SANE_NAME_CONTRAST, SANE_TITLE_CONTRAST, SANE_DESC_CONTRAST, &percent_range},
        {KEST_OPT_THRESHOLD, SANE_NAME_THRESHOLD, SANE_TITLE_THRESHOLD, SANE_DESC_THRESHOLD, &threshold_range},
    };
    for (size_t i = 0; i < sizeof(levels) / sizeof(levels[0]); ++i) {
        SANE_Option_Descriptor *c = &d[levels[i].option];
        describe(c, levels[i].name, levels[i].title, levels[i].text, SANE_TYPE_INT,
                 levels[i].option == KEST_OPT_THRESHOLD ? SANE_UNIT_NONE : SANE_UNIT_PERCENT, sizeof(SANE_Word));
        c->constraint_type = SANE_CONSTRAINT_RANGE;
        c->constraint.range = levels[i].range;
    }
    h->brightness = h->contrast = 0;
    h->threshold = 128;
    /* Built before the first read so kest_options_tone never reads an unset table. */
    build_tone(h);

    /* Colour at 300 dpi over an A4 page where the model offers them. */
    h->mode = 0;
    /* These are asked for, then snapped by follow_source: a model offering only 600 dpi gets 600,
       and an area of 148 x 210 mm clamps the bottom-right corner to 148, 210. */
    h->source = 0;
    h->resolution = 300;
    h->tl_x = h->tl_y = 0;
    h->br_x = SANE_FIX(210);
    h->br_y = SANE_FIX(297);
    follow_source(h);
}

/* NULL for mode, source and the count; callers handle those before they get here. */
static SANE_Word *word_of(kest_handle *h, SANE_Int option)
{
    switch (option) {
    case KEST_OPT_RESOLUTION: return &h->resolution;
    case KEST_OPT_TL_X: return &h->tl_x;
    case KEST_OPT_TL_Y: return &h->tl_y;
    case KEST_OPT_BR_X: return &h->br_x;
    case KEST_OPT_BR_Y: return &h->br_y;
    case KEST_OPT_BRIGHTNESS: return &h->brightness;
    case KEST_OPT_CONTRAST: return &h->contrast;
    case KEST_OPT_THRESHOLD: return &h->threshold;
    default: return NULL;
    }
}

/* Index of `value` in a NULL-ended list; -1 when absent. */
static int find_string(SANE_String_Const *list, const char *value)
{
    for (int i = 0; list[i]; ++i) {
        if (strcmp(list[i], value) == 0)
            return i;
    }
    return -1;
}

static SANE_Status set_option(kest_handle *h, SANE_Int option, void *value, SANE_Int *info)
{
    if (option == KEST_OPT_MODE || option == KEST_OPT_SOURCE) {
        /* Mode and source are set by name; the index in the name list becomes the stored value. */
        const int index = find_string(option == KEST_OPT_MODE ? mode_names : h->source_names, value);
        if (index < 0)
            return SANE_STATUS_INVAL;
        *(option == KEST_OPT_MODE ? &h->mode : &h->source) = index;
        follow_source(h);
        *info |= SANE_INFO_RELOAD_OPTIONS | SANE_INFO_RELOAD_PARAMS;
        return SANE_STATUS_GOOD;
    }
    /* Inactive options are refused, so brightness cannot be set in lineart or the threshold
       outside it. */
    if (h->desc[option].cap & SANE_CAP_INACTIVE)
        return SANE_STATUS_INVAL;
    SANE_Word *word = word_of(h, option);
    /* Resolution snaps to the list; the others clamp to their range, so brightness 150 is stored
       as 100 and reported as inexact. */
    const SANE_Word wanted = *(SANE_Word *)value;
    *word = option == KEST_OPT_RESOLUTION ? nearest_dpi(current_dpis(h), wanted)
                                          : clamp_fixed(wanted, h->desc[option].constraint.range);
    if (*word != wanted) {
        /* The frontend learns the value taken in place of its own. */
        *(SANE_Word *)value = *word;
        *info |= SANE_INFO_INEXACT;
    }
    /* Brightness and contrast only change the tone table, so they do not ask for parameters to be
       reloaded. */
    if (option == KEST_OPT_BRIGHTNESS || option == KEST_OPT_CONTRAST)
        build_tone(h);
    else
        *info |= SANE_INFO_RELOAD_PARAMS;
    return SANE_STATUS_GOOD;
}

SANE_Status kest_options_control(kest_handle *h, SANE_Int option, SANE_Action action, void *value, SANE_Int *info)
{
    SANE_Int ignored = 0;
    /* SANE lets the frontend pass no info pointer; writes then go to a local. */
    if (!info)
        info = &ignored;
    *info = 0;
    if (option < 0 || option >= KEST_OPT_COUNT || !value)
        return SANE_STATUS_INVAL;
    if (action == SANE_ACTION_SET_VALUE) {
        if (option == KEST_OPT_COUNT_OPTIONS)
            return SANE_STATUS_INVAL;
        /* Nothing can be set while a child runs; the job's command line was built from the values
           at start. */
        if (h->child.pid > 0)
            return SANE_STATUS_DEVICE_BUSY;
        return set_option(h, option, value, info);
    }
    /* SANE_ACTION_SET_AUTO and any other action land here. */
    if (action != SANE_ACTION_GET_VALUE)
        return SANE_STATUS_UNSUPPORTED;
    if (option == KEST_OPT_COUNT_OPTIONS)
        *(SANE_Word *)value = KEST_OPT_COUNT;
    else if (option == KEST_OPT_MODE)
        strcpy(value, mode_names[h->mode]);
    else if (option == KEST_OPT_SOURCE)
        strcpy(value, h->source_names[h->source]);
    else
        *(SANE_Word *)value = *word_of(h, option);
    return SANE_STATUS_GOOD;
}

/* The scan window in millimetres, corners in either order. */
static void window_mm(const kest_handle *h, double *x0, double *y0, double *x1, double *y1)
{
    *x0 = SANE_UNFIX(h->tl_x < h->br_x ? h->tl_x : h->br_x);
    *x1 = SANE_UNFIX(h->tl_x < h->br_x ? h->br_x : h->tl_x);
    *y0 = SANE_UNFIX(h->tl_y < h->br_y ? h->tl_y : h->br_y);
    *y1 = SANE_UNFIX(h->tl_y < h->br_y ? h->br_y : h->tl_y);
}

void kest_options_parameters(const kest_handle *h, SANE_Parameters *params)
{
    double x0, y0, x1, y1;
    window_mm(h, &x0, &y0, &x1, &y1);
    memset(params, 0, sizeof(*params));
    params->format = h->mode == 0 ? SANE_FRAME_RGB : SANE_FRAME_GRAY;
    params->last_frame = SANE_TRUE;
    params->depth = h->mode == 2 ? 1 : 8;
    /* Truncated: 210 mm at 300 dpi is 2480.3, so 2480 pixels. */
    params->pixels_per_line = (SANE_Int)((x1 - x0) * h->resolution / 25.4);
    params->lines = (SANE_Int)((y1 - y0) * h->resolution / 25.4);
    /* Bits round up to whole bytes: 2480 colour pixels take 7440 bytes, 2480 lineart pixels take
       (2480 + 7) / 8 = 310. */
    params->bytes_per_line = (params->pixels_per_line * (h->mode == 0 ? 3 : 1) * params->depth + 7) / 8;
}

int kest_options_feeder(const kest_handle *h)
{
    /* Every source but "flatbed", duplex included, counts as a feeder. */
    return strcmp(current_source(h)->word, "flatbed") != 0;
}

/* The smallest named area that holds the window's far corner; the largest
 * when none does. */
static const kest_area *covering_area(const kest_source *s, double x1, double y1)
{
    const kest_area *best = NULL, *largest = NULL;
    for (int i = 0; i < s->area_count; ++i) {
        const kest_area *a = &s->areas[i];
        const long size = (long)a->width_mm * a->height_mm;
        if (!largest || size > (long)largest->width_mm * largest->height_mm)
            largest = a;
        /* Only the far corner is checked, and 0.01 mm of slack absorbs fixed-point rounding. With
           areas 210 x 297 and 216 x 279, a corner at 212, 250 picks 216 x 279; at 220, 300 neither
           covers it, so the larger, 210 x 297 (62370 against 60264 mm²), is used. */
        if (a->width_mm + 0.01 >= x1 && a->height_mm + 0.01 >= y1 &&
            (!best || size < (long)best->width_mm * best->height_mm))
            best = a;
    }
    return best ? best : largest;
}

SANE_Status kest_options_job(kest_handle *h, char *argv[], int max)
{
    double x0, y0, x1, y1;
    window_mm(h, &x0, &y0, &x1, &y1);
    const double pixel_mm = 25.4 / h->resolution;
    const kest_area *area = covering_area(current_source(h), x1, y1);
    /* A source with no areas, or a window narrower or shorter than one pixel, is refused. The
       command line needs 21 slots, the NULL included; 24 is asked for. */
    if (!area || x1 - x0 < pixel_mm || y1 - y0 < pixel_mm || max < 24)
        return SANE_STATUS_INVAL;
    /* argv points into h->args, so the handle's strings must outlive every use of argv. */
    snprintf(h->args[0], KEST_NAME_LEN, "%s", kest_program());
    snprintf(h->args[1], KEST_NAME_LEN, "%d", h->resolution);
    snprintf(h->args[3], KEST_NAME_LEN, "%d", h->threshold);
    /* Hundredths of a millimetre written out by hand: the frontend's
     * locale may use a decimal comma. */
    const long crop[4] = {lround(x0 * 100), lround(y0 * 100), lround((x1 - x0) * 100), lround((y1 - y0) * 100)};
    /* Window origin, width and height: an origin of 12.5 mm is 1250 hundredths, written "12.50".
       The corners are never negative, since the ranges start at 0, so / and % give the right
       digits. */
    snprintf(h->args[2], KEST_NAME_LEN, "%ld.%02ld,%ld.%02ld,%ld.%02ld,%ld.%02ld", crop[0] / 100, crop[0] % 100,
             crop[1] / 100, crop[1] % 100, crop[2] / 100, crop[2] % 100, crop[3] / 100, crop[3] % 100);
    int n = 0;
    const char *fixed[] = {h->args[0], "--stream", "--model", h->device.model.name, "--device", h->device.address,
                           "--source", current_source(h)->word, "--mode", mode_words[h->mode], "--resolution",
                           h->args[1], "--area", area->word,
                           /* Frontends apply their own gamma. */
                           "--gamma", "1.0", "--threshold", h->args[3]};
    for (size_t i = 0; i < sizeof(fixed) / sizeof(fixed[0]); ++i)
        argv[n++] = (char *)fixed[i];
    /* The engine scans whole named areas, some families a little more:
     * the window is cut from the page so that it has the size asked for. */
    argv[n++] = (char *)"--crop";
    argv[n++] = h->args[2];
    /* The NULL ends the list as posix_spawn needs. */
    argv[n] = NULL;
    return SANE_STATUS_GOOD;
}
