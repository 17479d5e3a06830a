#include "image_document.h"

#include "filter_chain.h"
#include "image_reader.h"
#include "raster_pdf.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The size an image without a resolution of its own is printed at when
// it is not scaled.
const double kDefaultPpi = 200;

double points(int hundredths_mm)
{
    return hundredths_mm * 72.0 / 2540.0;
}

// The image as one page of a new PDF in the temporary folder; its path, or
// empty on failure (logged).
std::string image_pdf(pappl_job_t *job, const DecodedImage &image, const pappl_pr_options_t &options)
{
    const char *base = getenv("TMPDIR");
    std::string path = std::string(base && *base ? base : "/tmp") + "/kest-printer-app-XXXXXX.pdf";
    int fd = mkstemps(path.data(), 4);
    if (fd < 0) {
        papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "No file for the page: %s", strerror(errno));
        return "";
    }
    close(fd);
    const pappl_media_col_t &media = options.media;
    const double page_width = points(media.size_width), page_height = points(media.size_length);
    const double margin = points(std::max({media.left_margin, media.right_margin, media.top_margin,
                                           media.bottom_margin}));
    // Without a request of the job's own the image's shape decides.
    const ipp_orient_t orientation =
        papplJobGetAttribute(job, "orientation-requested") ? options.orientation_requested : IPP_ORIENT_NONE;
    ImagePlacement at = place_image(image.width, image.height, image.ppi, page_width, page_height, margin,
                                    options.print_scaling, orientation);
    RasterPdf pdf;
    bool ok = pdf.open(path) &&
              pdf.begin_image_page(image.width, image.height, image.components, page_width, page_height, at.matrix);
    const size_t row_bytes = (size_t)image.width * image.components;
    for (unsigned y = 0; ok && y < image.height; y++)
        ok = pdf.add_line(image.pixels.data() + y * row_bytes);
    ok = ok && pdf.end_page() && pdf.close();
    if (!ok) {
        papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Cannot write %s", path.c_str());
        unlink(path.c_str());
        return "";
    }
    return path;
}

}  // namespace

ImagePlacement place_image(unsigned width, unsigned height, double ppi, double page_width, double page_height,
                           double margin, pappl_scaling_t scaling, ipp_orient_t orientation)
{
    const double area_width = std::max(page_width - 2 * margin, 1.0);
    const double area_height = std::max(page_height - 2 * margin, 1.0);
    // Landscape when asked, and without a request when the image's shape
    // and the page's differ (the image is turned a quarter to the left).
    bool turn = orientation == IPP_ORIENT_LANDSCAPE || orientation == IPP_ORIENT_REVERSE_LANDSCAPE;
    if (orientation < IPP_ORIENT_PORTRAIT || orientation > IPP_ORIENT_REVERSE_PORTRAIT)
        turn = (width > height) != (area_width > area_height);
    // The image's extent across and up the page before scaling, in points.
    const double natural = 72.0 / (ppi > 0 ? ppi : kDefaultPpi);
    const double across = (turn ? height : width) * natural, up = (turn ? width : height) * natural;
    const double fit = std::min(area_width / across, area_height / up);
    double scale = 1;
    switch (scaling) {
    case PAPPL_SCALING_FILL:
        scale = std::max(page_width / across, page_height / up);
        break;
    case PAPPL_SCALING_NONE:
        break;
    case PAPPL_SCALING_FIT:
        scale = fit;
        break;
    default:  // auto and auto-fit: smaller to fit, never larger
        scale = std::min(fit, 1.0);
        break;
    }
    const double w = across * scale, h = up * scale;
    const double x = (page_width - w) / 2, y = (page_height - h) / 2;
    ImagePlacement out;
    if (turn) {
        // The image's top edge on the page's left side.
        const double m[6] = {0, h, -w, 0, x + w, y};
        std::copy(m, m + 6, out.matrix);
    } else {
        const double m[6] = {w, 0, 0, h, x, y};
        std::copy(m, m + 6, out.matrix);
    }
    return out;
}

bool print_image_document(pappl_job_t *job, pappl_device_t *device, void *)
{
    const char *file = papplJobGetFilename(job);
    const char *format = papplJobGetFormat(job);
    DecodedImage image;
    std::string error;
    if (!file || !format || !read_image(file, format, &image, &error)) {
        papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", file && format ? error.c_str() : "The job has no document.");
        return false;
    }
    papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Decoded image of %ux%u samples, %s.", image.width, image.height,
                image.components == 3 ? "colour" : "grey");
    pappl_pr_options_t *options = papplJobCreatePrintOptions(job, 1, image.components == 3);
    const std::string pdf = papplJobIsCanceled(job) ? "" : image_pdf(job, image, *options);
    image = DecodedImage{};  // the pixels are in the PDF now
    bool ok = !pdf.empty() && print_pdf(job, options, device, pdf);
    if (!pdf.empty())
        unlink(pdf.c_str());
    papplJobDeletePrintOptions(options);
    return ok;
}
