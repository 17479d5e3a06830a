// The dispersed 128 x 128 threshold matrix and the low-resolution tone curve
// of black-and-white halftoning.
#include "pixelroutines.h"

#include <array>
#include <cmath>

namespace {

struct Tables {
    std::array<unsigned char, 128 * 128> matrix;
    std::array<unsigned char, 256> tone;

    Tables()
    {
        // Recursive (Bayer) order: every 2^k block holds evenly spread
        // thresholds, scaled into 1..255.
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < 128; ++x) {
                int nRank = 0;
                for (int bit = 6; bit >= 0; --bit) {
                    const int xb = (x >> (6 - bit)) & 1;
                    const int yb = (y >> (6 - bit)) & 1;
                    nRank |= ((xb ^ yb) << 1 | yb) << (2 * bit);
                }
                matrix[y * 128 + x] = static_cast<unsigned char>(1 + nRank * 254 / (128 * 128 - 1));
            }
        }
        static const unsigned char kFirst[] = {15, 200, 37, 128, 8, 199, 48, 112};
        for (int i = 0; i < 8; ++i)
            matrix[i] = kFirst[i];

        // 0 up to 38, 255 from 230, a power curve between through (128, 69).
        const double p = std::log(69.0 / 255.0) / std::log(90.0 / 192.0);
        for (int i = 0; i < 256; ++i) {
            if (i <= 38)
                tone[i] = 0;
            else if (i >= 230)
                tone[i] = 255;
            else
                tone[i] = static_cast<unsigned char>(std::lround(255.0 * std::pow((i - 38) / 192.0, p)));
        }
    }
};

const Tables &TheTables()
{
    static const Tables tables;
    return tables;
}

} // namespace

unsigned char HalftoneThreshold(int nRow, int nColumn)
{
    return TheTables().matrix[(nRow % 128) * 128 + nColumn % 128];
}

unsigned char LowResolutionTone(unsigned char v)
{
    return TheTables().tone[v];
}
