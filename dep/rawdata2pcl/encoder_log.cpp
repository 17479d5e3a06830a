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

void enc_safe_text(char *out, size_t size, const char *in)
{
    if (size == 0)
        return;
    size_t i = 0;
    for (; in && in[i] && i + 1 < size; i++) {
        unsigned char c = (unsigned char)in[i];
        out[i] = (c < 0x20 || c == 0x7F) ? '?' : (char)c;
    }
    out[i] = '\0';
}

void enc_copy(char *dst, size_t size, const char *src)
{
    if (size == 0)
        return;
    snprintf(dst, size, "%s", src ? src : "");
}
