/* Laid-out threshold rows kept for the process. A page reaches the library
 * in many calls, a stripe of rows each, all screened with the same few
 * matrices: laying a matrix out costs more than screening a stripe, so each
 * layout is made once and shared by the calls (and threads) that use it. */
#ifndef CMS_SCREEN_CACHE_H
#define CMS_SCREEN_CACHE_H

#include <stdint.h>

/* What a layout is made from: a matrix and, for a layout of greys, the ink
 * of each grey (`grey` 0: the thresholds as they are, `ink` unused). */
typedef struct {
    const uint8_t *thresh;
    uint16_t width;
    uint16_t height;
    uint16_t bits;
    int grey;
    uint8_t ink[256];
} CMS_LAYOUT_KEY;

/* A layout: `rows` (read only once shared) and how they read;
 * `grey` 0 in a layout of greys: the page's greys cannot be screened as
 * they are (`rows` NULL). */
typedef struct {
    uint8_t *rows;
    int grey;
    int blank_white;
} CMS_LAYOUT;

/* The kept layout of `key`, held until cms_layout_release; NULL when none. */
const CMS_LAYOUT *cms_layout_find(const CMS_LAYOUT_KEY *key);
/* Keeps `made` (its rows are the cache's from here on) and holds it; when
 * another thread kept one first, that one is held and `made`'s rows freed.
 * NULL when every place holds a layout in use: the caller keeps `made`. */
const CMS_LAYOUT *cms_layout_keep(const CMS_LAYOUT_KEY *key, const CMS_LAYOUT *made);
void cms_layout_release(const CMS_LAYOUT *layout);

#endif
