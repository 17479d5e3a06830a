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
};

#endif
