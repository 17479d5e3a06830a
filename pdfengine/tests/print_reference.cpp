/*
 * Produces the engine's own rendering of a page's printable area and checks the pages of a PCL XL
 * print stream against it. printable_reference renders the page as one band through a kest raster
 * and cuts the margin off every side. compare_stream_pages parses the stream, rebuilds each chosen
 * page with the reader at the reference's size, and collects one report line per mismatch.
 */
#include "print_reference.h"

#include <cstdlib>

#include "pclxl_reader.h"

namespace {

// Device pixels cut from each side; compare_stream_pages divides it by the scale, so image mode
// cuts 50.
constexpr int kMargin = 100;
// A displaced or missing mark differs by far more than this somewhere.
constexpr int kLargestDifference = 64;
// The mean limit is in grey levels per byte, across the whole printable area.
constexpr double kLargestMeanDifference = 1.0;

} // namespace

std::vector<uint8_t> printable_reference(const std::string &pdf, int index, int dpi,
                                         kest_colour colour, int margin, int top_shift,
                                         long *width, long *height)
{
    // The outputs are zeroed first, so any failure returns an empty vector with a 0 × 0 size.
    std::vector<uint8_t> cut;
    *width = *height = 0;
    kest_document *doc = kest_document_open(pdf.c_str(), nullptr);
    kest_placement pl{};
    if (!doc || kest_placement_at_dpi(doc, index, dpi, dpi, 0, colour, &pl) != 0) {
        kest_document_close(doc);
        return cut;
    }
    kest_page_raster *raster = kest_page_raster_new(doc, index, &pl);
    size_t stride = static_cast<size_t>(pl.canvas_width) * colour;
    std::vector<uint8_t> page(stride * pl.canvas_height);
    // The whole canvas is drawn as a single band. A raster that could not be built counts as a
    // failure.
    bool ok = raster && kest_page_raster_band(raster, 0, pl.canvas_height, page.data(), stride) == 0;
    kest_page_raster_free(raster);
    kest_document_close(doc);
    if (!ok)
        return cut;
    *width = pl.canvas_width - 2 * margin;
    *height = pl.canvas_height - 2 * margin;
    // With top_shift −1 and margin 50 the rows run from 49 up to height − 51. Each row keeps the
    // bytes from column margin to width − margin.
    for (long y = margin + top_shift; y < pl.canvas_height - margin + top_shift; ++y)
        cut.insert(cut.end(), page.begin() + y * stride + margin * colour,
                   page.begin() + y * stride + (pl.canvas_width - margin) * colour);
    return cut;
}

std::string compare_stream_pages(const std::vector<uint8_t> &stream, const std::string &pdf,
                                 int pages, int dpi, kest_colour colour, int step, int scale)
{
    pclxl::Stream parsed;
    std::string error;
    if (!pclxl::parse(stream, parsed, &error))
        return "stream does not parse: " + error;
    if (!parsed.session_ended)
        return "stream has no end of session";
    if (static_cast<int>(parsed.pages.size()) != pages)
        return std::to_string(parsed.pages.size()) + " pages, not " + std::to_string(pages);
    std::string report;
    for (int i = 0; i < pages; ++i) {
        // With 10 pages and step 3, pages 0, 3, 6 and 9 are checked; with 8 pages, pages 0, 3, 6
        // and the last, 7.
        if (step > 1 && i % step != 0 && i != pages - 1)
            continue;
        const pclxl::Page &page = parsed.pages[static_cast<size_t>(i)];
        long w = 0, h = 0;
        std::vector<uint8_t> want =
            printable_reference(pdf, i, dpi, colour, kMargin / scale, scale > 1 ? -1 : 0, &w, &h);
        std::vector<uint8_t> got;
        std::string where = "page " + std::to_string(i + 1) + ": ";
        // A missing reference is reported and the loop moves on, so one bad page still leaves the
        // rest checked.
        if (want.empty()) {
            report += where + "no reference\n";
            continue;
        }
        if (!pclxl::compose(page, w, h, colour, scale, got, &error)) {
            report += where + error + "\n";
            continue;
        }
        // The stream gives colour space 2 for RGB jobs and 1 for grey ones.
        if (page.color_space != (colour == kest_colour_rgb ? 2 : 1))
            report += where + "wrong colour space\n";
        // Orientation 1 is expected when the printable area is wider than it is tall.
        if (page.attr(pclxl::kOrientation) != (w > h ? 1 : 0))
            report += where + "wrong orientation\n";
        long long sum = 0;
        int worst = 0;
        for (size_t k = 0; k < got.size(); ++k) {
            int d = std::abs(int(got[k]) - int(want[k]));
            sum += d;
            worst = d > worst ? d : worst;
        }
        // An empty rebuilt page gives a mean of 0 instead of dividing by zero.
        double mean = got.empty() ? 0 : double(sum) / double(got.size());
        if (worst > kLargestDifference || mean > kLargestMeanDifference)
            report += where + "pixels differ (mean " + std::to_string(mean) + ", at most " +
                      std::to_string(worst) + ")\n";
    }
    return report;
}
