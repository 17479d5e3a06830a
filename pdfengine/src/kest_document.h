/* The engine's open document, seen from inside the engine. */
#ifndef KEST_DOCUMENT_H
#define KEST_DOCUMENT_H

#include <mupdf/pdf.h>

struct kest_document {
    fz_context *ctx; /* this document's own clone of the base context */
    pdf_document *pdf;
};

#endif
