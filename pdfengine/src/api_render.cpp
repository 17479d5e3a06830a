/* gdifilter's page render: one page into a grey bitmap at a size and offset,
 * with a flag byte per pixel, or the same page band by band. */
#include "velora_pdf_engine.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "engine_context.h"
#include "fpdf_handles.h"

namespace {

/* Largest bitmap we agree to allocate: an A3 page at 2400 dpi fits. */
constexpr uint64_t max_bitmap_bytes = UINT64_C(2) << 30;

// Rejects mapped output, formats other than 8-bit grey, empty sizes, turns that are not multiples
// of 90, and bitmaps over max_bitmap_bytes.
bool setting_is_sane(const RenderPageSetting *s)
{
    if (s->useMmap) {
        kest_log("kestpdf: rendering into a mapped file is not offered");
        return false;
    }
    if (s->renderBmpFormat != VELORA_BMP_FORMAT_GRAY8) {
        kest_log("kestpdf: bitmap format %d is not offered", s->renderBmpFormat);
        return false;
    }
    // The product is taken in 64 bits so that large sides cannot wrap; at one byte per grey pixel
    // it is also the bitmap size in bytes.
    if (s->width <= 0 || s->height <= 0 || s->sizeX <= 0 || s->sizeY <= 0 || s->rotation % 90 != 0 ||
        static_cast<uint64_t>(s->width) * static_cast<uint64_t>(s->height) > max_bitmap_bytes) {
        kest_log("kestpdf: cannot render a page of %d x %d into %d x %d pixels turned by %d", s->sizeX, s->sizeY,
                 s->width, s->height, s->rotation);
        return false;
    }
    return true;
}

/* flags[i] = 1 where pixels[i] is not white, 8 pixels at a time: a page at
 * 600 dpi has some 35 million of them. */
void mark_ink(const unsigned char *pixels, unsigned char *flags, size_t count)
{
    constexpr uint64_t low7 = UINT64_C(0x7f7f7f7f7f7f7f7f), lsb = UINT64_C(0x0101010101010101);
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word;
        memcpy(&word, pixels + i, 8);
        const uint64_t x = ~word; /* a byte is 0 exactly where the pixel is white */
        // Each byte lane of x is nonzero exactly where the pixel is not white. (x & low7) + low7
        // sets a lane's top bit when its low seven bits are nonzero, and it never carries into the
        // next lane; OR with x adds the lanes whose top bit was already set; >> 7 & lsb then
        // leaves 1 or 0 per lane. For example, pixel 128 gives x = 0x7f, and 0x7f + 0x7f = 0xfe
        // gives flag 1, while pixel 255 gives 0. Loading and storing through memcpy keeps the
        // lanes in byte order on either endianness.
        const uint64_t nonzero = (((x & low7) + low7) | x) >> 7 & lsb;
        memcpy(flags + i, &nonzero, 8);
    }
    // The last count % 8 pixels are flagged one at a time.
    for (; i < count; ++i)
        flags[i] = pixels[i] != 255;
}

/* The page recorded for rasterising as the setting places it. */
kest_page_raster *record_page(FPDF_PAGE page, const RenderPageSetting *setting)
{
    // Copies the bitmap size, start, size and rotation from the setting and asks for grey output.
    const kest_placement placement{setting->width, setting->height, static_cast<double>(setting->startX),
                                   static_cast<double>(setting->startY), static_cast<double>(setting->sizeX),
                                   static_cast<double>(setting->sizeY), setting->rotation, kest_colour_grey};
    return kest_page_raster_new(page->owner->doc, page->index, &placement);
}

} // namespace

// Keeps one recorded page alive between band calls; width and height are the bitmap size from the
// setting and bound every band request.
struct VELORA_PAGE_BANDS {
    kest_page_raster *raster;
    int width;
    int height;
};

FPDF_BITMAP VELORA_RenderPageToBmpAndFlagBmp2(FPDF_PAGE page, unsigned char *flag_buffer, size_t flag_length,
                                              const RenderPageSetting *setting)
{
    if (!page || !setting || !setting_is_sane(setting))
        return nullptr;
    const size_t pixels = static_cast<size_t>(setting->width) * static_cast<size_t>(setting->height);
    // One flag byte per pixel, so the caller's buffer must hold at least width x height bytes.
    if (!flag_buffer || flag_length < pixels) {
        kest_log("kestpdf: the flag buffer of %zu bytes is smaller than the %zu pixels", flag_length, pixels);
        return nullptr;
    }
    kest_page_raster *raster = record_page(page, setting);
    // The bitmap may reuse the spare buffer, whose capacity can exceed pixels.
    kest_fpdf_bitmap *bitmap = raster ? kest_fpdf_bitmap_new(pixels) : nullptr;
    if (raster && !bitmap)
        kest_log("kestpdf: no memory for a %d x %d bitmap", setting->width, setting->height);
    // The whole page is drawn as one band starting at row 0, with rows width bytes apart.
    const bool drawn = bitmap && kest_page_raster_band(raster, 0, setting->height, bitmap->buffer,
                                                       static_cast<size_t>(setting->width)) == 0;
    // The raster is freed once drawing is over, whether or not it succeeded; a failed bitmap goes
    // back through FPDFBitmap_Destroy, which returns at once on null.
    kest_page_raster_free(raster);
    if (!drawn) {
        FPDFBitmap_Destroy(bitmap);
        return nullptr;
    }
    // The stride equals the width because rows are packed with no padding.
    bitmap->width = bitmap->stride = setting->width;
    bitmap->height = setting->height;
    // Flags are computed from the finished grey pixels.
    mark_ink(bitmap->buffer, flag_buffer, pixels);
    return bitmap;
}

VELORA_PAGE_BANDS *VELORA_OpenPageBands(FPDF_PAGE page, const RenderPageSetting *setting)
{
    if (!page || !setting || !setting_is_sane(setting))
        return nullptr;
    // Zeroed so that raster stays null until the page is recorded.
    auto *bands = static_cast<VELORA_PAGE_BANDS *>(calloc(1, sizeof(VELORA_PAGE_BANDS)));
    if (!bands)
        return nullptr;
    bands->raster = record_page(page, setting);
    if (!bands->raster) {
        free(bands);
        return nullptr;
    }
    bands->width = setting->width;
    bands->height = setting->height;
    return bands;
}

int VELORA_RenderPageBand(VELORA_PAGE_BANDS *bands, int first_row, int rows, unsigned char *dst, size_t stride)
{
    // rows > height - first_row checks where the band ends without forming first_row + rows, which
    // could overflow; stride must cover a full row.
    if (!bands || !dst || first_row < 0 || rows <= 0 || rows > bands->height - first_row ||
        stride < static_cast<size_t>(bands->width))
        return -1;
    return kest_page_raster_band(bands->raster, first_row, rows, dst, stride);
}

int VELORA_PageBandRows(VELORA_PAGE_BANDS *bands, int first_row, int wanted_rows)
{
    // Returns -1 without a handle; otherwise it passes on what the raster reports for first_row
    // and wanted_rows.
    return bands ? kest_page_raster_band_rows(bands->raster, first_row, wanted_rows) : -1;
}

void VELORA_ClosePageBands(VELORA_PAGE_BANDS *bands)
{
    if (!bands)
        return;
    // Frees the raster before the handle that holds it; the handle must not be used after this
    // call.
    kest_page_raster_free(bands->raster);
    free(bands);
}
