/* gdifilter's paper tables, command-family choice and page-size utilities. */
#ifndef GDI_PAPER_H
#define GDI_PAPER_H

#include <cups/cups.h>
#include <cups/ppd.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Command families of the GDI stream. */
enum {
    PLATFORM_C = 1,
    PLATFORM_Z = 2,
    PLATFORM_M = 3
};

/* One row of a paper table; a row with cupsPaperW == -1 ends the table. */
typedef struct {
    int cupsPaperW;                /* page width in points, as CUPS and the PDF give it */
    int cupsPaperH;                /* page height in points */
    int fwPaperW;                  /* printable image width in pixels at 600 dpi */
    int fwPaperH;                  /* printable image height in pixels at 600 dpi */
    int fwPaperNum;                /* the device's paper code */
    unsigned short fwPaperMarginX; /* margins in pixels at 600 dpi */
    unsigned short fwPaperMarginY;
    char strPageSize[15];          /* PPD page-size name */
} PAPER_SIZE_INFO;

/* A page size in points. */
typedef struct {
    int width;
    int height;
} GDI_PAGE_SIZE;

extern const PAPER_SIZE_INFO gPaperSizeArray_hadda[];
extern const PAPER_SIZE_INFO gPaperSizeArray_haddaMFP[];
extern const PAPER_SIZE_INFO gPaperSizeArray_VLbrisa_VLMcaddo[];
extern const PAPER_SIZE_INFO gPaperSizeArray_VLdorsk_VLMeskil[];


/* Index of the first row with exactly this size in points, or -1. */
int GetPaperArrayIndex(const GDI_PAGE_SIZE *cupsPaperSize, const PAPER_SIZE_INFO *paperTypeArray,
                       int unused);

/* Fits a page larger than the PPD's limits: the size of the row named by the
 * job's PageSize option, else each side cut to the maximum. Returns 1 when
 * the size was changed. */
int isCutThePaper(GDI_PAGE_SIZE *pageSize, const PAPER_SIZE_INFO *paperSizeArray, int num_option,
                  cups_option_t *options, ppd_file_t *ppd);

/* Custom page size "PageSize=Custom.WxH" of the option string, in points;
 * with `isastra` the page margins are added. Returns 1 (or `isastra` when
 * set) when found; otherwise 0 and 595 x 842. */
int GetCustomSize(const char *parameter, int *width, int *height, int isastra);

/* The page-top/-bottom/-right/-left options (points; 0 when absent). */
void GetPageMargins(const char *parameter, int *pagetop, int *pagebottom, int *pageright,
                    int *pageleft);

/* "<ID>_<VERSION_ID>" of the running system (at most 63 characters) into a
 * 64-byte buffer; get_os_info_file reads the given os-release file. */
void get_os_info(char *os_info);
void get_os_info_file(const char *path, char *os_info);

/* Long-edge feed paper code of the kilda series for a PLATFORM_Z code. */
int Qvkilda_AddictionalPaperSize(int paperSize);

void SwapUSHORT(unsigned short *a, unsigned short *b);
void SwapUINT(unsigned int *a, unsigned int *b);

#ifdef __cplusplus
}
#endif

#endif
