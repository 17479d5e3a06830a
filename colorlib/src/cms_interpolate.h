/* Tetrahedral interpolation in a 17 x 17 x 17 colour table, inlined where
 * pages are converted. Per channel: node v >> 4 and fraction
 * ((v & 15) << 4) | (v >> 4), node 16 and no fraction for 255; the walk
 * follows the axes by falling fraction (R before G before B on ties). */
#ifndef CMS_INTERPOLATE_H
#define CMS_INTERPOLATE_H

#include <stddef.h>
#include <stdint.h>

#include "cms_colour_tables.h"

static inline void cms_interpolate(const uint8_t *table, unsigned r, unsigned g, unsigned b, int out[4])
{
    enum { STEP_B = 4, STEP_G = CMS_GRID_NODES * 4, STEP_R = CMS_GRID_NODES * CMS_GRID_NODES * 4 };
    const int fr = r == 255 ? 0 : (int)(((r & 15) << 4) | (r >> 4));
    const int fg = g == 255 ? 0 : (int)(((g & 15) << 4) | (g >> 4));
    const int fb = b == 255 ? 0 : (int)(((b & 15) << 4) | (b >> 4));
    const unsigned nr = r == 255 ? 16 : r >> 4, ng = g == 255 ? 16 : g >> 4, nb = b == 255 ? 16 : b >> 4;
    /* The last node has no neighbour: its step stays on it. */
    const size_t sr = nr < 16 ? STEP_R : 0, sg = ng < 16 ? STEP_G : 0, sb = nb < 16 ? STEP_B : 0;
    /* Insertion sort by falling fraction; strict comparisons keep ties in
     * the order R, G, B. */
    struct Axis {
        size_t step;
        int frac;
    } first = {sr, fr}, second = {sg, fg}, third = {sb, fb}, t;
    if (second.frac > first.frac)
        t = first, first = second, second = t;
    if (third.frac > second.frac) {
        t = second, second = third, third = t;
        if (second.frac > first.frac)
            t = first, first = second, second = t;
    }
    const size_t s1 = first.step, s2 = second.step, s3 = third.step;
    const int w1 = first.frac, w2 = second.frac, w3 = third.frac;
    const uint8_t *p0 = table + CMS_NODE_OFFSET(nr, ng, nb, 0);
    const uint8_t *p1 = p0 + s1, *p2 = p1 + s2, *p3 = p2 + s3;
    for (int c = 0; c < 4; ++c) {
        const int sum = w1 * (p1[c] - p0[c]) + w2 * (p2[c] - p1[c]) + w3 * (p3[c] - p2[c]);
        /* Arithmetic shift: rounds towards minus infinity. */
        out[c] = p0[c] + (sum >> 8);
    }
}

#endif
