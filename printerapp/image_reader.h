// JPEG and PNG files decoded into 8-bit grey or RGB rows with libjpeg and
// libpng, whatever their own colour type (CMYK, palette, alpha on white,
// 16 bits), and the resolution the file gives, if any.
#ifndef KEST_IMAGE_READER_H
#define KEST_IMAGE_READER_H

#include <string>
#include <vector>

struct DecodedImage {
    unsigned width = 0, height = 0;
    int components = 0;       // 1 grey, 3 RGB
    double ppi = 0;           // from the file, 0 when it names none
    std::vector<unsigned char> pixels;  // rows top to bottom, no padding
};

// Images larger than this many bytes decoded are refused, so a hostile
// header cannot ask for a huge allocation.
constexpr size_t kMaxImageBytes = size_t(256) << 20;

// Decodes `path` as `format` ("image/jpeg" or "image/png"). False with
// `error` set for another format, a damaged or cut file, or an image
// larger than kMaxImageBytes.
bool read_image(const std::string &path, const std::string &format, DecodedImage *image, std::string *error);

#endif
