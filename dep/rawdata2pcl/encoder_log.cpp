/*
 * Writes formatted encoder log text to standard error.
 */
#include <stdarg.h>
#include <stdio.h>
#include "encoder_internal.h"

void enc_log(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vfprintf(stderr, fmt, ap);
    va_end(ap);
}
