/* Preloaded by print-streams.sh: time() answers one fixed moment, so the
 * dates and times the filters write into a stream repeat from run to run;
 * and interval timers are never armed, so the host-based keep-alive (two
 * bytes every 10 s of a job) cannot lengthen the stream of a slow run. */
#include <string.h>
#include <sys/time.h>
#include <time.h>

time_t time(time_t *out)
{
    const time_t fixed = 1767225600; /* 2026-01-01 00:00:00 UTC */
    if (out)
        *out = fixed;
    return fixed;
}

int setitimer(int which, const struct itimerval *value, struct itimerval *old)
{
    (void)which;
    (void)value;
    if (old)
        memset(old, 0, sizeof *old);
    return 0;
}
