/* Page size, paper code and image size of one page. */
#include "gdi_page_layout.h"

#include "prnt.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

namespace {

/* Image sides travel in 16-bit fields of the stream (a two-bit row in bit
 * positions, twice the pixels); pages beyond that are refused, not wrapped. */
const long long kMaxSide = 65535;

// Truncates toward zero: 612 pt at 600 dpi gives 5100. A negative size, such as margins larger
// than the page, gives negative pixels.
long long pixels(double points, int resolution)
{
    return static_cast<long long>(points / 72.0 * resolution);
}

bool refuse(int width, int height, const char *why)
{
    fprintf(stderr, "ERROR: The page of %d x %d points cannot be printed: %s.\n", width, height, why);
    return false;
}

bool fill(const GDI_LAYOUT_JOB *job, int width, int height, GDI_PAGE_LAYOUT *l)
{
    memset(l, 0, sizeof *l);
    const PRINT_FUNC_INFO *info = job->funcInfo;
    // 1200 dpi is possible only on PLATFORM_C or under isQvkilda, and then needs DPI1200 set to 1
    // or, under isQvkilda only, job->is1200dpi. The resolution is filled in before the checks, so
    // a refused layout still carries it.
    const bool highRes = (job->platform == PLATFORM_C || isQvkilda) &&
                         (info[DPI1200].value == 1 || (isQvkilda && job->is1200dpi));
    l->resolution = highRes ? 1200 : 600;
    if (width <= 0 || height <= 0)
        return refuse(width, height, "it has no size");
    // This checks the page as given, before fitting. At 600 dpi a side above about 7864 pt (65535
    // pixels) is refused.
    if (pixels(width, l->resolution) > kMaxSide || pixels(height, l->resolution) > kMaxSide)
        return refuse(width, height, "it is too large for the device");

    GDI_PAGE_SIZE size = {width, height};
    // May replace the size with the table size of the job's PageSize, or clamp it to the PPD's
    // maximum.
    isCutThePaper(&size, job->paperArray, job->num_options, job->options, job->ppd);
    l->pageWidth = size.width;
    l->pageHeight = size.height;
    l->tableIndex = GetPaperArrayIndex(&size, job->paperArray, 0);
    if (isQvkilda && job->optionString && strstr(job->optionString, "PageSize=Custom")) {
        l->isCustom = GetCustomSize(job->optionString, &l->customWidth, &l->customHeight, job->isastra) != 0;
        if (l->isCustom) {
            // Decided before tableIndex is reset: a custom size wider than tall, on a fitted page
            // that is portrait and matched a table row.
            if (l->customWidth > l->customHeight && size.height > size.width && l->tableIndex >= 0)
                l->customRotate90 = 1;
            l->tableIndex = -1;
            if (pixels(l->customWidth, l->resolution) > kMaxSide ||
                pixels(l->customHeight, l->resolution) > kMaxSide)
                return refuse(l->customWidth, l->customHeight, "it is too large for the device");
        }
    }

    long long w, h;
    if (l->tableIndex >= 0) {
        const PAPER_SIZE_INFO &row = job->paperArray[l->tableIndex];
        // Table sizes and margins are doubled according to job->is1200dpi, not according to
        // l->resolution.
        const int scale = job->is1200dpi ? 2 : 1;
        w = static_cast<long long>(row.fwPaperW) * scale;
        h = static_cast<long long>(row.fwPaperH) * scale;
        l->marginX = row.fwPaperMarginX * scale;
        l->marginY = row.fwPaperMarginY * scale;
        l->paperCode = row.fwPaperNum;
    } else {
        const float *m = job->ppd ? job->ppd->custom_margins : nullptr; /* left, bottom, right, top */
        const double left = m ? m[0] : 0, bottom = m ? m[1] : 0, right = m ? m[2] : 0, top = m ? m[3] : 0;
        // The width is rounded up to 32 pixels: Letter with no margins gives 5100, which becomes
        // 5120. The height is rounded up to 8 pixels, or 32 for a rotated isQvkilda custom size:
        // 6600 stays 6600.
        w = (pixels(size.width - left - right, l->resolution) + 31) / 32 * 32;
        const long long step = isQvkilda && l->isCustom && l->customRotate90 ? 32 : 8;
        h = (pixels(size.height - bottom - top, l->resolution) + step - 1) / step * step;
        l->paperCode = job->platform == PLATFORM_C ? 255 : 0;
    }
    const long long bits = job->b2Bit ? 2 : 1;
    if (w <= 0 || h <= 0)
        return refuse(width, height, "no printable area is left");
    // Two-bit rows take twice the width in the 16-bit field; the height is checked in plain
    // pixels.
    if (w * bits > kMaxSide || h > kMaxSide)
        return refuse(width, height, "it is too large for the device");
    l->imageWidth = static_cast<int>(w);
    l->imageHeight = static_cast<int>(h);
    fprintf(stderr, "DEBUG: fwImgWPixel = %d, fwImgHPixel = %d, paperSize = %d, marginX = %d, marginY = %d\n",
            l->imageWidth, l->imageHeight, l->paperCode, l->marginX, l->marginY);
    return true;
}

} // namespace

extern "C" int GetPageLayout(const GDI_LAYOUT_JOB *job, int width, int height, GDI_PAGE_LAYOUT *layout)
{
    return fill(job, width, height, layout) ? 1 : 0;
}
