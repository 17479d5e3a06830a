/* Page count and page sizes of a document named by its path, and fitting a
 * page into a target size. */
#include "velora_pdf_engine.h"

#include <math.h>

#include "kest_render.h"

int VELORA_GetPDFPageCount(const char *pdf_path)
{
    kest_document *doc = kest_document_open(pdf_path, nullptr);
    const int count = kest_document_page_count(doc);
    kest_document_close(doc);
    return count;
}

// page_attr_list needs one non-null entry per page. Returns the page count only when every page
// was filled, else -1 (also when the count is not positive); entries filled before a failure keep
// their values.
int VELORA_GetPDFWidthHeight(const char *pdf_path, page_attributes **page_attr_list)
{
    if (!page_attr_list)
        return -1;
    kest_document *doc = kest_document_open(pdf_path, nullptr);
    const int count = kest_document_page_count(doc);
    int filled = 0;
    for (; filled < count; ++filled) {
        page_attributes *attr = page_attr_list[filled];
        float width = 0, height = 0;
        if (!attr || kest_document_page_size(doc, filled, &width, &height) != 0)
            break;
        // Sizes are rounded to whole units, and orientation is 1 only when wider than tall, so a
        // square page counts as 0. For example, 595.3 x 841.9 gives 595 x 842 with orientation 0.
        attr->width = static_cast<int>(lroundf(width));
        attr->height = static_cast<int>(lroundf(height));
        attr->orientation = attr->width > attr->height ? 1 : 0;
    }
    kest_document_close(doc);
    return count > 0 && filled == count ? count : -1;
}

int GetTargetPaperWHWithRotation(int target_width, int target_height, double page_width, double page_height,
                                 int *out_width, int *out_height, int rotation)
{
    // Outputs are zeroed first so that every rejected call leaves them 0.
    if (out_width)
        *out_width = 0;
    if (out_height)
        *out_height = 0;
    // The !(x > 0) forms also reject NaN sizes.
    if (!out_width || !out_height || target_width <= 0 || target_height <= 0 || !(page_width > 0) ||
        !(page_height > 0) || !isfinite(page_width) || !isfinite(page_height) || rotation % 90 != 0)
        return -1;
    // A quarter turn (90, 270 or -90) swaps the page sides before fitting.
    if (rotation % 180 != 0) {
        const double w = page_width;
        page_width = page_height;
        page_height = w;
    }
    // One scale fits the page inside the target. For example, 612 x 792 into 1000 x 1000 gives
    // scale 1.2626 and 773 x 1000, or 1000 x 773 when turned by 90. fmin keeps rounding from
    // exceeding the target, and the floor of 1 keeps tiny results non-empty.
    const double scale = fmin(target_width / page_width, target_height / page_height);
    *out_width = static_cast<int>(fmin(lround(page_width * scale), target_width));
    *out_height = static_cast<int>(fmin(lround(page_height * scale), target_height));
    if (*out_width < 1)
        *out_width = 1;
    if (*out_height < 1)
        *out_height = 1;
    return 0;
}
