/* Preloaded by print-streams.sh: time() answers one fixed moment, so the
 * dates and times the filters write into a stream repeat from run to run. */
#include <time.h>

time_t time(time_t *out)
{
    const time_t fixed = 1767225600; /* 2026-01-01 00:00:00 UTC */
    if (out)
        *out = fixed;
    return fixed;
}
