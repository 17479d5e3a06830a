/*
 * Builds a JBIG image header, passes header plus stripe data through jbigkit's decoder and
 * requires the data to end exactly where the image does, and encodes an image with jbigkit,
 * dropping the header it writes so the result compares with stripe data alone. The 32-bit header
 * fields are written most significant byte first.
 */
#include "jbig_reference.h"

extern "C" {
#include <jbig.h>
}

namespace gdi {

// Appends x as four bytes, most significant first: 0x00000280 becomes 00 00 02 80.
static void put32(std::vector<uint8_t> &v, unsigned long x)
{
    for (int s = 24; s >= 0; s -= 8)
        v.push_back(static_cast<uint8_t>(x >> s));
}

std::vector<uint8_t> makeBih(unsigned long width, unsigned long height, unsigned long l0,
                             uint8_t order, uint8_t options)
{
    // Single plane, with lowest and highest resolution layer both 0.
    std::vector<uint8_t> bih = {0, 0, 1, 0}; // DL, D, P, reserved
    put32(bih, width);
    put32(bih, height);
    put32(bih, l0);
    bih.insert(bih.end(), {0, 0, order, options}); // MX, MY
    return bih;
}

bool jbigkitDecode(const std::vector<uint8_t> &bih, const uint8_t *data, size_t len,
                   BilevelImage &out, std::string &error)
{
    std::vector<uint8_t> bie(bih);
    bie.insert(bie.end(), data, data + len);
    jbg_dec_state s;
    jbg_dec_init(&s);
    // Lifts the decoder's size limit so pages of any width and height are accepted.
    jbg_dec_maxsize(&s, 0xFFFFFFFFul, 0xFFFFFFFFul);
    size_t used = 0;
    int rc = jbg_dec_in(&s, bie.data(), bie.size(), &used);
    bool ok = rc == JBG_EOK;
    if (!ok) {
        error = std::string("jbigkit: ") + jbg_strerror(rc);
    } else if (used != bie.size()) {
        error = "jbigkit finished the image " + std::to_string(bie.size() - used) +
                " bytes before the end of the data";
        ok = false;
    } else {
        out.width = jbg_dec_getwidth(&s);
        out.height = jbg_dec_getheight(&s);
        const uint8_t *img = jbg_dec_getimage(&s, 0);
        out.bits.assign(img, img + jbg_dec_getsize(&s));
    }
    jbg_dec_free(&s);
    return ok;
}

static void collect(unsigned char *start, size_t len, void *file)
{
    auto *v = static_cast<std::vector<uint8_t> *>(file);
    v->insert(v->end(), start, start + len);
}

std::vector<uint8_t> jbigkitEncode(const BilevelImage &image, unsigned long l0, uint8_t options)
{
    std::vector<uint8_t> copy(image.bits);
    unsigned char *planes[1] = {copy.data()};
    std::vector<uint8_t> out;
    jbg_enc_state s;
    jbg_enc_init(&s, image.width, image.height, 1, planes, collect, &out);
    // No differential layers, matching the single-layer header that makeBih writes.
    jbg_enc_layers(&s, 0);
    // Same option bits and stripe height l0 as the stream under test, with MX and MY 0.
    jbg_enc_options(&s, JBG_ILEAVE | JBG_SMID, options, l0, 0, 0);
    jbg_enc_out(&s);
    jbg_enc_free(&s);
    // The first 20 bytes jbigkit emits are the header; output shorter than that is returned whole.
    if (out.size() >= 20)
        out.erase(out.begin(), out.begin() + 20);
    return out;
}

} // namespace gdi
