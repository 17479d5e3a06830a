/* Opening PDF documents and rasterising their pages: the engine's inner
 * interface, shared by the geometry, FPDF_ and render operations and by the
 * print render.
 *
 * A kest_document owns its own MuPDF context: use it from one thread at a
 * time. A kest_page_raster records the page's content once and owns a context
 * of its own, so its bands may be rendered on another thread than the one
 * that goes on with the document (for example the next page), but again by
 * one thread at a time. */
#ifndef KEST_RENDER_H
#define KEST_RENDER_H

#include <stddef.h>

typedef struct kest_document kest_document;
typedef struct kest_page_raster kest_page_raster;

/* Pixel layouts of a raster: the value is the bytes per pixel. */
typedef enum kest_colour {
    kest_colour_grey = 1, /* 8-bit grey, 0 black, 255 white */
    kest_colour_rgb = 3   /* 8-bit R, G, B */
} kest_colour;

/* Where a page lands on the raster, in pixels. The page, turned clockwise by
 * `rotation` degrees (a multiple of 90), is scaled to fill x, y, width x
 * height of a white canvas of canvas_width x canvas_height; what falls outside
 * the canvas is cut off. */
typedef struct kest_placement {
    int canvas_width;
    int canvas_height;
    double x;
    double y;
    double width;
    double height;
    int rotation;
    kest_colour colour;
} kest_placement;

/* Opens a PDF, authenticating with `password` (NULL for none). NULL, with a
 * log line naming the reason, when the file is missing, empty, not a PDF,
 * damaged beyond repair or needs another password. */
kest_document *kest_document_open(const char *path, const char *password);
void kest_document_close(kest_document *doc);

/* Page count, or -1. */
int kest_document_page_count(kest_document *doc);

/* Size of page `index` (0-based) as shown: crop box within the media box,
 * turned by /Rotate; in points. 0, or -1 for a bad index or a broken page. */
int kest_document_page_size(kest_document *doc, int index, float *width, float *height);

/* Placement of a whole page at xdpi x ydpi turned by `rotation`: the page
 * keeps its exact scale and the canvas is its size rounded up to whole pixels
 * (as other renderers do). 0 or -1. */
int kest_placement_at_dpi(kest_document *doc, int index, double xdpi, double ydpi, int rotation,
                          kest_colour colour, kest_placement *placement);

/* Records page `index` for rasterising with `placement` (copied). NULL for a
 * bad index, an unreadable page or an impossible placement. */
kest_page_raster *kest_page_raster_new(kest_document *doc, int index, const kest_placement *placement);

/* Renders canvas rows first_row .. first_row + rows - 1 into dst, row after
 * row `stride` bytes apart (stride >= canvas_width x bytes per pixel). Bands
 * may come in any order and any height. 0, or -1 on error or after
 * kest_page_raster_stop. */
int kest_page_raster_band(kest_page_raster *raster, int first_row, int rows, unsigned char *dst,
                          size_t stride);

/* As kest_page_raster_band, onto rows that are white already (every byte
 * 0xFF, as the band's rows would be cleared to): only the page is drawn.
 * The pixels come out the same; a caller that keeps its rows white spares
 * clearing them. */
int kest_page_raster_band_over_white(kest_page_raster *raster, int first_row, int rows, unsigned char *dst,
                                     size_t stride);

/* Rows of the band to render from first_row (a row where the previous band
 * ended, or 0) so that it shows the pixels of the whole canvas: at most
 * wanted_rows where nothing drawn crosses the band's last row within them,
 * else as few more as needed. Bands cut elsewhere may differ slightly where
 * drawing crosses the cut. Finds the cuts on first use (one pass over the
 * recorded page, without drawing). -1 for bad arguments. */
int kest_page_raster_band_rows(kest_page_raster *raster, int first_row, int wanted_rows);

/* Adds a trace text drawn under the page's content in light grey: one line along the
 * bottom of the canvas, `margin` pixels in from its edges, and faint copies
 * repeated across the canvas so that any piece of the sheet carries it.
 * `text_height` is the letter size in pixels. 0, or -1 when it cannot be
 * recorded (the page then prints without it). */
int kest_page_raster_set_trace(kest_page_raster *raster, const char *text, int text_height, int margin);

/* Makes the band being rendered (and every later one) stop soon with -1.
 * Only sets a flag: safe from another thread or a signal handler. */
void kest_page_raster_stop(kest_page_raster *raster);

void kest_page_raster_free(kest_page_raster *raster);

#endif
