/* The renderer-facing context of xlfilter: the pipe to the backend and what
 * the render needs from the job's options, the device and the document. */
#ifndef VELORA_XLFILTER_CONTEXT_H
#define VELORA_XLFILTER_CONTEXT_H

#include <stdbool.h>
#include <stddef.h>

#include "pdf_attr.h"
#include "velora_option.h"
#include "velora_print_pclxl.h"
#include "velora_printer.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    pdf_handler_type_gs = 0,
    pdf_handler_type_pdfium = 1,
    pdf_handler_unknown = 2
} pdf_handler_type;

typedef struct {
    pdf_handler_type type;
    int pid;
    int pipe[2]; /* [1] becomes the filter's stdout, [0] the backend's stdin */
    char path[512];
} velora_pdf_handler;

typedef struct {
    velora_pdf_handler velora_pdf_handler;
    bool is_support_collate;
    bool is_collate;
    int job_copies;
    /* The engine families of the series' row (series_rules.h). */
    bool is_mirra_model;
    bool is_norva_model;
    bool is_fenno_model;
    bool is_hesta_model;
    bool is_pesko_model;
    bool is_elki_model;
    bool is_image_mode;
    int colormodel;
    const pagesize_attributes *pagesize_attr;
    bool is_output_pagesize;
    const inputslot_attributes *inputslot_attr;
    const mediatype_attributes *mediatype_attr;
    const resolution_attributes *res_attr;
    int duplex_type;
    bool is_cover_print;
    bool is_back_cover_print;
    bool is_first_print;
    const inputslot_attributes *cover_first_inputslot_attr;
    const mediatype_attributes *cover_first_mediatype_attr;
    const inputslot_attributes *back_cover_inputslot_attr;
    const mediatype_attributes *back_cover_mediatype_attr;
    bool is_booklet_reverse;
    int redblack_type;
    bool is_longedgefeed;
    int longedgefeed_type; /* long-edge feed the PPD supports: 1 A5, 2 A4 and A5 */
    float gamma;
    size_t manualDuplexPageNum;
    int back_papersource;
    int orientation; /* 2: turn every page by 180 degrees */
    bool is_bottom_ash_remove;
    bool is_suyuan_watermark;
    int page_orientation;
    char xor_value; /* the printer's: 0xA5 when the device reads the stream masked */
    /* Kept for the record of the job; the render does not read them. */
    bool is_font_bold;
    bool is_manual_copies;
    bool is_origin_pagesize_booklet;
    bool is_booklet;
    bool isUseXLine;
} velora_xlfilter_context;

/* A zeroed context with its pipe; null for an unknown handler type, an
 * empty path, or when the pipe cannot be made. */
velora_xlfilter_context *init_velora_xlfilter_context(pdf_handler_type type, const char *path);
void release_velora_xlfilter_context(velora_xlfilter_context *ctx);

/* Fills the render fields from the resolved settings, the device, the
 * document (first page, page count) and the job's "JobPage" attribute. */
void fill_velora_xlfilter_context(velora_xlfilter_context *ctx,
                                  const velora_option_setting *setting,
                                  const velora_printer *printer, const pdf_attributes *pdf_attr,
                                  int redblack_type, int page_orientation);

#ifdef __cplusplus
}
#endif

#endif
