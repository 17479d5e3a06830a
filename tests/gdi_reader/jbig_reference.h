// jbigkit (Debian's libjbig) as the reference decoder and encoder of the
// JBIG data in our GDI streams.
#ifndef GDI_JBIG_REFERENCE_H
#define GDI_JBIG_REFERENCE_H

#include "bilevel_image.h"

namespace gdi {

// Option bits of the image header, as in T.82.
enum : uint8_t {
    kJbigLrlTwo = 0x40,
    kJbigTpdOn = 0x10,
    kJbigTpbOn = 0x08,
    kJbigDpOn = 0x04,
};

// The 20-byte image header (BIH) of a single-layer, single-plane image.
std::vector<uint8_t> makeBih(unsigned long width, unsigned long height, unsigned long l0,
                             uint8_t order, uint8_t options);

// Decodes header + stripe data; false with the reason when jbigkit refuses it
// or the data does not end exactly with the image.
bool jbigkitDecode(const std::vector<uint8_t> &bih, const uint8_t *data, size_t len,
                   BilevelImage &out, std::string &error);

// jbigkit's encoder with the same options: the stripe data only (the header
// jbigkit writes first is dropped). Padding bits must be 0.
std::vector<uint8_t> jbigkitEncode(const BilevelImage &image, unsigned long l0, uint8_t options);

} // namespace gdi

#endif
