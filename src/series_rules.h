/* The rules of each model series in one table: what the filters and the PPD
 * generator do differently for a series, one row per series. They read the
 * row instead of naming series, so a new series is its enumerator and one
 * row in series_rules.cpp. */
#ifndef VELORA_SERIES_RULES_H
#define VELORA_SERIES_RULES_H

#include <stdbool.h>

#include "velora_print_pclxl.h"
#include "velora_printer.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Who makes the copies of a collated (or booklet) job on a queue whose PPD
 * offers Collate and whose document has more than one page. */
typedef enum {
    collated_copies_device = 0,  /* the backend asks the device for the job's copies */
    collated_copies_encoder,     /* the stream holds every copy: the backend asks for one */
    /* as the encoder, except duplex jobs of a manual-duplex model */
    collated_copies_encoder_unless_manual_duplex,
    /* as the encoder only for project gonn jobs of more than 4 pages and copies */
    collated_copies_encoder_gonn_long_jobs
} velora_collated_copies;

/* When prepfilter adds a blank last page to an odd-paged duplex document, so
 * that the next copy (or the back of the stack) starts on a new sheet. */
typedef enum {
    blank_filler_none = 0,
    blank_filler_copies,        /* jobs of more than one copy */
    blank_filler_manual_duplex  /* every job of a manual-duplex model */
} velora_blank_filler;

/* The device families of the render settings and the encoder's device record
 * that the series belongs to (each selects quirks of the engine and encoder). */
typedef struct {
    bool mirra;  /* the device makes collated copies */
    bool norva;
    bool fenno;
    bool hesta;
    bool pesko;  /* the encoder's garu tables */
    bool elki;   /* the encoder's elki tables */
} velora_engine_family;

/* What the series' PPDs offer. Choice lists end with a null entry; the first
 * choice is the default. Every slot and media choice must be in the series'
 * translation tables (when it has them). */
typedef struct {
    bool gdi;                  /* host-based device: gdifilter instead of xlfilter */
    bool duplex;
    bool collate;
    bool large_format;         /* A3 and the larger sizes */
    const char *const *slots;  /* InputSlot choices (null: no InputSlot option) */
    const char *const *media;  /* MediaType choices (null: no MediaType option) */
    bool cover;                /* cover, back-cover and first-page options */
    int pin_digits;            /* LockedPinPrint with PinNum1..N (0: none) */
    bool hold;                 /* HoldPrint, TimePrint and the delay */
    bool finishing;            /* fold, staple, punch, offset, separators, bins */
    bool office_extras;        /* mix size, rotation, watermark, seal, margins, gamma, image mode */
    bool feed_orientation;     /* PrinterFeedOrientation and LongEdgeFeedSupport */
    bool font_bold;            /* SupportVeloraBold */
    bool paper_string;         /* SupportPaperString */
    bool manual_copies;        /* cupsManualCopies */
    bool color;                /* Color and Grayscale (red-black models are told by their model code) */
    bool thin_lines;           /* host-based: the EngineeringDrawings option */
} velora_series_ppd;

typedef struct {
    velora_model_series series;
    const char *name; /* model_to_string */

    /* xlfilter */
    bool keep_alive;            /* the keep-alive thread runs during the job */
    bool clear_temp_files;      /* the job's temporary files are cleared at job end,
                                   on products whose capability byte turns clearing on */
    bool filter_log;            /* every job is written to the filter log */
    velora_collated_copies collated_copies;
    bool plain_backend_options; /* the backend gets the job's option string alone,
                                   without orientation and page counts */
    bool booklet_sheet_size;    /* the job's booklet sheet size (A3, A4) is the output size */
    velora_engine_family engine;

    /* both filters */
    bool manual_duplex;         /* capability bit 0x40 makes a manual-duplex model */

    /* prepfilter */
    bool page_layout;           /* covers, mixed-size duplex and the right-edge booklet's page */
    bool mixed_size_duplex;     /* duplex documents of mixed sizes are composed sheet by sheet */
    velora_blank_filler blank_filler;

    /* translation tables (null: the series has none) */
    const inputslot_table *slots;
    const mediatype_table *media;
    const resolution_table *resolutions;

    const velora_series_ppd *ppd; /* null: no PPD is made for the series */
} velora_series_rules;

/* The row of a series, or null for model_unknown and values outside the
 * enumeration. */
const velora_series_rules *get_velora_series_rules(velora_model_series series);

/* The whole table (for the PPD generator and the tests): the first row, and
 * the row count through `count`. */
const velora_series_rules *get_velora_series_rules_table(int *count);

#ifdef __cplusplus
}
#endif

#endif
