/* The tone changes a print job asks of its raster before encoding: gamma
 * correction (a value above 1 lightens the mid-tones, 0 or 1 changes nothing)
 * and background removal (near-white pixels, such as the paper tone of a
 * scanned page, become white). One table maps every grey or colour byte. */
#ifndef KEST_TONE_CURVE_H
#define KEST_TONE_CURVE_H

#include <stddef.h>

struct tone_curve {
    unsigned char map[256];
};

/* Fills the table; false when it would change nothing (then it is not used). */
bool make_tone_curve(float gamma, bool remove_background, tone_curve *curve);

/* Maps `count` bytes in place. */
void apply_tone_curve(const tone_curve *curve, unsigned char *bytes, size_t count);

#endif
