/* The package's fixed paths as the running program sees them. */
#ifndef KEST_PATHS_H
#define KEST_PATHS_H

#include <stddef.h>
#include "kest_paths_config.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the fixed path `fixed` (one of the KEST_* macros) into `out`.
 * When the environment names a staging root (KEST_STAGING_ROOT, set only by
 * the test harness), the path is taken below that folder instead.
 * Returns `out`, or null when the result does not fit. */
const char *kest_path(const char *fixed, char *out, size_t size);

#ifdef __cplusplus
}
#endif

#endif
