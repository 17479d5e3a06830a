/*
 * kest_write_all repeats write until every byte has gone out, retrying on EINTR. kest_copy_fd
 * reads blocks and passes each one to it, so a short write never drops data.
 */
#include "kest_fdio.h"

#include <errno.h>
#include <unistd.h>

int kest_write_all(int fd, const void *data, size_t len)
{
    const unsigned char *p = (const unsigned char *)data;

    while (len > 0) {
        ssize_t n = write(fd, p, len);
        if (n < 0 && errno == EINTR)
            continue;
        /* A write that returns 0 also counts as failure; otherwise a descriptor that accepts
           nothing would loop forever. */
        if (n <= 0)
            return 0;
        p += n;
        len -= (size_t)n;
    }
    return 1;
}

int kest_copy_fd(int in, int out)
{
    unsigned char block[8192];

    for (;;) {
        ssize_t n = read(in, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return 0;
        if (n == 0)
            return 1;
        if (!kest_write_all(out, block, (size_t)n))
            return 0;
    }
}
