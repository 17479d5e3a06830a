/* What the FPDF_ handles of the public header stand for. */
#ifndef KEST_FPDF_HANDLES_H
#define KEST_FPDF_HANDLES_H

#include "kest_render.h"

/* A document shared by the handle and its open pages: it is closed when the
 * last of them lets go, so closing the document before its pages is safe. */
struct kest_fpdf_document {
    kest_document *doc;
    int holders;
};

struct kest_fpdf_page {
    kest_fpdf_document *owner;
    int index;
    float width;  /* as shown, points */
    float height;
};

struct kest_fpdf_bitmap {
    int width;
    int height;
    int stride;
    unsigned char *buffer;
    size_t capacity; /* bytes allocated at buffer */
};

/* A bitmap of at least `bytes` bytes, its pixels undefined; NULL when memory
 * runs out. A page bitmap is tens of megabytes: the buffer of the bitmap
 * destroyed last is kept and handed out again, so that rendering page after
 * page does not map and fault in fresh memory every time. */
kest_fpdf_bitmap *kest_fpdf_bitmap_new(size_t bytes);

#endif
