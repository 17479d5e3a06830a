#include "kest_render.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <new>

#include <mupdf/pdf.h>

#include "engine_context.h"
#include "kest_document.h"

namespace {

/* The file must be a non-empty regular file: anything else (a folder, a FIFO
 * that would block for ever) is refused before MuPDF sees it. */
bool is_openable(const char *path)
{
    if (!path || !*path) {
        kest_log("kestpdf: no PDF file named");
        return false;
    }
    struct stat st;
    if (stat(path, &st) != 0) {
        kest_log("kestpdf: cannot open %s: %s", path, strerror(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        kest_log("kestpdf: %s is not a regular file", path);
        return false;
    }
    if (st.st_size == 0) {
        kest_log("kestpdf: %s is empty", path);
        return false;
    }
    return true;
}

/* A file cut short (a transfer broken off) loses its end-of-file marker. MuPDF
 * would rebuild what is left and print a part of the document as if it were
 * all; such a file is refused instead. A complete file whose cross-reference
 * table is merely wrong still opens. */
bool has_end_marker(const char *path)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return false;
    char tail[1024 + 1] = {};
    const long size = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
    const long from = size > 1024 ? size - 1024 : 0;
    const size_t got = size >= 0 && fseek(f, from, SEEK_SET) == 0 ? fread(tail, 1, 1024, f) : 0;
    fclose(f);
    return memmem(tail, got, "%%EOF", 5) != nullptr;
}

/* Counts the page objects below `node` (anything that is not a dictionary is
 * no page), giving up (and throwing) once the walk visits more nodes than
 * `budget` allows or goes deeper than any real page tree does: a loop in the
 * tree ends the walk either way. */
int count_page_objects(fz_context *ctx, pdf_obj *node, int depth, int *budget)
{
    if (depth > 64 || --*budget < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "the page tree is damaged");
    if (!pdf_is_dict(ctx, node))
        return 0;
    pdf_obj *kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    if (!pdf_is_array(ctx, kids))
        return 1;
    int pages = 0;
    for (int i = 0, n = pdf_array_len(ctx, kids); i < n; ++i)
        pages += count_page_objects(ctx, pdf_array_get(ctx, kids, i), depth + 1, budget);
    return pages;
}

/* The page count a document claims must be backed by as many page objects:
 * callers size their page tables by it, so a forged count must not reach
 * them. A real tree visits each of its objects once, so the walk may visit at
 * most as many nodes as the file has objects (and never more than 16 million,
 * which no real document comes near). */
void check_page_count(fz_context *ctx, pdf_document *pdf)
{
    const int claimed = pdf_count_pages(ctx, pdf);
    if (claimed <= 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "the document has no pages");
    int budget = std::min(pdf_xref_len(ctx, pdf), 1 << 24) + 64;
    pdf_obj *root = pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/Pages");
    if (count_page_objects(ctx, root, 0, &budget) < claimed)
        fz_throw(ctx, FZ_ERROR_GENERIC, "the document claims %d pages that it does not hold", claimed);
}

} // namespace

kest_document *kest_document_open(const char *path, const char *password)
{
    if (!is_openable(path))
        return nullptr;
    fz_context *ctx = kest_context_new();
    if (!ctx) {
        kest_log("kestpdf: out of memory opening %s", path);
        return nullptr;
    }
    pdf_document *pdf = nullptr;
    fz_var(pdf);
    fz_try(ctx) {
        pdf = pdf_open_document(ctx, path);
        if (pdf_was_repaired(ctx, pdf) && !has_end_marker(path))
            fz_throw(ctx, FZ_ERROR_GENERIC, "the file is cut short");
        if (pdf_needs_password(ctx, pdf) && !pdf_authenticate_password(ctx, pdf, password ? password : ""))
            fz_throw(ctx, FZ_ERROR_GENERIC, "the document needs a password");
        check_page_count(ctx, pdf);
    }
    fz_catch(ctx) {
        kest_log("kestpdf: cannot read %s as a PDF: %s", path, fz_caught_message(ctx));
        pdf_drop_document(ctx, pdf);
        fz_drop_context(ctx);
        return nullptr;
    }
    kest_document *doc = new (std::nothrow) kest_document{ctx, pdf};
    if (!doc) {
        pdf_drop_document(ctx, pdf);
        fz_drop_context(ctx);
    }
    return doc;
}

void kest_document_close(kest_document *doc)
{
    if (!doc)
        return;
    pdf_drop_document(doc->ctx, doc->pdf);
    fz_drop_context(doc->ctx);
    delete doc;
}

int kest_document_page_count(kest_document *doc)
{
    if (!doc)
        return -1;
    int count = -1;
    fz_var(count);
    fz_try(doc->ctx) count = pdf_count_pages(doc->ctx, doc->pdf);
    fz_catch(doc->ctx) count = -1;
    return count;
}

int kest_document_page_size(kest_document *doc, int index, float *width, float *height)
{
    if (!doc || index < 0 || index >= kest_document_page_count(doc))
        return -1;
    fz_rect shown = fz_empty_rect;
    fz_try(doc->ctx) {
        pdf_obj *page = pdf_lookup_page_obj(doc->ctx, doc->pdf, index);
        fz_rect box;
        fz_matrix ctm;
        pdf_page_obj_transform(doc->ctx, page, &box, &ctm);
        shown = fz_transform_rect(box, ctm);
    }
    fz_catch(doc->ctx) {
        kest_log("kestpdf: page %d is unreadable: %s", index + 1, fz_caught_message(doc->ctx));
        return -1;
    }
    if (fz_is_empty_rect(shown))
        return -1;
    *width = shown.x1 - shown.x0;
    *height = shown.y1 - shown.y0;
    return 0;
}
