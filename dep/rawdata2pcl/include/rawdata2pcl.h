/* Band encoder and page/job driver: turns raster bands (band mode, driven by
 * the PDF engine) or BMP page images (image mode) into PCL XL.
 *
 * Band-mode call order for a job (the engine's side):
 *   prepare the device record, set `toalpages`;
 *   GetJobHeader; when collate == 1, copies >= 2 and collateFile > 0,
 *     set `savetocollate`;
 *   per page: ++page; GetPageHeader(page - 1, 0);
 *     per band that IsEmptyBand does not find all white:
 *       BeginRasterData, BandRawData2PCL, EndRasterData;
 *     GetPageTailer;
 *   when duplex is set and the page count is odd: SendBlankPage;
 *   clear `savetocollate`; ProcessCollateCopies;
 *   GetJobTailer; flushData. */
#ifndef RAWDATA2PCL_H
#define RAWDATA2PCL_H

#include <signal.h>
#include "pclxl.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Set by xlfilter's SIGTERM handler; polled per page, band, line and replay. */
extern PCLXL_EXPORT volatile sig_atomic_t job_canceled;

/* Placement of one band image. */
typedef struct _tag_TIMAGEINFO {
    int width;      /* source size in pixels */
    int height;
    int dstX;       /* destination width and height in device pixels */
    int dstY;
    int bitcount;   /* 8 grey, 24 RGB */
    int xOffset;    /* top-left corner on the page, device pixels */
    int yOffset;
} TImg;

/* A paper size in pixels at 600 dpi, for recognising image-mode pages. */
typedef struct _tag_PAPERSIZE {
    const char *lpString;
    int nWidth;
    int nHeight;
} PAPERSIZE;

extern PCLXL_EXPORT const PAPERSIZE mapPaperSize[];

/* "Size" results are `writtenSize` after the call. */
PCLXL_EXPORT int GetJobHeader(LPDEVDATA pdev);
PCLXL_EXPORT int GetPageHeader(LPDEVDATA pdev, int pageIndex, int blank);
PCLXL_EXPORT int BeginRasterData(LPDEVDATA pdev, const TImg *img);
/* Encodes `height` rows of `nSrcBytes` bytes, starting at row `yStart` of
 * `band`. Two-colour jobs convert the rows in place. */
PCLXL_EXPORT int BandRawData2PCL(LPDEVDATA pdev, unsigned char *band, int nSrcBytes, int yStart,
                                 int width, int height);
/* Room for the compressed rows of one call of BandRows2PCL. */
#define PCLXL_BAND_ROOM(nSrcBytes, height) \
    ((size_t)(nSrcBytes) * (size_t)(height) + PCLXL_DELTA_ROW_MAX((size_t)(nSrcBytes)))
/* BandRawData2PCL (from its first row, without its log lines) for rows lying
 * `stride` bytes apart, with buffers the caller keeps from one image to the
 * next: `comp` of PCLXL_BAND_ROOM bytes and `seed` of nSrcBytes bytes. */
PCLXL_EXPORT int BandRows2PCL(LPDEVDATA pdev, unsigned char *rows, int nSrcBytes, size_t stride,
                              int height, unsigned char *comp, unsigned char *seed);
PCLXL_EXPORT int BandRawData2PCLDeltaCompress(LPDEVDATA pdev, unsigned char *band, int nSrcBytes,
                                              int yStart, int width, int height);
PCLXL_EXPORT int EndRasterData(LPDEVDATA pdev);
PCLXL_EXPORT int GetPageTailer(LPDEVDATA pdev);
PCLXL_EXPORT int SendBlankPage(LPDEVDATA pdev);
PCLXL_EXPORT int GetJobTailer(LPDEVDATA pdev);
/* Replays the recorded first copy copies - 1 times; always closes and
 * removes the collate file. Returns 1. */
PCLXL_EXPORT int ProcessCollateCopies(LPDEVDATA pdev);
/* Number of leading rows made only of 0xFF bytes. */
PCLXL_EXPORT int IsEmptyBand(const unsigned char *pixels, int nSrcBytes, int height);

/* Image mode. A file of concatenated BMP pages: 0 when pages were printed,
 * 1 when none, -1 when the file cannot be used. */
PCLXL_EXPORT int ProcessImageModePrint(LPDEVDATA pdev, const char *path);
/* One BMP page: 1 normally, 0 when cancelled or rejected, -1 when the file
 * cannot be used. */
PCLXL_EXPORT int ProcessImageModePrintByPage(LPDEVDATA pdev, const char *path);

/* Recognises the paper within 50 pixels; 0 for an empty name buffer. The
 * buffer holds at least 32 bytes. */
PCLXL_EXPORT int GetPaperSize(const PAPERSIZE *table, int width, int height, char *name, int mixed);
PCLXL_EXPORT bool check_WidthAndHeight(int xres, int yres, int width, int height);
PCLXL_EXPORT void log_page_jobinfo(LPDEVDATA pdev);

/* Two-colour (red and black) conversions; rows are RGB, `nSrcBytes` long. */
PCLXL_EXPORT void rgb2rk(unsigned char r, unsigned char g, unsigned char b, unsigned char *out);
PCLXL_EXPORT void vl_convert_2color_cmky(unsigned char *row, int nSrcBytes);
PCLXL_EXPORT void vl_convert_2color_wr(unsigned char *row, int nSrcBytes);
PCLXL_EXPORT void vl_convert_2color_wrA3(unsigned char *row, int nSrcBytes);
PCLXL_EXPORT void vl_convert_2color_beagle2_1(unsigned char *row, int nSrcBytes);

#ifdef __cplusplus
}
#endif

#endif
