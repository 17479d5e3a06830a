/* Log-safe copies and bounded copies of text, and whole numbers read from it. */
#include "kest_text.h"

#include <stdlib.h>
#include <string.h>

const char *kest_log_safe(const char *in, char *out, size_t size)
{
    if (!out || size == 0)
        return "";
    size_t i = 0;
    /* The i + 1 < size test keeps one byte for the terminator: "abcdef" with size 4 stops at i = 3
       and gives "abc". */
    for (; in && in[i] && i + 1 < size; i++) {
        unsigned char c = (unsigned char)in[i];
        out[i] = (c < 0x20 || c == 0x7F) ? '?' : (char)c;
    }
    out[i] = '\0';
    return out;
}

int kest_copy_text(char *dst, size_t size, const char *src)
{
    if (!dst || size == 0)
        return 0;
    const char *text = src ? src : "";
    size_t len = strlen(text);
    size_t n = len < size - 1 ? len : size - 1;
    memcpy(dst, text, n);
    dst[n] = '\0';
    /* Returns 1 only when nothing was cut: "abcd" into size 4 copies 3 bytes and returns 0. */
    return n == len;
}

int kest_parse_whole(const char *text, long min, long max, long *out)
{
    if (!text || !*text)
        return 0;
    char *end = NULL;
    long n = strtol(text, &end, 10);
    /* strtol clamps a value too large for long to LONG_MAX or LONG_MIN, which then fails the range
       test whenever max is smaller. */
    if (*end || n < min || n > max)
        return 0;
    *out = n;
    return 1;
}
