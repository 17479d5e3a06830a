/* Threshold-matrix selection of both generations. */
#include "cms_matrices.h"
#include "cms_screen.h"

namespace {

// A matrix as the tables give it: `cells` holds the thresholds, and `dims` is read by set() as
// width, height and bits at indices 0, 1 and 2.
struct Matrix {
    const uint8_t *cells;
    const uint16_t *dims;
};

// Pastes a pair of table names: CMS_M(bi_highLPI, C, kilda) gives
// {bi_highLPI_C_cluster_thresh_kilda, bi_highLPI_C_cluster_thresh_dims_kilda}.
#define CMS_M(kind, ch, gen) {kind##_##ch##_cluster_thresh_##gen, kind##_##ch##_cluster_thresh_dims_##gen}
// Lists the four matrices in C, M, Y, K order, so an index equals the channel number 0 to 3 that
// the selectors take.
#define CMS_CMYK(kind, gen) {CMS_M(kind, C, gen), CMS_M(kind, M, gen), CMS_M(kind, Y, gen), CMS_M(kind, K, gen)}

/* The screens a generation selects from, per channel C, M, Y, K. */
struct Screens {
    // bi_high serves 1 bit at 600 and 1200; con2_high serves 2 bits at 1200, and at 600 when the
    // selector asks for it; con2_med serves the other 2-bit 600 cases.
    Matrix bi_high[4];
    Matrix con2_med[4];
    Matrix con2_high[4];
};
const Screens kKilda = {CMS_CMYK(bi_highLPI, kilda), CMS_CMYK(con2_MedLPI, kilda),
                        CMS_CMYK(con2_HighLPI, kilda)};
const Screens kJotta = {CMS_CMYK(bi_highLPI, jotta), CMS_CMYK(con2_MedLPI, jotta),
                        CMS_CMYK(con2_HighLPI, jotta)};
// Only kilda's mono 1-bit 1200 case uses this matrix; jotta's mono 1-bit cases stay on bi_high at
// both resolutions.
const Matrix kKilda1200K = CMS_M(bi_1200dpi, K, kilda);
#undef CMS_CMYK
#undef CMS_M

// Index of the black matrices, and also the highest channel colour_choice accepts.
const int K = 3;

// A null matrix gives "none": width, height and bits 0 and no thresholds.
void set(CMS_DITHER_THRESH *result, const Matrix *m)
{
    if (!m) {
        *result = {0, 0, 0, nullptr};
        return;
    }
    // Each selection passes the cells through cms_prepare_matrix before they are handed out, on
    // every call and not only the first.
    cms_prepare_matrix(m->cells);
    *result = {m->dims[0], m->dims[1], m->dims[2], m->cells};
}

// Any channel outside 0 to 3 gives none, at any resolution or depth.
const Matrix *colour_choice(const Screens &s, int channel, int resolution, int bits, int selector)
{
    if (channel < 0 || channel > K)
        return nullptr;
    if (bits == 1 && (resolution == 600 || resolution == 1200))
        return &s.bi_high[channel];
    if (bits == 2 && resolution == 1200)
        return &s.con2_high[channel];
    if (bits == 2 && resolution == 600) {
        // Cyan takes the fine screen for selector 2 or 3, the other channels only for 2; e.g.
        // selector 3 gives cyan con2_high but magenta con2_med.
        const bool high = channel == 0 ? (selector == 2 || selector == 3) : selector == 2;
        return high ? &s.con2_high[channel] : &s.con2_med[channel];
    }
    return nullptr;
}

// The selector only counts at 2 bits and 600: 0 picks con2_med, any other value con2_high.
const Matrix *kilda_mono(int resolution, int bits, int selector)
{
    if (bits == 1 && resolution == 600)
        return &kKilda.bi_high[K];
    if (bits == 1 && resolution == 1200)
        return &kKilda1200K;
    if (bits == 2 && resolution == 600)
        return selector == 0 ? &kKilda.con2_med[K] : &kKilda.con2_high[K];
    if (bits == 2 && resolution == 1200)
        return &kKilda.con2_high[K];
    return nullptr;
}

// Resolutions other than 600 and 1200 give none even for a valid depth; the selector is never
// read.
const Matrix *jotta_mono(int resolution, int bits, int /* selector */)
{
    if (resolution != 600 && resolution != 1200)
        return nullptr;
    if (bits == 1)
        return &kJotta.bi_high[K];
    if (bits == 2)
        return resolution == 600 ? &kJotta.con2_med[K] : &kJotta.con2_high[K];
    return nullptr;
}

/* The resolution comes twice (across and down); a matrix serves only equal ones. */
void choose(CMS_DITHER_THRESH *result, const Screens &screens,
            const Matrix *(*mono)(int resolution, int bits, int selector), int colour, int channel,
            int resolution, int resolution2, int bits, int selector)
{
    // A null result leaves nothing to fill, so the call does nothing.
    if (!result)
        return;
    // E.g. 600 across and 1200 down gives none, whatever the depth or channel.
    if (resolution != resolution2)
        set(result, nullptr);
    else if (colour == 0)
        set(result, mono(resolution, bits, selector));
    else
        set(result, colour_choice(screens, channel, resolution, bits, selector));
}

} // namespace

extern "C" void GDI1getditherthresh_kilda(CMS_DITHER_THRESH *result, int colour, int channel,
                                          int resolution, int resolution2, int bits, int selector)
{
    choose(result, kKilda, kilda_mono, colour, channel, resolution, resolution2, bits, selector);
}

extern "C" void GDI1getditherthresh_jotta(CMS_DITHER_THRESH *result, int colour, int channel,
                                          int resolution, int resolution2, int bits, int selector)
{
    choose(result, kJotta, jotta_mono, colour, channel, resolution, resolution2, bits, selector);
}
