/* Stopping a print render from a signal handler: a flag, plus the page
 * raster being drawn so that the band in progress ends early too. */
#ifndef KEST_RENDER_STOP_H
#define KEST_RENDER_STOP_H

#include "kest_render.h"

/* Async-signal-safe: only lock-free atomics and the raster's own stop flag. */
void render_stop_request(void);
bool render_stop_requested(void);
/* Clears a stop left from an earlier job. */
void render_stop_reset(void);

/* The raster a stop must reach, or NULL before the raster is freed; NULL
 * also waits until no stop request is using the previous one. */
void render_stop_watch(kest_page_raster *raster);

#endif
