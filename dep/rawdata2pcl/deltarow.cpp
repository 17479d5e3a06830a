/* DeltaRow compression (PCL XL eDeltaRowCompression) of raster rows. */
#include "encoder_internal.h"

extern "C" {

int SetM3Copy(unsigned char *dst, int count, const unsigned char *bytes, int offset)
{
    int n = 0;
    dst[n++] = (unsigned char)(((count - 1) << 5) | (offset < 31 ? offset : 31));
    if (offset >= 31) {
        int rest = offset - 31;
        for (; rest >= 255; rest -= 255)
            dst[n++] = 255;
        dst[n++] = (unsigned char)rest;
    }
    memcpy(dst + n, bytes, (size_t)count);
    return n + count;
}

int DeltaOneLine(unsigned char *dst, const unsigned char *src, int len, unsigned char *seed)
{
    int n = 2;
    int offset = 0;    /* bytes since the end of the last replacement */
    int runStart = 0;
    int runLen = 0;
    for (int i = 0; i < len; i++) {
        if (src[i] == seed[i]) {
            if (runLen > 0) {
                n += SetM3Copy(dst + n, runLen, src + runStart, offset);
                runLen = 0;
                offset = 1;
            } else {
                offset++;
            }
            continue;
        }
        seed[i] = src[i];
        if (runLen++ == 0)
            runStart = i;
        if (runLen == 8) {
            n += SetM3Copy(dst + n, runLen, src + runStart, offset);
            runLen = 0;
            offset = 0;
        }
    }
    if (runLen > 0)
        n += SetM3Copy(dst + n, runLen, src + runStart, offset);
    dst[0] = (unsigned char)((n - 2) & 0xFF);
    dst[1] = (unsigned char)(((n - 2) >> 8) & 0xFF);
    return n;
}

}  // extern "C"
