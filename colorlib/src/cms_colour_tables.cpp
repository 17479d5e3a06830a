/* The colour tables, built once when the library is loaded.
 *
 * Rule: a node's RGB becomes naive CMY = 255 - RGB. Its grey part k0 = min(C,
 * M, Y) goes through the family's grey-axis curve; the chromatic rest (one
 * channel of which is 0) is split into the part shared by its two larger
 * channels and the excess of the largest: the shared part is mapped to the
 * measured secondary (red, green, blue) and the excess stays a pure primary.
 * Vivid prints grey with black toner only; ScreenMatch builds it from all four
 * toners. The reference nodes (white, black, mid grey, red, green, blue) come
 * out exactly as measured. */
#include "cms_colour_tables.h"

extern "C" {
uint8_t sRGBTable_Vivid_600_jotta[CMS_COLOUR_TABLE_SIZE];
uint8_t sRGBTable_Vivid_1200_jotta[CMS_COLOUR_TABLE_SIZE];
uint8_t sRGBTable_Vivid_2400_jotta[CMS_COLOUR_TABLE_SIZE];
uint8_t sRGBTable_ScreenMatch_600_jotta[CMS_COLOUR_TABLE_SIZE];
uint8_t sRGBTable_ScreenMatch_1200_jotta[CMS_COLOUR_TABLE_SIZE];
uint8_t sRGBTable_ScreenMatch_2400_jotta[CMS_COLOUR_TABLE_SIZE];
uint8_t sRGBTable_AdobeRGB_600_jotta[CMS_COLOUR_TABLE_SIZE];
uint8_t sRGBTable_AdobeRGB_1200_jotta[CMS_COLOUR_TABLE_SIZE];
uint8_t sRGBTable_AdobeRGB_2400_jotta[CMS_COLOUR_TABLE_SIZE];
uint8_t sRGBTable_ImageRGB_jotta[CMS_COLOUR_TABLE_SIZE];
uint8_t sRGBTable_ImageRGB_600_1bit_jotta[CMS_COLOUR_TABLE_SIZE];
uint8_t sRGB2CyanTable_jotta[CMS_COLOUR_TABLE_SIZE];
uint8_t sRGB2MagentaTable_jotta[CMS_COLOUR_TABLE_SIZE];
uint8_t sRGB2YellowTable_jotta[CMS_COLOUR_TABLE_SIZE];
}

namespace {

/* Grey axis: CMYK at k0 = 0, 127 (mid grey) and 255 (black). */
struct GreyAxis {
    int mid[4];
    int black[4];
};
const GreyAxis kVividGrey = {{0, 0, 0, 120}, {0, 0, 0, 255}};
const GreyAxis kScreenMatchGrey = {{62, 49, 24, 39}, {121, 91, 58, 255}};

/* Measured secondaries, CMY: red, green, blue. */
const int kRed[3] = {0, 255, 198};
const int kGreen[3] = {255, 0, 220};
const int kBlue[3] = {255, 50, 0};

int node_value(int i) { return i == CMS_GRID_NODES - 1 ? 255 : 16 * i; }

int grey_part(const GreyAxis &axis, int k0, int c)
{
    if (k0 <= 127)
        return (axis.mid[c] * k0 * 2 + 127) / (2 * 127);
    return axis.mid[c] + ((axis.black[c] - axis.mid[c]) * (k0 - 127) * 2 + 128) / (2 * 128);
}

void node_cmyk(const GreyAxis &axis, int r, int g, int b, uint8_t out[4])
{
    const int cmy[3] = {255 - r, 255 - g, 255 - b};
    int k0 = cmy[0];
    for (int c = 1; c < 3; ++c)
        k0 = cmy[c] < k0 ? cmy[c] : k0;
    const int rest[3] = {cmy[0] - k0, cmy[1] - k0, cmy[2] - k0};
    /* The channel with no chromatic rest names the secondary of the other two. */
    int low = 0;
    for (int c = 1; c < 3; ++c)
        if (rest[c] < rest[low])
            low = c;
    const int a = (low + 1) % 3, bch = (low + 2) % 3;
    const int hi = rest[a] > rest[bch] ? a : bch;
    const int shared = rest[a] < rest[bch] ? rest[a] : rest[bch];
    const int *secondary = low == 0 ? kRed : (low == 1 ? kGreen : kBlue);
    for (int c = 0; c < 3; ++c) {
        int chroma = shared * secondary[c];
        if (c == hi)
            chroma += (rest[hi] - shared) * 255;
        const int v = (chroma + 127) / 255 + grey_part(axis, k0, c);
        out[c] = (uint8_t)(v > 255 ? 255 : v);
    }
    out[3] = (uint8_t)grey_part(axis, k0, 3);
}

void build_family(uint8_t *table, const GreyAxis &axis)
{
    for (int r = 0; r < CMS_GRID_NODES; ++r)
        for (int g = 0; g < CMS_GRID_NODES; ++g)
            for (int b = 0; b < CMS_GRID_NODES; ++b)
                node_cmyk(axis, node_value(r), node_value(g), node_value(b),
                          &table[CMS_NODE_OFFSET(r, g, b, 0)]);
}

/* Single-toner tables: the node's darkness in one channel. */
void build_single_toner(uint8_t *table, int channel)
{
    for (int r = 0; r < CMS_GRID_NODES; ++r)
        for (int g = 0; g < CMS_GRID_NODES; ++g)
            for (int b = 0; b < CMS_GRID_NODES; ++b) {
                const int lum = (77 * node_value(r) + 151 * node_value(g) + 28 * node_value(b)) >> 8;
                uint8_t *node = &table[CMS_NODE_OFFSET(r, g, b, 0)];
                for (int c = 0; c < 4; ++c)
                    node[c] = c == channel ? (uint8_t)(255 - lum) : 0;
            }
}

__attribute__((constructor)) void build_colour_tables()
{
    uint8_t *const vivid[] = {sRGBTable_Vivid_600_jotta, sRGBTable_Vivid_1200_jotta,
                              sRGBTable_Vivid_2400_jotta, sRGBTable_ImageRGB_600_1bit_jotta};
    uint8_t *const matched[] = {sRGBTable_ScreenMatch_600_jotta, sRGBTable_ScreenMatch_1200_jotta,
                                sRGBTable_ScreenMatch_2400_jotta, sRGBTable_AdobeRGB_600_jotta,
                                sRGBTable_AdobeRGB_1200_jotta, sRGBTable_AdobeRGB_2400_jotta,
                                sRGBTable_ImageRGB_jotta};
    for (uint8_t *t : vivid)
        build_family(t, kVividGrey);
    for (uint8_t *t : matched)
        build_family(t, kScreenMatchGrey);
    build_single_toner(sRGB2CyanTable_jotta, 0);
    build_single_toner(sRGB2MagentaTable_jotta, 1);
    build_single_toner(sRGB2YellowTable_jotta, 2);
}

} // namespace
