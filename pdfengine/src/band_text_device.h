/* A recording device for page rasters rendered band by band. A page's text
 * often arrives as one object spanning the page; replaying a display list
 * only skips objects outside the band, so every band would look up every
 * glyph of the page. This device passes everything on to `target` (a list
 * device) unchanged, except that filled text is cut into pieces of nearby
 * rows of the canvas, which the list then skips per band. Glyphs are drawn
 * one by one either way: the pixels do not change. */
#ifndef KEST_BAND_TEXT_DEVICE_H
#define KEST_BAND_TEXT_DEVICE_H

#include <mupdf/fitz.h>

/* `to_canvas` maps the page space the page is run in to canvas pixels. The
 * target is kept by the caller and must outlive the device. */
fz_device *kest_new_band_text_device(fz_context *ctx, fz_device *target, fz_matrix to_canvas);

#endif
