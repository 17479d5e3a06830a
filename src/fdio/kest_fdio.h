/* Whole writes and copies on file descriptors, shared by the filters. */
#ifndef KEST_FDIO_H
#define KEST_FDIO_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Writes all `len` bytes, going on after short and interrupted writes.
 * 1 when every byte was written, 0 on the first error (errno kept). */
int kest_write_all(int fd, const void *data, size_t len);

/* Copies everything readable from `in` to `out` in 8192-byte blocks.
 * 1 at the end of the input, 0 on a read or write error (errno kept). */
int kest_copy_fd(int in, int out);

#ifdef __cplusplus
}
#endif

#endif
