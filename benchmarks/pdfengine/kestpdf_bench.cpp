/* Renders pages first..last of a PDF at a resolution, as the filters do, and
 * throws the pixels away:
 *   grey, rgb  the engine's page raster (what the print render uses), whole
 *              page at once or in bands of `band` rows
 *   gdi        gdifilter's call, VELORA_RenderPageToBmpAndFlagBmp2, grey
 *              bitmap plus flags
 * Usage: kestpdf_bench grey|rgb|gdi DPI PDF FIRST LAST [BAND_ROWS] */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "kest_render.h"
#include "velora_pdf_engine.h"

namespace {

int render_raster(kest_colour colour, int dpi, const char *pdf, int first, int last, int band_rows)
{
    kest_document *doc = kest_document_open(pdf, nullptr);
    if (!doc)
        return 1;
    /* Like the filters, buffers are allocated, not zero-filled: the engine
     * paints every pixel. */
    std::unique_ptr<unsigned char[]> buffer;
    size_t buffer_size = 0;
    int status = 0;
    for (int page = first; page <= last && status == 0; ++page) {
        kest_placement p{};
        kest_page_raster *raster = kest_placement_at_dpi(doc, page - 1, dpi, dpi, 0, colour, &p) == 0
                                       ? kest_page_raster_new(doc, page - 1, &p)
                                       : nullptr;
        if (!raster) {
            status = 1;
            break;
        }
        const int rows = band_rows > 0 ? band_rows : p.canvas_height;
        const size_t stride = static_cast<size_t>(p.canvas_width) * colour;
        if (buffer_size < stride * rows) {
            buffer_size = stride * rows;
            buffer.reset(new unsigned char[buffer_size]);
        }
        for (int row = 0; row < p.canvas_height && status == 0; row += rows)
            status = kest_page_raster_band(raster, row, std::min(rows, p.canvas_height - row), buffer.get(), stride);
        kest_page_raster_free(raster);
    }
    kest_document_close(doc);
    return status == 0 ? 0 : 1;
}

int render_gdi(int dpi, const char *pdf, int first, int last)
{
    FPDF_DOCUMENT doc = FPDF_LoadDocument(pdf, "");
    if (!doc)
        return 1;
    std::unique_ptr<unsigned char[]> flags;
    size_t flags_size = 0;
    int status = 0;
    for (int page = first; page <= last && status == 0; ++page) {
        FPDF_PAGE p = FPDF_LoadPage(doc, page - 1);
        RenderPageSetting s{};
        s.renderBmpFormat = VELORA_BMP_FORMAT_GRAY8;
        s.width = s.sizeX = static_cast<int>(std::ceil(FPDF_GetPageWidth(p) * dpi / 72.0 - 0.001));
        s.height = s.sizeY = static_cast<int>(std::ceil(FPDF_GetPageHeight(p) * dpi / 72.0 - 0.001));
        if (flags_size < static_cast<size_t>(s.width) * s.height) {
            flags_size = static_cast<size_t>(s.width) * s.height;
            flags.reset(new unsigned char[flags_size]);
        }
        FPDF_BITMAP bitmap = p ? VELORA_RenderPageToBmpAndFlagBmp2(p, flags.get(), flags_size, &s) : nullptr;
        status = bitmap ? 0 : 1;
        FPDFBitmap_Destroy(bitmap);
        FPDF_ClosePage(p);
    }
    FPDF_CloseDocument(doc);
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 6) {
        fprintf(stderr, "usage: %s grey|rgb|gdi DPI PDF FIRST LAST [BAND_ROWS]\n", argv[0]);
        return 2;
    }
    const int dpi = atoi(argv[2]), first = atoi(argv[4]), last = atoi(argv[5]);
    const int band = argc > 6 ? atoi(argv[6]) : 0;
    if (strcmp(argv[1], "gdi") == 0)
        return render_gdi(dpi, argv[3], first, last);
    return render_raster(strcmp(argv[1], "rgb") == 0 ? kest_colour_rgb : kest_colour_grey, dpi, argv[3], first,
                         last, band);
}
