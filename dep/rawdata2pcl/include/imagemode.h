/* Device record of an image-mode job: created and freed on behalf of the PDF
 * engine, which hands it to the image-mode page drivers of rawdata2pcl. */
#ifndef IMAGEMODE_H
#define IMAGEMODE_H

#include "rawdata2pcl.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Whole-page image buffer, sized for the largest page accepted at 600 dpi. */
#define IMAGE_MODE_MAX_WIDTH 7408
#define IMAGE_MODE_MAX_HEIGHT 10650

/* Returns a filled record with its image buffer, output cache and, for
 * collated copies, collate file; null when memory cannot be had. */
PCLXL_EXPORT LPDEVDATA init_image_mode_dev_data(
    const char *pagesize, const char *mediatype, const char *inputslot,
    bool is_first_print, bool is_cover_print,
    const char *firstslot, const char *coverslot,
    const char *firstmediatype, const char *covermediatype,
    int image_mode_res_x, int image_mode_res_y, int image_mode_bit,
    int duplex, bool is_cups_manual_copies, int collate, int colormodel,
    bool is_longedgefeed, int longedgefeed_type, bool is_bookletreverse,
    int job_pages, int job_id, int job_copies,
    const char *job_user, const char *filename, int wr,
    bool is_norva_printer, bool is_mirra_printer, bool is_elki_printer,
    bool is_fenno_printer, bool is_garu_printer, bool is_hesta_printer);

/* Wipes and frees the buffers and the record; null is ignored. The collate
 * file is left to the page drivers. */
PCLXL_EXPORT void free_image_mode_dev_data(LPDEVDATA pdev);

#ifdef __cplusplus
}
#endif

#endif
