/*
 * Sends each formatted message unchanged to standard error, adding no newline.
 */
#include "cms_log.h"

#include <stdarg.h>
#include <stdio.h>

void cms_log(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
}
