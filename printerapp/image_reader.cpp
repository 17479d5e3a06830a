// libjpeg reports errors through a jump back to the caller; the functions
// using setjmp keep no objects with destructors between it and the jump.
#include "image_reader.h"

#include <jpeglib.h>
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace {

struct JpegErrors {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpeg_fail(j_common_ptr info)
{
    auto *errors = reinterpret_cast<JpegErrors *>(info->err);
    info->err->format_message(info, errors->message);
    longjmp(errors->jump, 1);
}

bool fits(unsigned width, unsigned height, int components)
{
    return width > 0 && height > 0 && (size_t)width * height * (size_t)components <= kMaxImageBytes;
}

// `cmyk` holds a row of a CMYK file; it is the caller's, so that a jump
// skips no destructor.
bool read_jpeg(FILE *file, DecodedImage *image, std::vector<unsigned char> &cmyk, std::string *error)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = jpeg_fail;
    errors.message[0] = '\0';
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        *error = std::string("not a readable JPEG file: ") + errors.message;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // Adobe's CMYK JPEGs are left to the library's conversion as well.
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK)
        info.out_color_space = JCS_CMYK;
    jpeg_start_decompress(&info);
    const int components = info.output_components == 1 ? 1 : 3;
    if (!fits(info.output_width, info.output_height, components)) {
        jpeg_destroy_decompress(&info);
        *error = "the JPEG image is too large";
        return false;
    }
    image->width = info.output_width;
    image->height = info.output_height;
    image->components = components;
    if (info.density_unit == 1 && info.X_density > 0)
        image->ppi = info.X_density;
    else if (info.density_unit == 2 && info.X_density > 0)
        image->ppi = info.X_density * 2.54;
    const size_t row_bytes = (size_t)image->width * components;
    image->pixels.assign(row_bytes * image->height, 0xFF);
    cmyk.assign(info.output_components == 4 ? (size_t)image->width * 4 : 0, 0);
    while (info.output_scanline < info.output_height) {
        unsigned char *row = image->pixels.data() + (size_t)info.output_scanline * row_bytes;
        JSAMPROW target = cmyk.empty() ? row : cmyk.data();
        jpeg_read_scanlines(&info, &target, 1);
        // Adobe writes CMYK inverted: each sample is the amount of white.
        for (size_t x = 0; !cmyk.empty() && x < image->width; x++)
            for (int c = 0; c < 3; c++)
                row[x * 3 + c] = (unsigned char)(cmyk[x * 4 + c] * cmyk[x * 4 + 3] / 255);
    }
    jpeg_finish_decompress(&info);
    // Data cut short is filled in by the library with a warning: no whole page.
    const bool whole = errors.mgr.num_warnings == 0;
    jpeg_destroy_decompress(&info);
    if (!whole)
        *error = "the JPEG data is damaged or cut short";
    return whole;
}

bool read_png(const std::string &path, DecodedImage *image, std::string *error)
{
    png_image png;
    memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        *error = std::string("not a readable PNG file: ") + png.message;
        return false;
    }
    const int components = (png.format & PNG_FORMAT_FLAG_COLOR) ? 3 : 1;
    png.format = components == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
    if (!fits(png.width, png.height, components)) {
        png_image_free(&png);
        *error = "the PNG image is too large";
        return false;
    }
    image->width = png.width;
    image->height = png.height;
    image->components = components;
    image->pixels.assign(PNG_IMAGE_SIZE(png), 0xFF);
    // Transparent parts are printed as the paper: composed onto white.
    png_color white = {0xFF, 0xFF, 0xFF};
    if (!png_image_finish_read(&png, &white, image->pixels.data(), 0, nullptr)) {
        *error = std::string("the PNG data is damaged: ") + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

}  // namespace

bool read_image(const std::string &path, const std::string &format, DecodedImage *image, std::string *error)
{
    *image = DecodedImage{};
    if (format == "image/png")
        return read_png(path, image, error);
    if (format != "image/jpeg") {
        *error = "no decoder for " + format;
        return false;
    }
    FILE *file = fopen(path.c_str(), "rb");
    if (!file) {
        *error = "cannot open " + path + ": " + strerror(errno);
        return false;
    }
    std::vector<unsigned char> cmyk;
    bool ok = read_jpeg(file, image, cmyk, error);
    fclose(file);
    return ok;
}
