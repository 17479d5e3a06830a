/* The PDF engine library (libkestpdf.so): everything the filters ask of a PDF.
 *
 * Page geometry, page surgery (split, merge, crop box) and page rasterising,
 * through VELORA_ functions and the small FPDF_ subset that gdifilter uses with
 * its published meaning.
 *
 * Threads: the VELORA_ functions that take paths keep no shared state and may
 * run on any number of threads at once. An FPDF_DOCUMENT, with its pages and
 * bitmaps, belongs to one thread at a time; different documents may be used
 * on different threads at once. */
#ifndef VELORA_PDF_ENGINE_H
#define VELORA_PDF_ENGINE_H

#include <stdbool.h>
#include <stddef.h>

#define VELORA_PDF_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Geometry and page surgery (prepfilter, xlfilter) ---- */

/* One page as it is shown: the crop box (within the media box) turned by the
 * page's /Rotate, in whole points. */
typedef struct page_attributes {
    int width;
    int height;
    int orientation; /* 0 upright, 1 landscape (wider than tall) */
} page_attributes;

/* Number of pages, or -1 when the file cannot be read as a PDF (missing,
 * empty, damaged beyond repair, not a PDF, or protected by a password). */
VELORA_PDF_API int VELORA_GetPDFPageCount(const char *pdf_path);

/* Fills page_attr_list[i] for every page i of the document. The caller
 * allocates one record per page (VELORA_GetPDFPageCount of the same file).
 * Returns the number of pages filled, or -1. */
VELORA_PDF_API int VELORA_GetPDFWidthHeight(const char *pdf_path, page_attributes **page_attr_list);

/* Writes pages first to last of the input into output_path; page_range is
 * "first-last", 1-based and inclusive. Returns 1 on success, 0 on failure
 * (the output file is then left as it was). */
VELORA_PDF_API int VELORA_SplitPDF(const char *input_path, const char *output_path, const char *page_range);

/* Writes every page of every input, in array order, into output_path. A path
 * may appear more than once. Returns 1 on success, 0 on failure. */
VELORA_PDF_API int VELORA_MergePDF(const char *const *input_paths, int input_count, const char *output_path);

/* Writes the input document into output_path with the crop box of page
 * page_index (0-based) set to left, bottom, right, top (points, in the page's
 * own coordinates). The tile size must be positive; the box itself decides
 * what is shown. Returns 1 on success, 0 on failure. */
VELORA_PDF_API int VELORA_SetCropBox(const char *input_path, int page_index, const char *output_path,
                                     float left, float bottom, float right, float top,
                                     float tile_width, float tile_height);

/* Writes every page of the input as level x level tiles into output_path in
 * one pass: page after page, its tiles down the first column, then down the
 * next. Tile (column, row) is the page with the crop box column * w,
 * (level - 1 - row) * h, (column + 1) * w, (level - row) * h, as
 * VELORA_SetCropBox sets it, each with its own copy of the page's resources.
 * level is 1 to 16 and the tile size positive. Returns 1 on success, 0 on
 * failure. */
VELORA_PDF_API int VELORA_PosterTiles(const char *input_path, int level, float tile_width, float tile_height,
                                      const char *output_path);

/* ---- FPDF_ subset (gdifilter) ---- */

typedef struct kest_fpdf_document *FPDF_DOCUMENT;
typedef struct kest_fpdf_page *FPDF_PAGE;
typedef struct kest_fpdf_bitmap *FPDF_BITMAP;
typedef const char *FPDF_STRING;
typedef const char *FPDF_BYTESTRING;

typedef enum {
    FPDF_RENDERERTYPE_AGG = 0,
    FPDF_RENDERERTYPE_SKIA = 1
} FPDF_RENDERER_TYPE;

/* Library set-up. Fields after `version` are read only when version says they
 * are present; font paths, the isolate and the platform are not used, and
 * there is one renderer whatever m_RendererType asks. */
typedef struct FPDF_LIBRARY_CONFIG_ {
    int version;
    const char **m_pUserFontPaths;
    void *m_pIsolate;
    unsigned int m_v8EmbedderSlot;
    void *m_pPlatform;
    FPDF_RENDERER_TYPE m_RendererType;
} FPDF_LIBRARY_CONFIG;

VELORA_PDF_API void FPDF_InitLibraryWithConfig(const FPDF_LIBRARY_CONFIG *config);
VELORA_PDF_API void FPDF_DestroyLibrary(void);

/* NULL when the file cannot be opened or the password does not open it. */
VELORA_PDF_API FPDF_DOCUMENT FPDF_LoadDocument(FPDF_STRING file_path, FPDF_BYTESTRING password);
VELORA_PDF_API int FPDF_GetPageCount(FPDF_DOCUMENT document);
VELORA_PDF_API void FPDF_CloseDocument(FPDF_DOCUMENT document);

/* A page stays usable after its document is closed; close it too. */
VELORA_PDF_API FPDF_PAGE FPDF_LoadPage(FPDF_DOCUMENT document, int page_index);
/* Size as shown (crop box, /Rotate), in points. */
VELORA_PDF_API double FPDF_GetPageWidth(FPDF_PAGE page);
VELORA_PDF_API double FPDF_GetPageHeight(FPDF_PAGE page);
VELORA_PDF_API void FPDF_ClosePage(FPDF_PAGE page);

VELORA_PDF_API void *FPDFBitmap_GetBuffer(FPDF_BITMAP bitmap);
VELORA_PDF_API int FPDFBitmap_GetStride(FPDF_BITMAP bitmap);
VELORA_PDF_API void FPDFBitmap_Destroy(FPDF_BITMAP bitmap);

/* ---- Page rendering for gdifilter ---- */

/* renderBmpFormat values */
#define VELORA_BMP_FORMAT_GRAY8 1

/* One page to render. The engine reads renderBmpFormat, width, height,
 * startX, startY, sizeX, sizeY and rotation (the page itself is passed), and
 * refuses useMmap. The other fields describe the job for the caller's own
 * bookkeeping. */
typedef struct RenderPageSetting {
    bool useMmap;
    char mmapFolderPath[4096];
    int mmapFd;
    int pageIndex;
    int renderBmpFormat;
    int width;
    int height;
    int startX;
    int startY;
    int sizeX;
    int sizeY;
    int copies;
    int xRes;
    int yRes;
    char colorMode[32];
    char paperSizePclxlStr[32];
    int paperSizePclxlCode;
    char paperTypePclxlStr[32];
    int paperSourcePclxlCode;
    int pageOriginX;
    int pageOriginY;
    char duplex[32];
    int duplexPageSide;
    bool collate;
    int rotation;
    bool sendFont;
    bool blackFont;
    bool deepenThinLine;
    int renderScale;
    bool openXLine;
} RenderPageSetting;

/* Fits a page of page_width x page_height points, turned by rotation degrees
 * (clockwise, a multiple of 90), into target_width x target_height pixels
 * keeping its proportions. Returns 0 and the fitted size, or -1 (outputs 0)
 * for non-positive sizes or a rotation that is not a multiple of 90. */
VELORA_PDF_API int GetTargetPaperWHWithRotation(int target_width, int target_height,
                                                double page_width, double page_height,
                                                int *out_width, int *out_height, int rotation);

/* Renders the page into a new 8-bit grey bitmap of width x height pixels
 * (white background, stride = width): the page, turned clockwise by
 * `rotation` degrees, fills the rectangle startX, startY, sizeX x sizeY.
 * flag_buffer (flag_length >= width x height bytes) receives one byte per
 * pixel: 1 where the page leaves a mark, 0 where the paper stays white.
 * Returns NULL on any error; destroy the bitmap with FPDFBitmap_Destroy. */
VELORA_PDF_API FPDF_BITMAP VELORA_RenderPageToBmpAndFlagBmp2(FPDF_PAGE page, unsigned char *flag_buffer,
                                                            size_t flag_length,
                                                            const RenderPageSetting *setting);

/* The same page in bands: the page is recorded once by VELORA_OpenPageBands
 * (NULL on any error, as above), then VELORA_RenderPageBand renders canvas
 * rows first_row .. first_row + rows - 1 as 8-bit grey into dst, rows
 * `stride` bytes apart (stride >= width), in any order (0, or -1). The
 * bands may be rendered on another thread than the one that goes on with
 * the document, by one thread at a time. No flag bytes are made. A page
 * in one band is the page of VELORA_RenderPageToBmpAndFlagBmp2; so are
 * bands cut where VELORA_PageBandRows says. Cut elsewhere, what crosses a
 * cut (slanted edges, images) may come out slightly otherwise. */
typedef struct VELORA_PAGE_BANDS VELORA_PAGE_BANDS;
VELORA_PDF_API VELORA_PAGE_BANDS *VELORA_OpenPageBands(FPDF_PAGE page, const RenderPageSetting *setting);
VELORA_PDF_API int VELORA_RenderPageBand(VELORA_PAGE_BANDS *bands, int first_row, int rows, unsigned char *dst,
                                         size_t stride);
/* Rows of the next band from first_row (0, or where the previous band so
 * cut ended): at most wanted_rows when the page allows a cut there, else
 * the fewest more that do (up to the rest of the page). -1 for bad
 * arguments. The first call looks over the page once, without drawing. */
VELORA_PDF_API int VELORA_PageBandRows(VELORA_PAGE_BANDS *bands, int first_row, int wanted_rows);
VELORA_PDF_API void VELORA_ClosePageBands(VELORA_PAGE_BANDS *bands);

#ifdef __cplusplus
}
#endif

#endif
