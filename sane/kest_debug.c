/* Debug lines of the backend and the program it runs. */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include "kest_backend.h"

void kest_debug(int level, const char *format, ...)
{
    const char *env = getenv("SANE_DEBUG_KEST");
    if (!env || atoi(env) < level)
        return;
    va_list args;
    va_start(args, format);
    fputs("[kest] ", stderr);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
    va_end(args);
}

const char *kest_program(void)
{
    /* Tests and private builds point the backend at their own kest-scan. */
    const char *program = getenv("KEST_SCAN_PROGRAM");
    return program && *program ? program : KEST_SCAN_INSTALLED;
}
