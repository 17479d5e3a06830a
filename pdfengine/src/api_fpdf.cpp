/* The FPDF_ subset: documents, pages and bitmaps as handles. */
#include "velora_pdf_engine.h"

#include <atomic>
#include <new>

#include "engine_context.h"
#include "fpdf_handles.h"

namespace {

/* The one buffer kept for reuse (any thread may take or return it). */
struct spare_buffer {
    // Owned by the spare while it sits in g_spare; capacity is the allocated size, which may be
    // larger than the bitmap that last used it needed.
    unsigned char *data;
    size_t capacity;
};
// Holds at most one buffer, and both taking and giving back use exchange, so each stored buffer
// reaches exactly one caller.
std::atomic<spare_buffer *> g_spare{nullptr};

void drop_spare()
{
    if (spare_buffer *spare = g_spare.exchange(nullptr)) {
        delete[] spare->data;
        delete spare;
    }
}

// Drops one hold on a document. The FPDF_DOCUMENT handle counts as one hold and each loaded page
// as another, so the document stays open until the handle and all its pages are closed, in any
// order. For example: open (1), load two pages (3), close the document (2), close both pages (0),
// and only then is it closed.
void let_go(kest_fpdf_document *owner)
{
    if (owner && --owner->holders == 0) {
        kest_document_close(owner->doc);
        delete owner;
    }
}

} // namespace

void FPDF_InitLibraryWithConfig(const FPDF_LIBRARY_CONFIG *)
{
    /* The engine sets itself up on first use; a context made here tells
     * early whether MuPDF can run at all. */
    fz_context *ctx = kest_context_new();
    if (!ctx)
        kest_log("kestpdf: the PDF engine cannot start");
    fz_drop_context(ctx);
}

void FPDF_DestroyLibrary(void)
{
    drop_spare();
    kest_context_release_base();
}

FPDF_DOCUMENT FPDF_LoadDocument(FPDF_STRING file_path, FPDF_BYTESTRING password)
{
    kest_document *doc = kest_document_open(file_path, password);
    if (!doc)
        return nullptr;
    // Starts with the single hold of the handle itself; if the handle cannot be allocated, the
    // opened document is closed and null is returned.
    kest_fpdf_document *handle = new (std::nothrow) kest_fpdf_document{doc, 1};
    if (!handle)
        kest_document_close(doc);
    return handle;
}

int FPDF_GetPageCount(FPDF_DOCUMENT document)
{
    const int count = document ? kest_document_page_count(document->doc) : 0;
    // A negative count from the engine is reported as 0.
    return count > 0 ? count : 0;
}

void FPDF_CloseDocument(FPDF_DOCUMENT document)
{
    let_go(document);
}

FPDF_PAGE FPDF_LoadPage(FPDF_DOCUMENT document, int page_index)
{
    float width = 0, height = 0;
    if (!document || kest_document_page_size(document->doc, page_index, &width, &height) != 0)
        return nullptr;
    kest_fpdf_page *page = new (std::nothrow) kest_fpdf_page{document, page_index, width, height};
    // Only a page that was actually created adds a hold on its document.
    if (page)
        ++document->holders;
    return page;
}

double FPDF_GetPageWidth(FPDF_PAGE page)
{
    return page ? page->width : 0.0;
}

double FPDF_GetPageHeight(FPDF_PAGE page)
{
    return page ? page->height : 0.0;
}

void FPDF_ClosePage(FPDF_PAGE page)
{
    if (!page)
        return;
    let_go(page->owner);
    delete page;
}

void *FPDFBitmap_GetBuffer(FPDF_BITMAP bitmap)
{
    return bitmap ? bitmap->buffer : nullptr;
}

int FPDFBitmap_GetStride(FPDF_BITMAP bitmap)
{
    return bitmap ? bitmap->stride : 0;
}

kest_fpdf_bitmap *kest_fpdf_bitmap_new(size_t bytes)
{
    kest_fpdf_bitmap *bitmap = new (std::nothrow) kest_fpdf_bitmap{};
    if (!bitmap)
        return nullptr;
    // Takes the spare if there is one: it is reused when large enough, otherwise freed, so a
    // too-small spare does not linger.
    if (spare_buffer *spare = g_spare.exchange(nullptr)) {
        if (spare->capacity >= bytes) {
            bitmap->buffer = spare->data;
            bitmap->capacity = spare->capacity;
        } else {
            delete[] spare->data;
        }
        delete spare;
    }
    if (!bitmap->buffer) {
        bitmap->buffer = new (std::nothrow) unsigned char[bytes];
        bitmap->capacity = bytes;
    }
    if (!bitmap->buffer) {
        delete bitmap;
        return nullptr;
    }
    return bitmap;
}

void FPDFBitmap_Destroy(FPDF_BITMAP bitmap)
{
    if (!bitmap)
        return;
    // Offers the buffer as the new spare and frees the one it displaces; if the wrapper cannot be
    // allocated, the buffer is freed at once.
    spare_buffer *spare = new (std::nothrow) spare_buffer{bitmap->buffer, bitmap->capacity};
    if (spare)
        spare = g_spare.exchange(spare);
    else
        delete[] bitmap->buffer;
    if (spare) {
        delete[] spare->data;
        delete spare;
    }
    delete bitmap;
}
