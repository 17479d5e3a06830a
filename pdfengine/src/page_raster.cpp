/*
 * Records a page once as a display list in page space, then replays it into caller-owned bands of
 * rows, with an optional trace list in canvas pixels drawn beneath it. kest_page_raster_new
 * records through the band text device, using the same placement matrix that each replay applies,
 * so the text pieces line up with the canvas rows a band culls by. draw_band wraps the caller's
 * rows in a pixmap placed at the band's first row and replays the trace, then the page, limited to
 * the band's area. kest_page_raster_band_rows picks band heights from cut rows that find_breaks
 * computes once. The cookie's abort flag, set by kest_page_raster_stop, ends drawing and fails
 * every later band.
 */
#include "kest_render.h"

#include <limits.h>
#include <math.h>
#include <string.h>
#include <mutex>
#include <new>
#include <vector>

#include <mupdf/pdf.h>

#include "band_breaks.h"
#include "band_text_device.h"
#include "engine_context.h"
#include "kest_document.h"

struct kest_page_raster {
    fz_context *ctx;       /* the raster's own context: bands may run on another thread */
    fz_display_list *list; /* the page's content, recorded once */
    fz_display_list *trace; /* trace text over it, in canvas pixels; may be null */
    fz_matrix ctm;         /* page space to canvas pixels */
    kest_placement placement;
    fz_cookie cookie;      /* abort flag polled while drawing */
    // Empty means not yet found; once filled it holds canvas_height + 1 flags.
    std::vector<bool> breaks; /* where bands may begin; found on first asking */
};

namespace {

// MuPDF's cookie holds the abort flag as a plain int; a stop sets it from
// another thread or a signal handler while a worker draws, so our side
// reads and writes it atomically.
bool stop_was_requested(const kest_page_raster *raster)
{
    return __atomic_load_n(&raster->cookie.abort, __ATOMIC_RELAXED) != 0;
}

// Checks what draw_band and placement_matrix rely on: a known colour, a row in bytes that fits an
// int, a positive and finite target, and a right-angle turn. Negative turns such as -90 pass,
// since -90 % 90 is 0.
bool placement_is_sane(const kest_placement *p)
{
    if (p->colour != kest_colour_grey && p->colour != kest_colour_rgb)
        return false;
    return p->canvas_width > 0 && p->canvas_height > 0 && p->canvas_width <= INT_MAX / p->colour &&
           p->width > 0 && p->height > 0 && isfinite(p->x) && isfinite(p->y) && isfinite(p->width) &&
           isfinite(p->height) && p->rotation % 90 == 0;
}

/* Page space (as bounded by MuPDF: shown, unrotated canvas) to the placement:
 * turn, move the turned page to the origin, scale to the target size, move to
 * the target corner. */
fz_matrix placement_matrix(fz_rect bounds, const kest_placement *p)
{
    // Example: bounds 0,0 to 612,792 turned by 90 map each point x, y to -y, x, so the page covers
    // x -792..0 and y 0..612. Moving it by 792 brings it to 0..792 by 0..612, and a 3300 x 2550
    // pixel placement then scales both axes by 3300 / 792 = 2550 / 612.
    fz_matrix m = fz_translate(-bounds.x0, -bounds.y0);
    m = fz_concat(m, fz_rotate(static_cast<float>(p->rotation)));
    fz_rect turned = fz_transform_rect(fz_make_rect(0, 0, bounds.x1 - bounds.x0, bounds.y1 - bounds.y0), m);
    m = fz_concat(m, fz_translate(-turned.x0, -turned.y0));
    m = fz_concat(m, fz_scale(static_cast<float>(p->width / (turned.x1 - turned.x0)),
                              static_cast<float>(p->height / (turned.y1 - turned.y0))));
    return fz_concat(m, fz_translate(static_cast<float>(p->x), static_cast<float>(p->y)));
}

fz_colorspace *colourspace_of(fz_context *ctx, kest_colour colour)
{
    return colour == kest_colour_rgb ? fz_device_rgb(ctx) : fz_device_gray(ctx);
}

} // namespace

int kest_placement_at_dpi(kest_document *doc, int index, double xdpi, double ydpi, int rotation,
                          kest_colour colour, kest_placement *placement)
{
    float width = 0, height = 0;
    if (!placement || !(xdpi > 0) || !(ydpi > 0) || kest_document_page_size(doc, index, &width, &height) != 0)
        return -1;
    // Any odd quarter turn swaps the sides, negative ones included: for -90 the expression is 270
    // % 180, which is 90.
    if (((rotation % 360) + 360) % 180 == 90) {
        float w = width;
        width = height;
        height = w;
    }
    // Example: a 612 x 792 point page at 300 dpi is 2550 x 3300 pixels exactly. A width of
    // 850.0004 pixels still makes 850 columns because of the 0.001 allowance.
    const double pixel_width = width * xdpi / 72.0, pixel_height = height * ydpi / 72.0;
    /* Like other renderers, a sliver of a pixel does not make a column. */
    const double canvas_width = ceil(pixel_width - 0.001), canvas_height = ceil(pixel_height - 0.001);
    if (canvas_width < 1 || canvas_height < 1 || canvas_width > INT_MAX / 4 || canvas_height > INT_MAX / 4)
        return -1;
    *placement = kest_placement{static_cast<int>(canvas_width), static_cast<int>(canvas_height), 0, 0,
                                pixel_width, pixel_height, rotation, colour};
    return 0;
}

kest_page_raster *kest_page_raster_new(kest_document *doc, int index, const kest_placement *placement)
{
    if (!doc || !placement || !placement_is_sane(placement) || index < 0 ||
        index >= kest_document_page_count(doc))
        return nullptr;
    // Recording uses the document's context, so it runs on the thread that owns the document; only
    // the finished list passes to the raster's own context.
    fz_context *ctx = doc->ctx;
    fz_page *page = nullptr;
    fz_device *recorder = nullptr, *splitter = nullptr;
    fz_display_list *list = nullptr;
    fz_rect bounds = fz_empty_rect;
    fz_var(page);
    fz_var(recorder);
    fz_var(splitter);
    fz_var(list);
    fz_try(ctx) {
        // The page is needed only while recording and is dropped in fz_always either way; the list
        // keeps what was drawn.
        page = fz_load_page(ctx, &doc->pdf->super, index);
        bounds = fz_bound_page(ctx, page);
        if (fz_is_empty_rect(bounds))
            fz_throw(ctx, FZ_ERROR_GENERIC, "the page has no area");
        // The page is run with the identity matrix, so the list holds page space, and each replay
        // applies the placement.
        list = fz_new_display_list(ctx, bounds);
        recorder = fz_new_list_device(ctx, list);
        // Same matrix as raster->ctm below, so the strips the splitter cuts text by are the canvas
        // rows a replay culls by.
        splitter = kest_new_band_text_device(ctx, recorder, placement_matrix(bounds, placement));
        /* Printing: annotations and optional content as meant for print. */
        pdf_run_page_with_usage(ctx, reinterpret_cast<pdf_page *>(page), splitter, fz_identity, "Print", nullptr);
        fz_close_device(ctx, splitter);
        fz_close_device(ctx, recorder);
    }
    fz_always(ctx) {
        fz_drop_device(ctx, splitter);
        fz_drop_device(ctx, recorder);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) {
        kest_log("kestpdf: cannot read page %d: %s", index + 1, fz_caught_message(ctx));
        fz_drop_display_list(ctx, list);
        return nullptr;
    }
    kest_page_raster *raster = new (std::nothrow) kest_page_raster{};
    // The clone is made only once the struct exists; if either fails, the list is dropped and null
    // returned.
    fz_context *own = raster ? kest_context_new() : nullptr;
    if (!own) {
        delete raster;
        fz_drop_display_list(ctx, list);
        return nullptr;
    }
    raster->ctx = own;
    raster->list = list;
    raster->ctm = placement_matrix(bounds, placement);
    raster->placement = *placement;
    return raster;
}

namespace {

int draw_band(kest_page_raster *raster, int first_row, int rows, unsigned char *dst, size_t stride, bool clear)
{
    // Written this way so that first_row + rows cannot overflow: with 3300 canvas rows, a band of
    // 100 may start at row 3200 at most.
    if (!raster || !dst || rows <= 0 || first_row < 0 || first_row > raster->placement.canvas_height - rows)
        return -1;
    const kest_placement &p = raster->placement;
    // The pixmap takes its stride as an int, hence the upper bound. A stop already requested fails
    // the band before anything is drawn.
    if (stride < static_cast<size_t>(p.canvas_width) * p.colour || stride > INT_MAX || stop_was_requested(raster))
        return -1;
    fz_context *ctx = raster->ctx;
    fz_pixmap *band = nullptr;
    fz_device *draw = nullptr;
    int result = 0;
    fz_var(band);
    fz_var(draw);
    fz_var(result);
    fz_try(ctx) {
        // The pixmap wraps dst without alpha, so each pixel is exactly the 1 or 3 bytes the colour
        // names; dropping it leaves dst with the caller.
        band = fz_new_pixmap_with_data(ctx, colourspace_of(ctx, p.colour), p.canvas_width, rows, nullptr, 0,
                                       static_cast<int>(stride), dst);
        // Placing the pixmap at the band's first canvas row lets the draw device use the identity
        // matrix, since canvas coordinates land straight in the band.
        band->y = first_row;
        // 255 is white in both layouts; band_over_white skips this clearing.
        if (clear)
            fz_clear_pixmap_with_value(ctx, band, 255);
        draw = fz_new_draw_device(ctx, fz_identity, band);
        const fz_rect area = fz_make_rect(0, static_cast<float>(first_row), static_cast<float>(p.canvas_width),
                                          static_cast<float>(first_row + rows));
        // The trace lies under the page's content: it never hides any of it.
        if (raster->trace)
            fz_run_display_list(ctx, raster->trace, draw, fz_identity, area, &raster->cookie);
        fz_run_display_list(ctx, raster->list, draw, raster->ctm, area, &raster->cookie);
        fz_close_device(ctx, draw);
    }
    fz_always(ctx) {
        fz_drop_device(ctx, draw);
        fz_drop_pixmap(ctx, band);
    }
    fz_catch(ctx) {
        kest_log("kestpdf: cannot render rows %d-%d: %s", first_row, first_row + rows - 1, fz_caught_message(ctx));
        result = -1;
    }
    // An abort can end a replay without anything being thrown, leaving a partly drawn band, so the
    // flag is read again after drawing.
    return stop_was_requested(raster) ? -1 : result;
}

} // namespace

int kest_page_raster_band(kest_page_raster *raster, int first_row, int rows, unsigned char *dst, size_t stride)
{
    return draw_band(raster, first_row, rows, dst, stride, true);
}

int kest_page_raster_band_over_white(kest_page_raster *raster, int first_row, int rows, unsigned char *dst,
                                     size_t stride)
{
    return draw_band(raster, first_row, rows, dst, stride, false);
}

namespace {

/* Finds where the page may be cut, once. False when MuPDF failed. */
bool find_breaks(kest_page_raster *raster)
{
    if (!raster->breaks.empty())
        return true;
    fz_context *ctx = raster->ctx;
    const int height = raster->placement.canvas_height;
    fz_try(ctx) {
        // The page list is measured through raster->ctm and the trace, already in canvas pixels,
        // through the identity; each gives height + 1 flags.
        std::vector<bool> found = kest_band_breaks(ctx, raster->list, raster->ctm, height);
        if (raster->trace) {
            const std::vector<bool> trace = kest_band_breaks(ctx, raster->trace, fz_identity, height);
            // A row is a cut only where neither the page nor the trace crosses it.
            for (size_t r = 0; r < found.size(); ++r)
                found[r] = found[r] && trace[r];
        }
        // Nothing is stored when kest_band_breaks throws, so a later call tries again.
        raster->breaks.swap(found);
    }
    fz_catch(ctx) {
        kest_log("kestpdf: cannot find where to cut the page: %s", fz_caught_message(ctx));
        return false;
    }
    return true;
}

} // namespace

int kest_page_raster_band_rows(kest_page_raster *raster, int first_row, int wanted_rows)
{
    if (!raster || first_row < 0 || first_row >= raster->placement.canvas_height || wanted_rows <= 0)
        return -1;
    const int height = raster->placement.canvas_height;
    // Without cuts, the rest of the page becomes one band.
    if (!find_breaks(raster))
        return height - first_row;
    const std::vector<bool> &breaks = raster->breaks;
    // Clamped to the canvas end: with height 3300, first_row 3000 and 512 wanted, the search
    // starts at 3300.
    const int wanted_end = wanted_rows < height - first_row ? first_row + wanted_rows : height;
    // Searches down from the wanted end for the nearest cut, never reaching first_row itself, so a
    // band has at least one row. For example, first_row 0, 512 wanted and cuts at 400 and 700 give
    // 400.
    for (int end = wanted_end; end > first_row; --end)
        if (breaks[static_cast<size_t>(end)])
            return end - first_row;
    // Only when no cut lies within the wanted rows does the band grow, to the next cut below: with
    // the only cut at 700, the answer is 700 rows. The page end always ends a band.
    for (int end = wanted_end + 1; end < height; ++end)
        if (breaks[static_cast<size_t>(end)])
            return end - first_row;
    return height - first_row;
}

namespace {

// Greys of the trace: readable along the margin, faint across the page.
constexpr float kTraceLineGrey = 0.6f;
constexpr float kTraceTileGrey = 0.88f;
// Copies run along rows 1 to 5 of six equal parts of the height, none at the top or bottom edge.
constexpr int kTraceTileRows = 6;

void show_trace(fz_context *ctx, fz_device *dev, fz_font *font, const char *text, float size, float x,
                float y, float grey)
{
    fz_text *t = fz_new_text(ctx);
    fz_try(ctx) {
        // Canvas rows grow downwards, glyphs upwards.
        fz_show_string(ctx, t, font, fz_make_matrix(size, 0, 0, -size, x, y), text, 0, 0, FZ_BIDI_LTR,
                       FZ_LANG_UNSET);
        fz_fill_text(ctx, dev, t, fz_identity, fz_device_gray(ctx), &grey, 1.0f, fz_default_color_params);
    }
    fz_always(ctx)
        fz_drop_text(ctx, t);
    fz_catch(ctx)
        fz_rethrow(ctx);
}

// MuPDF keeps base-14 fonts in a cache that its cloned contexts share without
// a lock: two pages' workers must not fill it at once (one font was lost).
fz_font *load_trace_font(fz_context *ctx)
{
    // Shared by every raster in the process; fz_always unlocks it whether the font loads or MuPDF
    // throws.
    static std::mutex base14_cache;
    fz_font *font = nullptr;
    fz_var(font);
    base14_cache.lock();
    fz_try(ctx)
        font = fz_new_base14_font(ctx, "Helvetica");
    fz_always(ctx)
        base14_cache.unlock();
    fz_catch(ctx)
        fz_rethrow(ctx);
    return font;
}

} // namespace

int kest_page_raster_set_trace(kest_page_raster *raster, const char *text, int text_height, int margin)
{
    // A raster takes one trace: a second call fails and keeps the first.
    if (!raster || !text || !text[0] || text_height <= 0 || margin < 0 || raster->trace)
        return -1;
    fz_context *ctx = raster->ctx;
    const kest_placement &p = raster->placement;
    const float w = static_cast<float>(p.canvas_width), h = static_cast<float>(p.canvas_height);
    const float size = static_cast<float>(text_height), edge = static_cast<float>(margin);
    fz_font *font = nullptr;
    fz_device *rec = nullptr;
    fz_display_list *list = nullptr;
    fz_var(font);
    fz_var(rec);
    fz_var(list);
    fz_try(ctx) {
        font = load_trace_font(ctx);
        list = fz_new_display_list(ctx, fz_make_rect(0, 0, w, h));
        rec = fz_new_list_device(ctx, list);
        // The advance of 'M' in ems is scaled by the letter size and multiplied by the text's byte
        // count, then four letter heights of gap are added. With size 20, an advance of 0.8 em and
        // 10 bytes, copies start 240 pixels apart.
        float advance = fz_advance_glyph(ctx, font, fz_encode_character(ctx, font, 'M'), 0) * size;
        float length = advance * static_cast<float>(strlen(text)) + 4 * size;
        // Faint copies on a few rows, each row shifted, over the whole width.
        for (int row = 1; row < kTraceTileRows; ++row) {
            float y = h * static_cast<float>(row) / kTraceTileRows;
            // Odd rows start half a copy left of the margin, so copies on neighbouring rows are
            // staggered.
            for (float x = edge - length * static_cast<float>(row % 2) / 2; x < w - edge; x += length)
                show_trace(ctx, rec, font, text, size, x, y, kTraceTileGrey);
        }
        // The line along the bottom, inside the printable area.
        show_trace(ctx, rec, font, text, size, edge + size, h - edge - size / 2, kTraceLineGrey);
        fz_close_device(ctx, rec);
        // The list moves to the raster and the local pointer is cleared, so fz_always does not
        // drop it; on failure it is dropped there with the device and font.
        raster->trace = list;
        list = nullptr;
    }
    fz_always(ctx) {
        fz_drop_device(ctx, rec);
        fz_drop_display_list(ctx, list);
        fz_drop_font(ctx, font);
    }
    fz_catch(ctx) {
        kest_log("kestpdf: cannot draw the trace text: %s", fz_caught_message(ctx));
        return -1;
    }
    return 0;
}

void kest_page_raster_stop(kest_page_raster *raster)
{
    if (raster)
        __atomic_store_n(&raster->cookie.abort, 1, __ATOMIC_RELAXED);
}

void kest_page_raster_free(kest_page_raster *raster)
{
    if (!raster)
        return;
    // The lists are dropped through the raster's context before that context itself goes.
    fz_drop_display_list(raster->ctx, raster->list);
    fz_drop_display_list(raster->ctx, raster->trace);
    fz_drop_context(raster->ctx);
    delete raster;
}
