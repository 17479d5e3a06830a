/* Red-and-black conversions for two-colour devices: every RGB pixel becomes
 * either a grey or the device's marker (red) colour. */
#include <stdlib.h>
#include "rawdata2pcl.h"

namespace {

unsigned char min3(unsigned char r, unsigned char g, unsigned char b)
{
    unsigned char m = r < g ? r : g;
    return m < b ? m : b;
}

void set_pixel(unsigned char *p, unsigned char r, unsigned char g, unsigned char b)
{
    p[0] = r;
    p[1] = g;
    p[2] = b;
}

}  // namespace

extern "C" {

// Works in place on whole RGB triplets; any 1 or 2 trailing bytes are left as they are. d grows as
// red moves away from green and blue, so near-greys (d <= 159) and dark reds with almost no green
// or blue become the grey of their smallest channel. For example, (200,100,90) gives d = 110 + 100
// = 210, and g is not 255, so it becomes (255,100,100).
void vl_convert_2color_cmky(unsigned char *row, int nSrcBytes)
{
    for (int i = 0; i + 2 < nSrcBytes; i += 3) {
        unsigned char *p = row + i;
        int r = p[0], g = p[1], b = p[2];
        unsigned char m = min3(p[0], p[1], p[2]);
        int d = abs(r - b) + abs(r - g);
        if (d <= 159 || (r <= 159 && g <= 9 && b <= 9))
            set_pixel(p, m, m, m);
        else if (g == 255)
            set_pixel(p, 255, m, m);
        else
            set_pixel(p, 255, p[1], p[1]);
    }
}

void rgb2rk(unsigned char r, unsigned char g, unsigned char b, unsigned char *out)
{
    /* floor((2R - G - B) * 0.5) >= 40 is 2R - G - B >= 80 on integers */
    bool reddish = r > g && r > b && 2 * r - g - b >= 80 && abs(g - b) <= 80;
    bool marker = r == 252 && g == 0 && b == 159;
    if (reddish || marker)
        set_pixel(out, 252, 0, 159);
    else if (r >= 230 && g >= 230 && b >= 230)
        set_pixel(out, 255, 255, 255);
    else {
        unsigned char m = min3(r, g, b);
        set_pixel(out, m, m, m);
    }
}

// Reads each triplet's values before rgb2rk overwrites the same three bytes.
void vl_convert_2color_wr(unsigned char *row, int nSrcBytes)
{
    for (int i = 0; i + 2 < nSrcBytes; i += 3)
        rgb2rk(row[i], row[i + 1], row[i + 2], row + i);
}

// Gives the same result as vl_convert_2color_wr.
void vl_convert_2color_wrA3(unsigned char *row, int nSrcBytes)
{
    vl_convert_2color_wr(row, nSrcBytes);
}

void vl_convert_2color_beagle2_1(unsigned char *row, int nSrcBytes)
{
    vl_convert_2color_wr(row, nSrcBytes);
}

}  // extern "C"
