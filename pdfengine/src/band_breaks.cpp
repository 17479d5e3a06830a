#include "band_breaks.h"

#include <math.h>

namespace {

struct breaks_device {
    fz_device super;
    int rows;
    std::vector<int> *cuts; /* +1 where a drawn thing starts covering boundaries, -1 after */
};

/* Boundaries r in [floor(y0), ceil(y1)] are crossed: what is drawn may touch
 * rows floor(y0) .. ceil(y1) - 1, and a row more each way allows for
 * rounding to whole pixels (image grid fitting, glyph origins). */
void cover(fz_device *dev, fz_rect r)
{
    auto *self = reinterpret_cast<breaks_device *>(dev);
    if (fz_is_empty_rect(r))
        return;
    double y0 = floor(r.y0), y1 = ceil(r.y1);
    if (isnan(y0) || isnan(y1)) /* nothing known: everything */
        y0 = 0, y1 = self->rows;
    if (y1 < 1 || y0 >= self->rows)
        return;
    const int from = y0 < 1 ? 1 : static_cast<int>(y0);
    const int to = y1 > self->rows - 1 ? self->rows - 1 : static_cast<int>(y1);
    if (from > to)
        return;
    (*self->cuts)[from] += 1;
    (*self->cuts)[to + 1] -= 1;
}

/* The corners of a path on the canvas, piece by piece; `curved` when it has
 * curves (which are cut like slanted edges). */
struct corner_walk {
    fz_matrix ctm;
    std::vector<fz_point> corners;
    std::vector<size_t> starts; /* where each piece begins in `corners` */
    bool curved;
};

void walk_moveto(fz_context *, void *arg, float x, float y)
{
    auto *w = static_cast<corner_walk *>(arg);
    w->starts.push_back(w->corners.size());
    w->corners.push_back(fz_transform_point_xy(x, y, w->ctm));
}

void walk_lineto(fz_context *, void *arg, float x, float y)
{
    auto *w = static_cast<corner_walk *>(arg);
    w->corners.push_back(fz_transform_point_xy(x, y, w->ctm));
}

void walk_curveto(fz_context *, void *arg, float, float, float, float, float, float)
{
    static_cast<corner_walk *>(arg)->curved = true;
}

void walk_closepath(fz_context *, void *) {}

void walk_rectto(fz_context *ctx, void *arg, float x0, float y0, float x1, float y1)
{
    walk_moveto(ctx, arg, x0, y0);
    walk_lineto(ctx, arg, x1, y0);
    walk_lineto(ctx, arg, x1, y1);
    walk_lineto(ctx, arg, x0, y1);
}

/* True when every side of every piece (closed or not) runs straight across
 * or straight down the canvas: such edges are cut by a band exactly. */
bool walk_upright(fz_context *ctx, const fz_path *path, fz_matrix ctm, corner_walk &w)
{
    const fz_path_walker walker = {walk_moveto, walk_lineto, walk_curveto, walk_closepath,
                                   nullptr,     nullptr,     nullptr,      walk_rectto};
    w.ctm = ctm;
    w.curved = false;
    fz_walk_path(ctx, path, &walker, &w);
    if (w.curved)
        return false;
    for (size_t k = 0; k < w.starts.size(); ++k) {
        const size_t first = w.starts[k], end = k + 1 < w.starts.size() ? w.starts[k + 1] : w.corners.size();
        for (size_t i = first; i < end; ++i) {
            const fz_point a = w.corners[i], b = w.corners[i + 1 < end ? i + 1 : first];
            if (a.x != b.x && a.y != b.y)
                return false;
        }
    }
    return true;
}

/* Filled (or clipped to), an upright outline crosses no band boundary
 * inexactly. */
void fill_outline(fz_context *ctx, fz_device *dev, const fz_path *path, fz_matrix ctm)
{
    corner_walk w;
    if (!walk_upright(ctx, path, ctm, w))
        cover(dev, fz_bound_path(ctx, path, nullptr, ctm));
}

void fill_path(fz_context *ctx, fz_device *dev, const fz_path *path, int, fz_matrix ctm, fz_colorspace *,
               const float *, float, fz_color_params)
{
    fill_outline(ctx, dev, path, ctm);
}

/* Stroked without dashes, upright lines become upright bands of ink; only
 * their joins and caps, around the corners, may be slanted or round. */
void stroke_path(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *stroke, fz_matrix ctm,
                 fz_colorspace *, const float *, float, fz_color_params)
{
    corner_walk w;
    if (stroke->dash_len != 0 || !walk_upright(ctx, path, ctm, w)) {
        cover(dev, fz_bound_path(ctx, path, stroke, ctm));
        return;
    }
    const float miter = stroke->miterlimit > 1.5f ? stroke->miterlimit : 1.5f;
    const float reach = stroke->linewidth / 2 * miter * fz_matrix_max_expansion(ctm) + 2;
    for (const fz_point &p : w.corners)
        cover(dev, fz_make_rect(p.x - reach, p.y - reach, p.x + reach, p.y + reach));
}

void clip_path(fz_context *ctx, fz_device *dev, const fz_path *path, int, fz_matrix ctm, fz_rect)
{
    fill_outline(ctx, dev, path, ctm);
}

void clip_stroke_path(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *stroke,
                      fz_matrix ctm, fz_rect)
{
    cover(dev, fz_bound_path(ctx, path, stroke, ctm));
}

void fill_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_colorspace *, const float *,
               float, fz_color_params)
{
    cover(dev, fz_bound_text(ctx, text, nullptr, ctm));
}

void stroke_text(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *stroke, fz_matrix ctm,
                 fz_colorspace *, const float *, float, fz_color_params)
{
    cover(dev, fz_bound_text(ctx, text, stroke, ctm));
}

void clip_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_rect)
{
    cover(dev, fz_bound_text(ctx, text, nullptr, ctm));
}

void clip_stroke_text(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *stroke,
                      fz_matrix ctm, fz_rect)
{
    cover(dev, fz_bound_text(ctx, text, stroke, ctm));
}

void fill_shade(fz_context *ctx, fz_device *dev, fz_shade *shade, fz_matrix ctm, float, fz_color_params)
{
    cover(dev, fz_bound_shade(ctx, shade, ctm));
}

void fill_image(fz_context *, fz_device *dev, fz_image *, fz_matrix ctm, float, fz_color_params)
{
    cover(dev, fz_transform_rect(fz_unit_rect, ctm));
}

void fill_image_mask(fz_context *, fz_device *dev, fz_image *, fz_matrix ctm, fz_colorspace *, const float *, float,
                     fz_color_params)
{
    cover(dev, fz_transform_rect(fz_unit_rect, ctm));
}

void clip_image_mask(fz_context *, fz_device *dev, fz_image *, fz_matrix ctm, fz_rect)
{
    cover(dev, fz_transform_rect(fz_unit_rect, ctm));
}

/* Groups and masks are drawn onto canvases of their own, as large as their
 * area within the band. */
void begin_mask(fz_context *, fz_device *dev, fz_rect area, int, fz_colorspace *, const float *, fz_color_params)
{
    cover(dev, area);
}

void begin_group(fz_context *, fz_device *dev, fz_rect area, fz_colorspace *, int, int, int, float)
{
    cover(dev, area);
}

/* Tiles are laid out from the band's corner: the page stays whole. */
int begin_tile(fz_context *, fz_device *dev, fz_rect, fz_rect, float, float, fz_matrix, int)
{
    cover(dev, fz_infinite_rect);
    return 0;
}

} // namespace

std::vector<bool> kest_band_breaks(fz_context *ctx, fz_display_list *list, fz_matrix to_canvas, int rows)
{
    std::vector<int> cuts(static_cast<size_t>(rows) + 2, 0);
    auto *dev = fz_new_derived_device(ctx, breaks_device);
    dev->rows = rows;
    dev->cuts = &cuts;
    dev->super.fill_path = fill_path;
    dev->super.stroke_path = stroke_path;
    dev->super.clip_path = clip_path;
    dev->super.clip_stroke_path = clip_stroke_path;
    dev->super.fill_text = fill_text;
    dev->super.stroke_text = stroke_text;
    dev->super.clip_text = clip_text;
    dev->super.clip_stroke_text = clip_stroke_text;
    dev->super.fill_shade = fill_shade;
    dev->super.fill_image = fill_image;
    dev->super.fill_image_mask = fill_image_mask;
    dev->super.clip_image_mask = clip_image_mask;
    dev->super.begin_mask = begin_mask;
    dev->super.begin_group = begin_group;
    dev->super.begin_tile = begin_tile;
    fz_try(ctx) {
        fz_run_display_list(ctx, list, &dev->super, to_canvas, fz_infinite_rect, nullptr);
        fz_close_device(ctx, &dev->super);
    }
    fz_always(ctx)
        fz_drop_device(ctx, &dev->super);
    fz_catch(ctx)
        fz_rethrow(ctx);
    std::vector<bool> breaks(static_cast<size_t>(rows) + 1, true);
    int crossing = 0;
    for (int r = 0; r <= rows; ++r) {
        crossing += cuts[static_cast<size_t>(r)];
        breaks[static_cast<size_t>(r)] = crossing == 0;
    }
    return breaks;
}
