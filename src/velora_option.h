/* The option processor (the queue's PPD plus the job's CUPS options), the
 * vocabulary of options the filters understand, one resolver per option and
 * the settings record into which all of them are resolved once per job. */
#ifndef VELORA_OPTION_H
#define VELORA_OPTION_H

#include <stdbool.h>
#include <cups/cups.h>
#include <cups/ppd.h>

#include "cups_util.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ppd and the options array belong to the record and are freed by release_velora_option; a record
   returned by init_velora_option always has a non-null ppd. */
typedef struct {
    ppd_file_t *ppd;
    int num_options;
    cups_option_t *options;
} velora_option;

/* Values for the type argument of get_pagesize. */
typedef enum { both = 0, get_ppd_marked_option = 1, get_cups_option = 2 } option_query_type;

/* Each value indexes g_options_list in the implementation, so a new option needs its name at the
   same position there and must come before option_unknown. */
typedef enum {
    option_pagesize = 0,
    option_mediatype,
    option_inputslot,
    option_duplex,
    option_colormodel,
    option_collate,
    option_printerresolution,
    option_printerfeedorientation,
    option_printerfeeddirection,
    option_coverprint,
    option_backcoverprint,
    option_coverprint_front_in,
    option_coverprint_front_out,
    option_coverprint_back_in,
    option_coverprint_back_out,
    option_coverslot,
    option_covermediatype,
    option_backcoverslot,
    option_backcovermediatype,
    option_firstprint,
    option_firstslot,
    option_firstmediatype,
    option_booklet,
    option_pamphletpagesize,
    option_printmode,
    option_lockedpinprint,
    option_pinnum1,
    option_pinnum2,
    option_pinnum3,
    /* PinNum1 to PinNum6 (26 to 31) are secret options whose values the option log masks. */
    option_pinnum4,
    option_pinnum5,
    option_pinnum6,
    option_scale,
    option_poster,
    option_skipblankpage,
    option_outputpagesize,
    option_booklet_bind_edge,
    option_staple,
    /* Its name in the vocabulary is "SetBookletSize". */
    option_booklet_outputpagesize,
    option_binding,
    option_hole_punch,
    option_staple_job,
    option_fold,
    option_bifold,
    option_trifold,
    option_offset,
    option_sep_pages,
    option_time_print,
    option_print_delay_hour,
    option_print_delay_min,
    option_all_locked_pin_print,
    option_hold_print,
    option_gamma,
    option_no_margin_print,
    option_seal_position,
    option_mixsize,
    /* Its name in the vocabulary is "OutputBins". */
    option_paper_box,
    option_image_rotation180,
    option_bottom_ash_remove,
    /* Its name in the vocabulary is "TextWatermark". */
    option_suyuan_watermark,
    /* Equals 60, the number of named options, and is the first code that
       get_velora_support_option_name rejects. */
    option_unknown
} velora_support_option;

/* Each value indexes g_attribution_list in the implementation in the same order. */
typedef enum {
    attribution_longedgefeedsupport = 0,
    attribution_supportvelorabold,
    attribution_supportpaperstring,
    attribution_cupsmanualcopies,
    /* Equals 4, the number of attribution names. */
    attribution_unknown
} velora_support_attribution;

/* The same numbers as positions in the Duplex choice list, so get_option_id on a Duplex choice
   yields one of these values. */
enum { duplex_none = 0, duplex_short = 1, duplex_long = 2 };
enum { bi_fold = 1, tri_fold = 2, z_fold = 3, saddle_stitch = 4 };
enum { sep_pages_copies = 1, sep_pages_jobs = 2, sep_pages_ohp = 3 };

/* Text fields of this size hold at most 63 characters plus the terminating zero. */
#define VELORA_OPTION_TEXT_SIZE 64

/* Holds only values and fixed arrays with no pointers, so a copy by assignment is independent of
   the option processor. */
typedef struct {
    int duplex_type;
    int colormodel;
    int collate;
    int printmode;
    float gamma;
    char pagesize[VELORA_OPTION_TEXT_SIZE];
    char mediatype[VELORA_OPTION_TEXT_SIZE];
    char inputslot[VELORA_OPTION_TEXT_SIZE];
    char resolution[VELORA_OPTION_TEXT_SIZE];
    char feed_orientation[VELORA_OPTION_TEXT_SIZE];
    bool is_longedgefeed;
    bool is_nomarginprint;
    bool is_sealposition;
    int seal_position_type;
    bool is_cover_print;
    bool is_back_cover_print;
    bool coverprint_front_in;
    bool coverprint_front_out;
    bool coverprint_back_in;
    bool coverprint_back_out;
    char cover_inputslot[VELORA_OPTION_TEXT_SIZE];
    char cover_mediatype[VELORA_OPTION_TEXT_SIZE];
    char back_cover_inputslot[VELORA_OPTION_TEXT_SIZE];
    char back_cover_mediatype[VELORA_OPTION_TEXT_SIZE];
    bool is_first_print;
    char first_inputslot[VELORA_OPTION_TEXT_SIZE];
    char first_mediatype[VELORA_OPTION_TEXT_SIZE];
    bool is_booklet;
    bool is_make_additional_booklet;
    bool is_make_additional_reverse;
    bool is_origin_pagesize_booklet;
    bool is_pin_print;
    /* Holds at most 15 characters plus the terminating zero. */
    char pin_code[16];
    float scale_rate;
    int poster_level;
    bool is_skip_blank_page;
    bool is_outputpagesize;
    bool is_time_print;
    int print_delay_min;
    int print_delay_hour;
    bool is_hold_print;
    int booklet_bind_edge;
    bool is_staple_left;
    int booklet_outputpagesize;
    bool is_fold;
    int fold_type;
    bool is_hole_punch;
    bool is_staple_job;
    bool is_offset;
    int sep_pages_type;
    bool is_reserved; /* carried for the record's layout; read by no flow */
    int binding_type;
    int hole_punch_type;
    int staple_job_type;
    bool is_support_longedgefeed;
    char longedgefeed_support_pagesize[VELORA_OPTION_TEXT_SIZE];
    bool is_support_font_bold;
    bool is_support_paper_string_pcl;
    bool is_cups_manual_copies;
    bool is_mixsize;
    int paper_box;
    bool is_image_rotation180;
    bool is_bottom_ash_remove;
    bool is_suyuan_watermark;
} velora_option_setting;

/* Option processor. */
velora_option *init_velora_option(const char *ppd_path, const char *option_string);
/* Accepts null and does nothing for it. */
void release_velora_option(velora_option *option);
/* Returns null, with a debug line, for a null option; the PPD stays owned by option. */
ppd_file_t *get_velora_ppd(const velora_option *option);
/* Points into the PPD, so it is valid only until release_velora_option. It is null for a null
   option or a record without a PPD. */
const char *get_ppd_short_nickname(const velora_option *option);

/* Null for codes outside 0 to option_unknown - 1; the returned string is static. */
const char *get_velora_support_option_name(int code);
/* Null for codes outside 0 to attribution_unknown - 1. */
const char *get_velora_support_attribution_name(int code);
bool is_ppd_find_velora_support_option(const velora_option *option, int code);

/* Settings and choice lists. */
int get_velora_option_setting(const velora_option *option, velora_option_setting *setting);
/* Returns a static list shared by all callers, with count set to 0 when there is none. */
const char *const *get_option_choice_list(int code, int *count);
/* Position of choice in that list, matched ignoring case, or -1. */
int get_option_id(const char *choice, int code);
/* Reads the PPD named by the PPD environment variable, not the one in an option record, and
   returns true when that PPD cannot be opened. */
bool is_in_ppd_pagesize_list(const char *choice, int code);

/* Resolvers: each reads its option (PPD marked choice, then the option
 * string) and applies its rule. */
int get_duplex_type(const velora_option *option);
int get_colormodel(const velora_option *option);
int get_collate(const velora_option *option);
bool is_image_mode(const velora_option *option);
bool get_feedorientation(const velora_option *option, char *out, int size);
bool is_no_margin_print(const velora_option *option);
bool is_seal_position(const velora_option *option);
int get_seal_position_type(const velora_option *option);
bool is_cover_print(const velora_option *option);
bool is_back_cover_print(const velora_option *option);
bool is_first_print(const velora_option *option);
bool is_booklet(const velora_option *option);
bool is_make_additional_booklet(const velora_option *option);
bool is_make_additional_reverse(const velora_option *option);
bool is_origin_pagesize_booklet(const velora_option *option);
bool get_pin_code(const velora_option *option, char *pin, int size);
bool is_pin_print(const velora_option *option);
bool is_skip_blank_page(const velora_option *option);
bool is_output_pagesize(const velora_option *option);
int get_poster_level(const velora_option *option);
int get_booklet_bind_edge(const velora_option *option);
bool is_staple_left(const velora_option *option);
int get_booklet_output_pagesize(const velora_option *option);
bool is_time_print(const velora_option *option);
int get_print_delay_min(const velora_option *option);
bool is_hold_print(const velora_option *option);
bool is_fold(const velora_option *option);
int get_fold_type(const velora_option *option);
bool is_fold_option_marked(const velora_option *option, const char *name);
bool is_hole_punch(const velora_option *option);
int get_hold_punch_type(const velora_option *option);
bool is_staple_job(const velora_option *option);
int get_staple_job_type(const velora_option *option);
bool is_offset(const velora_option *option);
int get_sep_pages_type(const velora_option *option);
int get_binding_type(const velora_option *option);
bool is_mixsize(const velora_option *option);
int get_paper_box(const velora_option *option);
bool is_image_rotation180(const velora_option *option);
bool is_bottom_ash_remove_print(const velora_option *option);
bool is_suyuan_watermark(const velora_option *option);

bool is_manual_copies(const velora_option *option);
bool is_collate(const velora_option *option);
bool is_no_collate(const velora_option *option);
bool is_duplex(const velora_option *option);
bool is_font_bold(const velora_option *option);
int get_redblack_printer_type(const velora_option *option);

/* Thin accessors: copy the choice into `out` (`size` + 1 bytes) and report
 * whether it exists. */
bool get_duplex(const velora_option *option, char *out, int size);
bool get_inputslot(const velora_option *option, char *out, int size);
bool get_mediatype(const velora_option *option, char *out, int size);
bool get_first_inputslot(const velora_option *option, char *out, int size);
bool get_first_mediatype(const velora_option *option, char *out, int size);
bool get_cover_inputslot(const velora_option *option, char *out, int size);
bool get_cover_mediatype(const velora_option *option, char *out, int size);
bool get_back_cover_inputslot(const velora_option *option, char *out, int size);
bool get_back_cover_mediatype(const velora_option *option, char *out, int size);
bool get_resolution(const velora_option *option, char *out, int size);
bool get_gamma_value(const velora_option *option, float *value);
bool get_scaleling_rate(const velora_option *option, float *value);
/* type takes an option_query_type value. */
bool get_pagesize(const velora_option *option, option_query_type type, char *out, int size);

#ifdef __cplusplus
}
#endif

#endif
