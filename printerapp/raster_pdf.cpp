/*
 * Streams raster pages into a PDF written front to back. open reserves objects 1 and 2 for the
 * catalog and page tree. Each page writes a page dictionary, a content stream and an image whose
 * data is deflated line by line, and end_page adds the stream's length as a fourth object. close
 * writes the catalog, the page tree and the cross-reference table from offsets_. Calls must go
 * open, then for each page begin_page or begin_image_page, add_line per row and end_page, and
 * finally close.
 */
#include "raster_pdf.h"

#include <cstring>

namespace {

// Written only by close, once every page object number is known.
const int kCatalog = 1;
const int kPages = 2;

}  // namespace

RasterPdf::~RasterPdf()
{
    if (zipping_)
        deflateEnd(&zip_);
    if (file_)
        fclose(file_);
}

bool RasterPdf::open(const std::string &path)
{
    file_ = fopen(path.c_str(), "wb");
    if (!file_)
        return false;
    // Placeholders for objects 1 and 2, so the first new_object returns 3.
    offsets_ = {0, 0};  // catalog and page tree are written last
    fputs("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", file_);
    return !ferror(file_);
}

int RasterPdf::new_object()
{
    // The object's number is the count after the push, and its recorded offset is where "N 0 obj"
    // starts, as the xref table needs.
    offsets_.push_back(ftell(file_));
    int number = (int)offsets_.size();
    fprintf(file_, "%d 0 obj\n", number);
    return number;
}

bool RasterPdf::begin_page(const cups_page_header2_t &h)
{
    const char *space = nullptr;
    bool inverted = false;
    // Checked before the divisions below, which would otherwise divide by zero.
    if (h.cupsBitsPerColor != 8 || h.cupsWidth == 0 || h.cupsHeight == 0 || h.HWResolution[0] == 0 ||
        h.HWResolution[1] == 0)
        return false;
    if (h.cupsBitsPerPixel == 8 && (h.cupsColorSpace == CUPS_CSPACE_SW || h.cupsColorSpace == CUPS_CSPACE_W))
        space = "/DeviceGray";
    else if (h.cupsBitsPerPixel == 8 && h.cupsColorSpace == CUPS_CSPACE_K)
        space = "/DeviceGray", inverted = true;
    else if (h.cupsBitsPerPixel == 24 && (h.cupsColorSpace == CUPS_CSPACE_SRGB || h.cupsColorSpace == CUPS_CSPACE_RGB))
        space = "/DeviceRGB";
    if (!space)
        return false;
    // Points are pixels times 72 over dpi: 4960 pixels at 600 dpi give 595.2 pt.
    const double width_pt = h.cupsWidth * 72.0 / h.HWResolution[0];
    const double height_pt = h.cupsHeight * 72.0 / h.HWResolution[1];
    const double whole_page[6] = {width_pt, 0, 0, height_pt, 0, 0};
    // Bytes per line: for 24 bits per pixel and a width of 4960, 3 * 4960 = 14880.
    return begin(h.cupsWidth, h.cupsHeight, space, inverted, h.cupsBitsPerPixel / 8 * h.cupsWidth, width_pt,
                 height_pt, whole_page);
}

bool RasterPdf::begin_image_page(unsigned width, unsigned height, int components, double page_width,
                                 double page_height, const double place[6])
{
    if (width == 0 || height == 0 || (components != 1 && components != 3))
        return false;
    // The size_t cast keeps width * components from wrapping in unsigned arithmetic.
    return begin(width, height, components == 1 ? "/DeviceGray" : "/DeviceRGB", false,
                 (size_t)width * components, page_width, page_height, place);
}

bool RasterPdf::begin(unsigned width, unsigned height, const char *space, bool inverted, size_t line_bytes,
                      double page_width, double page_height, const double place[6])
{
    line_bytes_ = line_bytes;
    lines_left_ = height;
    // For page object N, the contents are N+1, the image N+2 and its length N+3, all referenced
    // before they are written.
    int page = new_object();
    int number = page;
    fprintf(file_, "<< /Type /Page /Parent %d 0 R /MediaBox [0 0 %.3f %.3f] /Contents %d 0 R "
                   "/Resources << /XObject << /Im %d 0 R >> >> >>\nendobj\n",
            kPages, page_width, page_height, number + 1, number + 2);
    new_object();
    char content[256];
    snprintf(content, sizeof content, "q %f %f %f %f %f %f cm /Im Do Q", place[0], place[1], place[2],
             place[3], place[4], place[5]);
    // The length counts the content plus the newline that follows it before "endstream".
    fprintf(file_, "<< /Length %zu >>\nstream\n%s\nendstream\nendobj\n", strlen(content) + 1, content);
    new_object();
    // The compressed size is unknown until end_page, so Length is an indirect object written
    // afterwards.
    length_object_ = number + 3;
    fprintf(file_, "<< /Type /XObject /Subtype /Image /Width %u /Height %u /ColorSpace %s /BitsPerComponent 8%s "
                   "/Filter /FlateDecode /Length %d 0 R >>\nstream\n",
            width, height, space, inverted ? " /Decode [1 0]" : "", length_object_);
    // end_page subtracts this offset to get the stream's byte count.
    stream_start_ = ftell(file_);
    pages_.push_back(page);
    zip_ = z_stream{};
    // zipping_ tells add_line, end_page and the destructor whether a stream is open and needs
    // deflateEnd.
    zipping_ = deflateInit(&zip_, Z_DEFAULT_COMPRESSION) == Z_OK;
    return zipping_ && !ferror(file_);
}

bool RasterPdf::deflate_out(const unsigned char *data, size_t size, int flush)
{
    unsigned char out[65536];
    zip_.next_in = const_cast<unsigned char *>(data);
    zip_.avail_in = (uInt)size;
    do {
        zip_.next_out = out;
        zip_.avail_out = sizeof out;
        int rc = deflate(&zip_, flush);
        if (rc == Z_STREAM_ERROR)
            return false;
        fwrite(out, 1, sizeof out - zip_.avail_out, file_);
    } while (zip_.avail_out == 0 || (flush == Z_FINISH && zip_.avail_in > 0));
    return !ferror(file_);
}

bool RasterPdf::add_line(const unsigned char *line)
{
    // Lines past the header's height are refused.
    if (!zipping_ || lines_left_ == 0)
        return false;
    lines_left_--;
    return deflate_out(line, line_bytes_, Z_NO_FLUSH);
}

bool RasterPdf::end_page()
{
    if (!zipping_)
        return false;
    // A page cut short is filled with white, so the page keeps its size.
    std::vector<unsigned char> blank(line_bytes_, 0xFF);
    bool ok = true;
    while (ok && lines_left_ > 0)
        ok = add_line(blank.data());
    ok = ok && deflate_out(nullptr, 0, Z_FINISH);
    // Ends the stream even when finishing failed, so no zlib state outlives the page.
    deflateEnd(&zip_);
    zipping_ = false;
    long length = ftell(file_) - stream_start_;
    fputs("\nendstream\nendobj\n", file_);
    // The next object must be N+3, the number the image gave as its Length.
    if (new_object() != length_object_)
        return false;
    fprintf(file_, "%ld\nendobj\n", length);
    return ok && !ferror(file_);
}

bool RasterPdf::close()
{
    if (!file_ || zipping_)
        return false;
    // The reserved slots get their real offsets now that these objects are written.
    offsets_[kCatalog - 1] = ftell(file_);
    fprintf(file_, "%d 0 obj\n<< /Type /Catalog /Pages %d 0 R >>\nendobj\n", kCatalog, kPages);
    offsets_[kPages - 1] = ftell(file_);
    fprintf(file_, "%d 0 obj\n<< /Type /Pages /Count %zu /Kids [", kPages, pages_.size());
    for (int page : pages_)
        fprintf(file_, " %d 0 R", page);
    fputs(" ] >>\nendobj\n", file_);
    long xref = ftell(file_);
    // Entry 0 is the free-list head, so the table has one more entry than there are objects.
    fprintf(file_, "xref\n0 %zu\n0000000000 65535 f \n", offsets_.size() + 1);
    for (long offset : offsets_)
        fprintf(file_, "%010ld 00000 n \n", offset);
    fprintf(file_, "trailer\n<< /Size %zu /Root %d 0 R >>\nstartxref\n%ld\n%%%%EOF\n", offsets_.size() + 1, kCatalog,
            xref);
    bool ok = !ferror(file_);
    ok = fclose(file_) == 0 && ok;
    // Cleared so the destructor does not close the file again.
    file_ = nullptr;
    return ok;
}
