/* Where a page may be cut into bands without changing a pixel.
 *
 * MuPDF clips what it draws to the canvas it draws on: a path edge that
 * leaves it is cut there (its later rows shift by a fraction of a pixel), an
 * image is decoded, scaled and sampled from where the canvas begins. A band
 * therefore only shows the pixels of the whole page where nothing drawn
 * crosses its first or last row. This finds those rows from the page's
 * display list, counting as crossing nothing what the cut leaves exact:
 * outlines whose edges all run straight across or down the canvas, filled,
 * clipped to or stroked (there only their corners count). */
#ifndef KEST_BAND_BREAKS_H
#define KEST_BAND_BREAKS_H

#include <mupdf/fitz.h>

#include <vector>

/* One flag per row boundary 0 .. rows: true where a band may begin (row r
 * drawn in a band starting at r comes out as drawn on the whole canvas).
 * `to_canvas` maps the list to canvas pixels. Throws on MuPDF errors. */
std::vector<bool> kest_band_breaks(fz_context *ctx, fz_display_list *list, fz_matrix to_canvas, int rows);

#endif
