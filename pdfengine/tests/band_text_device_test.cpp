/* The band text recorder cuts page-wide text into pieces: a page recorded
 * through it renders, band by band, to the very bytes of the page recorded
 * as it is. */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "band_text_device.h"
#include "engine_context.h"
#include "test_files.h"

namespace {

struct recorded_page {
    fz_display_list *list = nullptr;
    fz_matrix ctm = fz_identity; /* page space to canvas pixels */
    fz_irect canvas = fz_empty_irect;
};

/* Page `index` at `dpi`, turned by `rotation`, recorded as it is. */
recorded_page record(fz_context *ctx, fz_document *doc, int index, float dpi, float rotation)
{
    recorded_page r;
    fz_page *page = fz_load_page(ctx, doc, index);
    r.ctm = fz_concat(fz_scale(dpi / 72, dpi / 72), fz_rotate(rotation));
    r.canvas = fz_round_rect(fz_transform_rect(fz_bound_page(ctx, page), r.ctm));
    r.list = fz_new_display_list_from_page(ctx, page);
    fz_drop_page(ctx, page);
    return r;
}

/* The same page replayed into a new list through the band text device. */
recorded_page in_pieces(fz_context *ctx, const recorded_page &whole)
{
    recorded_page r = whole;
    r.list = fz_new_display_list(ctx, fz_bound_display_list(ctx, whole.list));
    fz_device *recorder = fz_new_list_device(ctx, r.list);
    fz_device *splitter = kest_new_band_text_device(ctx, recorder, r.ctm);
    fz_run_display_list(ctx, whole.list, splitter, fz_identity, fz_infinite_rect, nullptr);
    fz_close_device(ctx, splitter);
    fz_close_device(ctx, recorder);
    fz_drop_device(ctx, splitter);
    fz_drop_device(ctx, recorder);
    return r;
}

/* Rows `band` of the canvas, appended to `bytes`. */
void draw_band(fz_context *ctx, const recorded_page &r, fz_colorspace *cs, fz_irect band,
               std::vector<unsigned char> *bytes)
{
    fz_pixmap *pix = fz_new_pixmap_with_bbox(ctx, cs, band, nullptr, 0);
    fz_device *dev = nullptr;
    fz_var(dev);
    fz_try(ctx) {
        fz_clear_pixmap_with_value(ctx, pix, 255);
        dev = fz_new_draw_device(ctx, fz_identity, pix);
        fz_run_display_list(ctx, r.list, dev, r.ctm, fz_rect_from_irect(band), nullptr);
        fz_close_device(ctx, dev);
        const unsigned char *p = fz_pixmap_samples(ctx, pix);
        bytes->insert(bytes->end(), p, p + static_cast<size_t>(fz_pixmap_stride(ctx, pix)) * (band.y1 - band.y0));
    }
    fz_always(ctx) {
        fz_drop_device(ctx, dev);
        fz_drop_pixmap(ctx, pix);
    }
    fz_catch(ctx) {
        ADD_FAILURE() << fz_caught_message(ctx);
    }
}

/* The canvas drawn in bands of `band_rows`, as the print render draws it. */
std::vector<unsigned char> draw(fz_context *ctx, const recorded_page &r, fz_colorspace *cs, int band_rows)
{
    std::vector<unsigned char> bytes;
    for (int y = r.canvas.y0; y < r.canvas.y1; y += band_rows) {
        fz_irect band = r.canvas;
        band.y0 = y;
        band.y1 = std::min(y + band_rows, r.canvas.y1);
        draw_band(ctx, r, cs, band, &bytes);
    }
    return bytes;
}

TEST(BandText, PiecesRenderToTheSameBytesAsTheWholeText)
{
    struct Case {
        const char *pdf;
        int page;
        float dpi;
        float rotation;
        bool rgb;
    } cases[] = {
        {"text.pdf", 0, 300, 0, false},      // lines of text down the page
        {"document.pdf", 0, 300, 0, true},   // text beside a photo and a table
        {"mixed.pdf", 4, 200, 0, false},     // a landscape page
        {"rotate90.pdf", 0, 200, 0, false},  // text running down the canvas
        {"text.pdf", 1, 150, 90, true},      // turned while placed
    };
    fz_context *ctx = kest_context_new();
    ASSERT_NE(ctx, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pdf) + " page " + std::to_string(c.page + 1));
        pdf_document *pdf = pdf_open_document(ctx, fixture(c.pdf).c_str());
        fz_document *doc = &pdf->super;
        fz_colorspace *cs = c.rgb ? fz_device_rgb(ctx) : fz_device_gray(ctx);
        recorded_page whole = record(ctx, doc, c.page, c.dpi, c.rotation);
        recorded_page pieces = in_pieces(ctx, whole);
        // Bands of the print render's height and a height that cuts lines.
        for (int rows : {512, 37}) {
            std::vector<unsigned char> expect = draw(ctx, whole, cs, rows), got = draw(ctx, pieces, cs, rows);
            ASSERT_FALSE(expect.empty());
            EXPECT_TRUE(got == expect) << "bands of " << rows << " rows differ";
        }
        fz_drop_display_list(ctx, whole.list);
        fz_drop_display_list(ctx, pieces.list);
        fz_drop_document(ctx, doc);
    }
    fz_drop_context(ctx);
}

} // namespace
