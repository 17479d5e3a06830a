/* A page rendered band by band on a thread of its own, at most two bands
 * ahead of the caller, who converts each band while the next one is drawn:
 * the page never exists whole as grey pixels. */
#ifndef GDI_BAND_RENDER_H
#define GDI_BAND_RENDER_H

#include "velora_pdf_engine.h"

typedef struct GdiBandRender GdiBandRender;

/* Starts rendering `bands` (a page of width x height pixels) in bands of
 * band_rows rows. NULL without memory or thread. */
GdiBandRender *gdi_band_render_start(VELORA_PAGE_BANDS *bands, int width, int height, int band_rows);

/* Waits for the next band: its first row, its rows and its pixels (width
 * bytes a row), valid until gdi_band_render_done. 0 when every band was
 * taken or a band could not be rendered. */
int gdi_band_render_next(GdiBandRender *render, int *first_row, int *rows, const unsigned char **pixels);
void gdi_band_render_done(GdiBandRender *render);

/* Stops the thread (after the band being drawn) and frees the record:
 * 1 when every band was rendered and taken, else 0. Accepts NULL (0). */
int gdi_band_render_finish(GdiBandRender *render);

#endif
