/*
 * Writes a fixed package path into the caller's buffer, prefixed by KEST_STAGING_ROOT when that
 * variable is set and not empty.
 */
#include "kest_paths.h"

#include <stdio.h>
#include <stdlib.h>

const char *kest_path(const char *fixed, char *out, size_t size)
{
    const char *root = getenv("KEST_STAGING_ROOT");
    int n;

    if (!fixed || !out || size == 0)
        return NULL;
    if (root && *root)
        n = snprintf(out, size, "%s%s", root, fixed);
    else
        n = snprintf(out, size, "%s", fixed);
    /* A truncated result is emptied, never returned. */
    if (n < 0 || (size_t)n >= size) {
        out[0] = '\0';
        return NULL;
    }
    return out;
}
