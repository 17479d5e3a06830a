// Raster pages streamed into a PDF file, one page-sized image per page,
// each line compressed as it comes: memory stays at one line whatever the
// page count and resolution.
#ifndef KEST_RASTER_PDF_H
#define KEST_RASTER_PDF_H

#include <cups/raster.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

class RasterPdf {
public:
    RasterPdf() = default;
    ~RasterPdf();
    RasterPdf(const RasterPdf &) = delete;
    RasterPdf &operator=(const RasterPdf &) = delete;

    bool open(const std::string &path);
    // 8-bit grey, black or RGB pages; false for other rasters.
    bool begin_page(const cups_page_header2_t &header);
    // A page of `page_width` x `page_height` points holding one image of
    // `width` x `height` samples of 1 (grey) or 3 (RGB) components, drawn
    // with the PDF matrix `place` (the unit square to the page).
    bool begin_image_page(unsigned width, unsigned height, int components, double page_width,
                          double page_height, const double place[6]);
    bool add_line(const unsigned char *line);
    bool end_page();
    // Writes the page tree and the cross-reference table.
    bool close();

private:
    bool begin(unsigned width, unsigned height, const char *space, bool inverted, size_t line_bytes,
               double page_width, double page_height, const double place[6]);
    int new_object();
    bool deflate_out(const unsigned char *data, size_t size, int flush);

    FILE *file_ = nullptr;
    std::vector<long> offsets_;   // of objects 1..n, by number - 1
    std::vector<int> pages_;      // page object numbers
    z_stream zip_{};
    bool zipping_ = false;
    size_t line_bytes_ = 0;
    unsigned lines_left_ = 0;
    long stream_start_ = 0;
    int length_object_ = 0;
};

#endif
