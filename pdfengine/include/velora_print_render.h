/* Print render of the PDF engine: rasterises every page of a document at the
 * job's resolution and drives xlfilter's PCL XL encoder with the bands. The
 * encoder functions are found at run time in the calling program, which
 * exports them; programs without an encoder can still link the engine.
 *
 * Order for one job: VELORA_Print_Init, VELORA_Set_PrintSetting,
 * VELORA_Print_StartRender, VELORA_Print_Exit. */
#ifndef VELORA_PRINT_RENDER_H
#define VELORA_PRINT_RENDER_H

#include <stdbool.h>
#include <stddef.h>

#include "velora_pdf_engine.h"

#ifdef __cplusplus
extern "C" {
#endif

enum velora_color_mode { MODE_COLOR = 0, MODE_REDBLACK = 1, MODE_GRAY = 2, MODE_BW = 3 };
enum velora_duplex_mode {
    MODE_SIMPLEX = 0,
    MODE_DUPLEX_SHORT_EDGE = 1,
    MODE_DUPLEX_LONG_EDGE = 2,
    MODE_MANUAL_DUPLEX_SHORT_EDGE = 3,
    MODE_MANUAL_DUPLEX_LONG_EDGE = 4
};
enum velora_collate_mode { MODE_COLLATE = 0, MODE_NON_COLLATE = 1 };
enum velora_printing_type { PRINTING_UNKNOWN = 0, PRINTING_PCLXL = 1, PRINTING_GDI_C = 2, PRINTING_GDI_M = 3 };

/* Paper-size codes: positions in the page-size choice list of the options. */
enum velora_paper_size {
    SIZE_LETTER, SIZE_LEGAL, SIZE_OFICIO, SIZE_A3, SIZE_A4, SIZE_A5, SIZE_A6, SIZE_SRA3,
    SIZE_ENV9, SIZE_ENV10, SIZE_ENVC5, SIZE_ENVDL, SIZE_BIG8K, SIZE_16K, SIZE_BIG16K, SIZE_32K,
    SIZE_BIG32K, SIZE_ISOB5, SIZE_FOLIO, SIZE_FANFOLDGERMANLEGAL, SIZE_EXECUTIVE, SIZE_A3WIDE,
    SIZE_B4, SIZE_B5, SIZE_B6, SIZE_JISB6, SIZE_LEDGER, SIZE_STATEMENT, SIZE_INVOICE,
    SIZE_POSTCARD, SIZE_ENVMONARCH, SIZE_ENVC6, SIZE_ZL, SIZE_DOUBLEPOSTCARDROTATED,
    SIZE_YOUGATA4, SIZE_YOUNAGA3, SIZE_NAGAGATA3, SIZE_YOUGATA2, SIZE_8K,
    SIZE_CUSTOM, PAPER_SIZE_LAST_FLAG
};

/* Device families whose paper, media and tray encodings differ. */
typedef struct Special_Param {
    bool is_mirra;
    bool is_norva;
    bool is_fenno;
    bool is_hesta;
    bool is_pesko;
} Special_Param;

typedef struct _Velora_PrintSetting {
    int job_id;
    char username[256];
    char hostname[256];
    size_t copies;
    int color;              /* velora_color_mode */
    int orientation;        /* 2: turn every page by 180 degrees */
    int duplex;             /* velora_duplex_mode */
    int collate;            /* velora_collate_mode */
    int papersize;          /* velora_paper_size, -1 when unknown */
    char papertype[20];
    int papersource;        /* the device's media position */
    char first_papertype[20];
    int first_papersource;
    char last_papertype[20];
    int last_papersource;
    int xres;
    int yres;
    int feed_orientation;   /* 0 short-edge feed; 1 A5 long-edge; 2 A4 and A5 long-edge */
    bool is_output_pagesize;
    int redblack_type;      /* two-colour kind of the device, 0-4 */
    float gamma;            /* 0: none */
    bool is_image_mode;
    size_t manualDuplexPageNum;
    int back_papersource;
    bool is_bottom_ash_remove;
    bool isUseXLine;
    Special_Param sparam;
    bool is_suyuan_watermark;
    char suyuan_watermark[1050];
    int page_orientation;
    /* The printer's mask: 0xA5 when the device reads the stream masked
     * (band mode), 0 when it reads it as written. */
    unsigned char xor_value;
    /* Elki and fenno series: the encoder's elki source and media tables. */
    bool is_elki;
} Velora_PrintSetting;

/* A print handle with its own private work folder below cache_dir (made
 * with mode 0700, removed by VELORA_Print_Exit). NULL on failure. */
VELORA_PDF_API void *VELORA_Print_Init(const char *cache_dir);

/* Copies the settings into the handle. */
VELORA_PDF_API void VELORA_Set_PrintSetting(void *handle, const Velora_PrintSetting *setting);

/* Renders the document and writes the PCL XL job to standard output through
 * the encoder. `mode` 1 is PCL XL, the only output. Returns the number of
 * pages rendered; 0 or less when the document cannot be printed (nothing is
 * written then) or rendering failed. A stopped render ends the stream cleanly
 * and returns the pages it sent, a page cut short (and closed) included. */
VELORA_PDF_API int VELORA_Print_StartRender(void *handle, int mode, const char *pdf_path,
                                            const char *password);

/* Releases the handle (NULL allowed). */
VELORA_PDF_API void VELORA_Print_Exit(void *handle);

/* Makes a running render stop soon. Only sets flags: safe in a signal handler. */
VELORA_PDF_API void VELORA_Stop_Render(void);

#ifdef __cplusplus
}
#endif

#endif
