// kest-preview: shows what a device would print. It decodes the first page of
// a device stream (PCL XL from xlfilter or the GDI command stream from
// gdifilter) with the test readers and writes it as a PNG image.
//
//   kest-preview [--unmasked FILE] STREAM OUT.png [REDUCE]
//
// REDUCE (default 4) shrinks the page by that factor, averaging each square
// of device pixels, so a 600 dpi page becomes a 150 dpi picture.
// Prints one line describing the stream; exits 1 when it cannot be read.
// Some devices read their PCL XL masked (each byte XOR 0xA5), which no viewer
// reads: --unmasked writes such a stream unmasked to FILE (nothing is written
// for a stream that is not masked).

#include "gdi_reader.h"
#include "kest_text.h"
#include "pclxl_reader.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A decoded page: rows of width pixels, `channels` bytes each, 255 = white.
struct Picture {
    long width = 0, height = 0;
    int channels = 1;
    std::vector<uint8_t> pixels;
};

bool read_file(const char *path, std::vector<uint8_t> &out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Common media of the PCL XL MediaSize attribute (by name or number), in
// tenths of a millimetre.
struct Media {
    const char *name;
    long number, width, height;
};
const Media kMedia[] = {
    {"LETTER", 0, 2159, 2794}, {"LEGAL", 1, 2159, 3556}, {"A4", 2, 2100, 2970},
    {"A3", 5, 2970, 4200},     {"A5", 16, 1480, 2100},
};

// The sheet of a page in device pixels, or 0 x 0 when its media is not known.
std::pair<long, long> sheet_pixels(const pclxl::Stream &stream, const pclxl::Page &page)
{
    std::string name = page.text(pclxl::kMediaSize);
    long number = page.attr(pclxl::kMediaSize);
    for (const Media &m : kMedia)
        if (name == m.name || (name.empty() && number == m.number))
            return {m.width * stream.units_x / 254, m.height * stream.units_y / 254};
    return {0, 0};
}

// The images of a PCL XL page placed on a white sheet (enlarged when the
// images need more room).
bool pclxl_first_page(const pclxl::Stream &stream, Picture &pic, std::string &error)
{
    const pclxl::Page &page = stream.pages.front();
    int scale = 1, bpp = 1;
    auto [w, h] = sheet_pixels(stream, page);
    for (const pclxl::Image &im : page.images) {
        if (im.src_width > 0)
            scale = static_cast<int>(std::max(1L, im.dst_width / im.src_width));
        bpp = im.bytes_per_pixel;
        w = std::max(w, im.x / scale + im.src_width);
        h = std::max(h, im.y / scale + im.src_height);
    }
    pic.width = std::max(1L, w), pic.height = std::max(1L, h), pic.channels = bpp;
    return pclxl::compose(page, pic.width, pic.height, bpp, scale, pic.pixels, &error);
}

// A GDI page: 1 bit per pixel, or 2 bits (two coder bit positions per pixel)
// when the image is twice as wide as the printable area.
void gdi_first_page(const gdi::Page &page, Picture &pic)
{
    const gdi::BilevelImage &im = page.image;
    bool two_bit = page.printableW > 0 && im.width >= 2UL * static_cast<unsigned long>(page.printableW);
    int per_pixel = two_bit ? 2 : 1;
    pic.width = static_cast<long>(im.width) / per_pixel;
    pic.height = static_cast<long>(im.height);
    pic.channels = 1;
    pic.pixels.assign(static_cast<size_t>(pic.width * pic.height), 255);
    for (long y = 0; y < pic.height; ++y) {
        const uint8_t *row = &im.bits[static_cast<size_t>(y) * im.rowBytes()];
        for (long x = 0; x < pic.width; ++x) {
            int ink = 0;
            for (int b = 0; b < per_pixel; ++b) {
                long bit = x * per_pixel + b;
                ink += (row[bit / 8] >> (7 - bit % 8)) & 1;
            }
            pic.pixels[static_cast<size_t>(y * pic.width + x)] = static_cast<uint8_t>(255 - ink * 255 / per_pixel);
        }
    }
}

Picture reduce(const Picture &in, int f)
{
    Picture out;
    out.channels = in.channels;
    out.width = std::max(1L, in.width / f);
    out.height = std::max(1L, in.height / f);
    out.pixels.resize(static_cast<size_t>(out.width * out.height * out.channels));
    for (long y = 0; y < out.height; ++y)
        for (long x = 0; x < out.width; ++x)
            for (int c = 0; c < in.channels; ++c) {
                unsigned sum = 0, n = 0;
                for (long dy = 0; dy < f && y * f + dy < in.height; ++dy)
                    for (long dx = 0; dx < f && x * f + dx < in.width; ++dx, ++n)
                        sum += in.pixels[static_cast<size_t>(((y * f + dy) * in.width + x * f + dx) * in.channels + c)];
                out.pixels[static_cast<size_t>((y * out.width + x) * out.channels + c)] =
                    static_cast<uint8_t>(n ? sum / n : 255);
            }
    return out;
}

bool write_file(const char *path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        fprintf(stderr, "kest-preview: cannot write %s\n", path);
        return false;
    }
    return true;
}

bool write_png(const char *path, const Picture &pic)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(pic.width);
    image.height = static_cast<png_uint_32>(pic.height);
    image.format = pic.channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
    int ok = png_image_write_to_file(&image, path, 0, pic.pixels.data(),
                                     static_cast<png_int_32>(pic.width * pic.channels), nullptr);
    if (!ok)
        fprintf(stderr, "kest-preview: cannot write %s: %s\n", path, image.message);
    return ok != 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const char *usage = "usage: kest-preview [--unmasked FILE] STREAM OUT.png [REDUCE]\n"
                        "Writes the first page of a PCL XL or GDI device stream as a PNG picture,\n"
                        "REDUCE (1-64, default 4) times smaller than the device's pixels.\n"
                        "  --unmasked FILE  when the PCL XL stream is masked (each byte XOR 0xA5, as\n"
                        "                   some devices read it), also write it unmasked to FILE\n";
    if (argc == 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"))) {
        fputs(usage, stdout);
        return 0;
    }
    const char *unmasked_path = nullptr;
    if (argc > 1 && !strcmp(argv[1], "--unmasked")) {
        if (argc < 3) {
            fputs(usage, stderr);
            return 2;
        }
        unmasked_path = argv[2];
        argv += 2;
        argc -= 2;
    }
    if (argc < 3 || argc > 4 || argv[1][0] == '-') {
        fputs(usage, stderr);
        return 2;
    }
    int factor = 4;
    if (argc == 4) {
        long value = 0;
        if (!kest_parse_whole(argv[3], 1, 64, &value)) {
            fprintf(stderr, "kest-preview: REDUCE must be a whole number from 1 to 64: %s\n", argv[3]);
            return 2;
        }
        factor = static_cast<int>(value);
    }
    std::vector<uint8_t> bytes;
    if (!read_file(argv[1], bytes) || bytes.empty()) {
        fprintf(stderr, "kest-preview: cannot read %s or it is empty\n", argv[1]);
        return 1;
    }

    Picture pic;
    std::string pclxl_error, gdi_error;
    pclxl::Stream xl;
    bool masked = false;
    if (pclxl::parse(bytes, xl, &pclxl_error) ||
        (masked = pclxl::parse(pclxl::unmask(bytes), xl, nullptr))) {
        if (xl.pages.empty() || !pclxl_first_page(xl, pic, pclxl_error)) {
            fprintf(stderr, "kest-preview: PCL XL stream without a usable first page: %s\n", pclxl_error.c_str());
            return 1;
        }
        if (masked && unmasked_path && !write_file(unmasked_path, pclxl::unmask(bytes)))
            return 1;
        printf("PCL XL stream%s: %zu pages, first page %ldx%ld pixels\n",
               masked ? " (masked: each byte XOR 0xA5)" : "", xl.pages.size(), pic.width, pic.height);
    } else {
        gdi::Job job;
        bool read = false;
        for (gdi::Family family : {gdi::Family::M, gdi::Family::Z, gdi::Family::C}) {
            job = gdi::Job();
            if (gdi::readStream(bytes, family, job, gdi_error) && !job.pages.empty()) {
                read = true;
                break;
            }
        }
        if (!read) {
            fprintf(stderr, "kest-preview: %s is neither PCL XL (%s) nor a GDI stream (%s)\n", argv[1],
                    pclxl_error.c_str(), gdi_error.c_str());
            return 1;
        }
        gdi_first_page(job.pages.front(), pic);
        printf("GDI stream (family %d): %zu pages, first page %ldx%ld pixels\n", static_cast<int>(job.family),
               job.pages.size(), pic.width, pic.height);
    }
    if (factor > 1)
        pic = reduce(pic, factor);
    return write_png(argv[2], pic) ? 0 : 1;
}
