// Test support: the engine's own rendering of a page's printable area, and
// how a page rebuilt from a PCL XL stream compares with it.
#ifndef KEST_PRINT_REFERENCE_H
#define KEST_PRINT_REFERENCE_H

#include <cstdint>
#include <string>
#include <vector>

#include "kest_render.h"

// The page rendered whole at dpi x dpi, less `margin` pixels on every side
// (the printer driver's 100 device pixels), its rows taken `top_shift` rows
// lower; width and height come back.
std::vector<uint8_t> printable_reference(const std::string &pdf, int index, int dpi,
                                         kest_colour colour, int margin, int top_shift,
                                         long *width, long *height);

// Checks every page of `stream` against the reference: same size, and the
// same pixels up to the small differences that drawing a page in bands
// instead of whole brings to images and smooth shading (anti-aliasing and
// resampling: a few levels, never a displaced mark). Every page must parse;
// with `step` above 1 only every step-th page and the last are compared.
// `scale` is how many device pixels one image pixel covers (2 in image
// mode, whose page images are drawn at half the resolution, `dpi`; its page
// driver reads the bottom-up page image from one row above the margin).
// Empty when they match, else what differs.
std::string compare_stream_pages(const std::vector<uint8_t> &stream, const std::string &pdf,
                                 int pages, int dpi, kest_colour colour, int step = 1,
                                 int scale = 1);

#endif
