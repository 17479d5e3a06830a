#include "tone_curve.h"

#include <math.h>

namespace {

// Bytes from here up count as background: light paper tones and scanner
// shading, well above any printed grey a user means to keep.
constexpr int kBackgroundFrom = 224;

} // namespace

bool make_tone_curve(float gamma, bool remove_background, tone_curve *curve)
{
    bool use_gamma = gamma > 0.0f && fabsf(gamma - 1.0f) > 1e-3f;
    if (!use_gamma && !remove_background)
        return false;
    for (int v = 0; v < 256; ++v) {
        double out = v;
        if (use_gamma)
            out = 255.0 * pow(v / 255.0, 1.0 / gamma);
        if (remove_background && out >= kBackgroundFrom)
            out = 255.0;
        curve->map[v] = static_cast<unsigned char>(lround(out));
    }
    return true;
}

void apply_tone_curve(const tone_curve *curve, unsigned char *bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        bytes[i] = curve->map[bytes[i]];
}
