/* Where a band of raster holds ink: the rectangles worth sending to the
 * printer. White bands, the white rows between lines of text and the white
 * columns beside them are left out, so the encoder only sees marked areas. */
#ifndef KEST_INK_IMAGES_H
#define KEST_INK_IMAGES_H

#include <stddef.h>

#include <vector>

/* One rectangle, in pixels of the rows it was found in; its first pixel is
 * at byte `offset` of those rows, its rows lie their stride apart. */
struct ink_image {
    int x;
    int y;
    int width;
    int height;
    size_t offset;
};

/* Scans `rows` rows of `row_bytes` bytes, `stride` apart (`bpp` bytes a
 * pixel, 0xFF white), in bands of `band_rows`; no image crosses a band's
 * edge. */
void find_ink_images(const unsigned char *pixels, int rows, size_t stride, size_t row_bytes,
                     int bpp, int band_rows, std::vector<ink_image> *images);

/* The ways of finding them that this processor can run, the widest compare
 * first, ending with a null entry. All find the same images;
 * find_ink_images uses the first. */
struct ink_finder {
    const char *name;
    void (*find)(const unsigned char *pixels, int rows, size_t stride, size_t row_bytes, int bpp,
                 int band_rows, std::vector<ink_image> *images);
};
const ink_finder *ink_finders();

#endif
