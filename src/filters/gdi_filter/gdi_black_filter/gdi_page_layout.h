/* Where a PDF page lands on the device: paper code, resolution and the
 * image size in device pixels. */
#ifndef GDI_PAGE_LAYOUT_H
#define GDI_PAGE_LAYOUT_H

#include "gdi_paper.h"
#include "gdi_options.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    int pageWidth, pageHeight; /* points, after fitting to the device limits */
    int tableIndex;            /* row of the paper table, -1 for a custom size */
    int isCustom;              /* kilda series: the job asked for PageSize=Custom */
    int customWidth, customHeight; /* points, with isCustom */
    int resolution;            /* 600 or 1200 dpi */
    int imageWidth, imageHeight;   /* device pixels */
    int marginX, marginY;
    int paperCode;
    int customRotate90; /* kilda custom size wider than tall on a portrait table page */
} GDI_PAGE_LAYOUT;

/* The job settings the layout depends on. */
typedef struct {
    int platform;
    const PAPER_SIZE_INFO *paperArray;
    ppd_file_t *ppd;
    int num_options;
    cups_option_t *options;
    const char *optionString; /* argv[5] */
    const PRINT_FUNC_INFO *funcInfo;
    int is1200dpi;
    int isastra;
    int b2Bit;
} GDI_LAYOUT_JOB;

/* Fills `layout` for a page of width x height points (rounded). Returns 1, or 0 after an "ERROR:" line for a page that
 * has no size or is too large for the command stream. */
int GetPageLayout(const GDI_LAYOUT_JOB *job, int width, int height, GDI_PAGE_LAYOUT *layout);

#ifdef __cplusplus
}
#endif

#endif
