/* Text for log lines and fixed-size record fields, shared by the filters and
 * the encoder. */
#ifndef KEST_TEXT_H
#define KEST_TEXT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Copies `in` into `out` (size bytes) with every control byte (CR, LF, ...)
 * replaced by '?', so that outside text cannot start a log line of its own.
 * A null `in` gives "". Returns `out` ("" when `out` is null or size 0). */
const char *kest_log_safe(const char *in, char *out, size_t size);

/* Copies `src` (null: "") into `dst`, cut to size - 1 bytes and always
 * terminated. 1 when the whole text fitted, 0 when it was cut or size is 0. */
int kest_copy_text(char *dst, size_t size, const char *src);

/* Reads `text` as a whole decimal number from min to max into *out (for
 * command-line values). 1 when it is one, 0 for anything else ("", "12x",
 * out of range); *out is then left alone. */
int kest_parse_whole(const char *text, long min, long max, long *out);

#ifdef __cplusplus
}
#endif

#endif
