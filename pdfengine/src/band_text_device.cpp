/*
 * Forwards every call to a target device (the page recorder) unchanged, except filled text, which
 * fill_text regroups into pieces by 64-row strips of the canvas so that a band replay can skip the
 * pieces it does not touch. The matrix given at creation maps the page space the content is run in
 * to canvas pixels, and each call's ctm is put in front of it to find where glyphs land.
 * begin_mask, begin_group and begin_tile raise a shared nesting count and their end calls lower
 * it; while it is above zero, text is passed on whole.
 */
#include "band_text_device.h"

#include <math.h>

namespace {

// Height of a piece, in canvas rows: a line of body text at print
// resolutions, well below a band.
constexpr float kPieceRows = 64.0f;

// The base device comes first, so the fz_device pointer MuPDF hands to each callback can be cast
// back to this struct, as target_of and nesting_of do.
struct band_text_device {
    fz_device super;
    // Not owned here: the caller closes and drops it.
    fz_device *target;
    fz_matrix to_canvas;
    int nesting; // open groups, masks and tiles: their text stays whole
};

fz_device *target_of(fz_device *dev)
{
    return reinterpret_cast<band_text_device *>(dev)->target;
}

int &nesting_of(fz_device *dev)
{
    return reinterpret_cast<band_text_device *>(dev)->nesting;
}

void fill_path(fz_context *ctx, fz_device *dev, const fz_path *path, int even_odd, fz_matrix ctm, fz_colorspace *cs,
               const float *color, float alpha, fz_color_params params)
{
    fz_fill_path(ctx, target_of(dev), path, even_odd, ctm, cs, color, alpha, params);
}

void stroke_path(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *stroke, fz_matrix ctm,
                 fz_colorspace *cs, const float *color, float alpha, fz_color_params params)
{
    fz_stroke_path(ctx, target_of(dev), path, stroke, ctm, cs, color, alpha, params);
}

void clip_path(fz_context *ctx, fz_device *dev, const fz_path *path, int even_odd, fz_matrix ctm, fz_rect scissor)
{
    fz_clip_path(ctx, target_of(dev), path, even_odd, ctm, scissor);
}

void clip_stroke_path(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *stroke,
                      fz_matrix ctm, fz_rect scissor)
{
    fz_clip_stroke_path(ctx, target_of(dev), path, stroke, ctm, scissor);
}

// Strip index of a glyph's origin: its canvas y divided by 64 and rounded down, so y 130 gives 2,
// y 63.9 gives 0 and y -0.5 gives -1. Only the pen position counts, so a glyph whose outline
// reaches into the next strip stays with its origin.
int piece_of(const fz_text_item &item, fz_matrix to_canvas)
{
    const float y = fz_transform_point_xy(item.x, item.y, to_canvas).y;
    // Far off the canvas (or not a number) all counts as one piece.
    return isfinite(y) && fabsf(y) < 1e8f ? static_cast<int>(floorf(y / kPieceRows)) : 0;
}

// True as soon as two consecutive glyphs, across all spans, fall in different strips. Empty text,
// or text within one strip, gives false, and fill_text then forwards the original object.
bool spans_pieces(const fz_text *text, fz_matrix to_canvas)
{
    bool seen = false;
    int first = 0;
    for (const fz_text_span *span = text->head; span; span = span->next)
        for (int i = 0; i < span->len; ++i) {
            const int piece = piece_of(span->items[i], to_canvas);
            // first is overwritten at each step, so the comparison is always with the previous
            // glyph's strip.
            if (seen && piece != first)
                return true;
            seen = true;
            first = piece;
        }
    return false;
}

// Filled glyphs are painted one at a time, each over what is already there
// (outside knockout groups, which stay whole): sending runs of them in
// several calls, in their order, paints the same pixels.
void fill_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_colorspace *cs,
               const float *color, float alpha, fz_color_params params)
{
    auto *self = reinterpret_cast<band_text_device *>(dev);
    // ctm places the text in page space and self->to_canvas carries it on to pixels; piece_of
    // needs their product.
    const fz_matrix to_canvas = fz_concat(ctm, self->to_canvas);
    if (self->nesting > 0 || !spans_pieces(text, to_canvas)) {
        fz_fill_text(ctx, self->target, text, ctm, cs, color, alpha, params);
        return;
    }
    // piece collects consecutive glyphs of one strip, and a glyph from another strip first sends
    // and drops the piece so far. Glyphs alternating between strips A, B, A give three pieces,
    // sent in their original order so overlapping glyphs paint as before.
    fz_text *piece = nullptr;
    int current = 0;
    fz_var(piece);
    fz_try(ctx) {
        for (const fz_text_span *span = text->head; span; span = span->next)
            for (int i = 0; i < span->len; ++i) {
                const fz_text_item &item = span->items[i];
                const int at = piece_of(item, to_canvas);
                if (piece && at != current) {
                    fz_fill_text(ctx, self->target, piece, ctm, cs, color, alpha, params);
                    fz_drop_text(ctx, piece);
                    piece = nullptr;
                }
                if (!piece) {
                    piece = fz_new_text(ctx);
                    current = at;
                }
                // The span's matrix carries size, slant and direction, but fz_show_glyph takes the
                // position from the matrix's translation, so each item's x and y are put back
                // there.
                fz_matrix trm = span->trm;
                trm.e = item.x;
                trm.f = item.y;
                // Each piece keeps the font, writing mode, bidi level, direction and language of
                // the span the glyph came from.
                fz_show_glyph(ctx, piece, span->font, trm, item.gid, item.ucs, span->wmode, span->bidi_level,
                              static_cast<fz_bidi_direction>(span->markup_dir),
                              static_cast<fz_text_language>(span->language));
            }
        // The last piece is sent here and dropped in fz_always, which also drops a half-built
        // piece when a call throws.
        if (piece)
            fz_fill_text(ctx, self->target, piece, ctm, cs, color, alpha, params);
    }
    fz_always(ctx)
        fz_drop_text(ctx, piece);
    fz_catch(ctx)
        fz_rethrow(ctx);
}

void stroke_text(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *stroke, fz_matrix ctm,
                 fz_colorspace *cs, const float *color, float alpha, fz_color_params params)
{
    fz_stroke_text(ctx, target_of(dev), text, stroke, ctm, cs, color, alpha, params);
}

void clip_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_rect scissor)
{
    fz_clip_text(ctx, target_of(dev), text, ctm, scissor);
}

void clip_stroke_text(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *stroke,
                      fz_matrix ctm, fz_rect scissor)
{
    fz_clip_stroke_text(ctx, target_of(dev), text, stroke, ctm, scissor);
}

void ignore_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm)
{
    fz_ignore_text(ctx, target_of(dev), text, ctm);
}

void fill_shade(fz_context *ctx, fz_device *dev, fz_shade *shade, fz_matrix ctm, float alpha, fz_color_params params)
{
    fz_fill_shade(ctx, target_of(dev), shade, ctm, alpha, params);
}

void fill_image(fz_context *ctx, fz_device *dev, fz_image *image, fz_matrix ctm, float alpha, fz_color_params params)
{
    fz_fill_image(ctx, target_of(dev), image, ctm, alpha, params);
}

void fill_image_mask(fz_context *ctx, fz_device *dev, fz_image *image, fz_matrix ctm, fz_colorspace *cs,
                     const float *color, float alpha, fz_color_params params)
{
    fz_fill_image_mask(ctx, target_of(dev), image, ctm, cs, color, alpha, params);
}

void clip_image_mask(fz_context *ctx, fz_device *dev, fz_image *image, fz_matrix ctm, fz_rect scissor)
{
    fz_clip_image_mask(ctx, target_of(dev), image, ctm, scissor);
}

void pop_clip(fz_context *ctx, fz_device *dev)
{
    fz_pop_clip(ctx, target_of(dev));
}

void begin_mask(fz_context *ctx, fz_device *dev, fz_rect area, int luminosity, fz_colorspace *cs, const float *bc,
                fz_color_params params)
{
    // Text drawn between begin_mask and end_mask builds the mask; with the count raised, fill_text
    // forwards it whole.
    ++nesting_of(dev);
    fz_begin_mask(ctx, target_of(dev), area, luminosity, cs, bc, params);
}

void end_mask(fz_context *ctx, fz_device *dev)
{
    --nesting_of(dev);
    fz_end_mask(ctx, target_of(dev));
}

void begin_group(fz_context *ctx, fz_device *dev, fz_rect area, fz_colorspace *cs, int isolated, int knockout,
                 int blendmode, float alpha)
{
    // Text inside any group, knockout or not, is forwarded whole while the group is open.
    ++nesting_of(dev);
    fz_begin_group(ctx, target_of(dev), area, cs, isolated, knockout, blendmode, alpha);
}

void end_group(fz_context *ctx, fz_device *dev)
{
    --nesting_of(dev);
    fz_end_group(ctx, target_of(dev));
}

int begin_tile(fz_context *ctx, fz_device *dev, fz_rect area, fz_rect view, float xstep, float ystep, fz_matrix ctm,
               int id)
{
    ++nesting_of(dev);
    // The target's answer is passed back unchanged to whoever runs the content.
    return fz_begin_tile_id(ctx, target_of(dev), area, view, xstep, ystep, ctm, id);
}

void end_tile(fz_context *ctx, fz_device *dev)
{
    --nesting_of(dev);
    fz_end_tile(ctx, target_of(dev));
}

void render_flags(fz_context *ctx, fz_device *dev, int set, int clear)
{
    fz_render_flags(ctx, target_of(dev), set, clear);
}

void set_default_colorspaces(fz_context *ctx, fz_device *dev, fz_default_colorspaces *spaces)
{
    fz_set_default_colorspaces(ctx, target_of(dev), spaces);
}

void begin_layer(fz_context *ctx, fz_device *dev, const char *name)
{
    fz_begin_layer(ctx, target_of(dev), name);
}

void end_layer(fz_context *ctx, fz_device *dev)
{
    fz_end_layer(ctx, target_of(dev));
}

} // namespace

fz_device *kest_new_band_text_device(fz_context *ctx, fz_device *target, fz_matrix to_canvas)
{
    // The device is allocated zero-filled with the base device at its start, so nesting starts at
    // zero.
    auto *dev = fz_new_derived_device(ctx, band_text_device);
    dev->target = target;
    dev->to_canvas = to_canvas;
    // Copying the target's hints and flags lets whoever runs the page see what the recorder asks
    // for, as if it were called directly.
    dev->super.hints = target->hints;
    dev->super.flags = target->flags;
    // No close or drop callback is set: closing or dropping this device leaves the target to its
    // owner, which closes it after this one.
    dev->super.fill_path = fill_path;
    dev->super.stroke_path = stroke_path;
    dev->super.clip_path = clip_path;
    dev->super.clip_stroke_path = clip_stroke_path;
    dev->super.fill_text = fill_text;
    dev->super.stroke_text = stroke_text;
    dev->super.clip_text = clip_text;
    dev->super.clip_stroke_text = clip_stroke_text;
    dev->super.ignore_text = ignore_text;
    dev->super.fill_shade = fill_shade;
    dev->super.fill_image = fill_image;
    dev->super.fill_image_mask = fill_image_mask;
    dev->super.clip_image_mask = clip_image_mask;
    dev->super.pop_clip = pop_clip;
    dev->super.begin_mask = begin_mask;
    dev->super.end_mask = end_mask;
    dev->super.begin_group = begin_group;
    dev->super.end_group = end_group;
    dev->super.begin_tile = begin_tile;
    dev->super.end_tile = end_tile;
    dev->super.render_flags = render_flags;
    dev->super.set_default_colorspaces = set_default_colorspaces;
    dev->super.begin_layer = begin_layer;
    dev->super.end_layer = end_layer;
    return &dev->super;
}
