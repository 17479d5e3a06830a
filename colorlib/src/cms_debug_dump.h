/* Debug dump of kilda's screened page as 8-bit grey. Off unless the
 * environment variable KEST_CMS_DEBUG_DIR names a private folder (a real
 * directory owned by this user with no access for group or others); the file
 * "ht_single_8bit_<width>_<height>_0.raw" is then created there, never
 * replacing a file and never through a symbolic link, with mode 0600. */
#ifndef CMS_DEBUG_DUMP_H
#define CMS_DEBUG_DUMP_H

#include <stddef.h>
#include <stdint.h>

#define CMS_DEBUG_DIR_ENV "KEST_CMS_DEBUG_DIR"

/* Whether a dump is asked for; the folder is checked when writing. */
int cms_debug_dump_wanted(void);

/* Writes `size` bytes; returns 0, or -1 when the dump was not written. */
int cms_debug_dump(const uint8_t *data, size_t size, int width, int height);

#endif
