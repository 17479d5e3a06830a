/* Stopping a print render from a signal handler: a flag, plus the page
 * rasters being drawn so that the bands in progress end early too. */
#ifndef KEST_RENDER_STOP_H
#define KEST_RENDER_STOP_H

#include "kest_render.h"

/* Async-signal-safe: only lock-free atomics and the raster's own stop flag. */
void render_stop_request(void);
bool render_stop_requested(void);
/* Clears a stop left from an earlier job. */
void render_stop_reset(void);

/* Render threads that may draw at once, each with its own slot. */
constexpr int kRenderStopSlots = 2;

/* The raster a stop must reach in `slot` (0 .. kRenderStopSlots - 1), or
 * NULL before the raster is freed; NULL also waits until no stop request is
 * using the previous one. */
void render_stop_watch(int slot, kest_page_raster *raster);

#endif
