/* The page image: JBIG-coded and wrapped in the family's image commands. */
#include "prnt.h"

#include "prnt_commands.h"
#include "velorajbig.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

using namespace prnt;

namespace {

const unsigned long kStripeRowsZ = 256;  /* PLATFORM_Z: one JBIG image per 256 rows */
const unsigned long kL0C = 384;          /* PLATFORM_C: rows per stripe */
const unsigned long kL0M = 256;          /* PLATFORM_M: rows per stripe */
const size_t kPackageM = 65536;          /* PLATFORM_M: JBIG bytes per data command */
const uint8_t kOrder = 3;
const uint8_t kOptionsZ = 0x58;
const uint8_t kOptionsM = 0x5C;

/* The compressed page, grown as the coder delivers. */
struct OutBuf {
    unsigned char *data = nullptr;
    size_t len = 0;
    size_t cap = 0;
    bool failed = false;
    ~OutBuf() { free(data); }

    void add(const void *p, size_t n)
    {
        if (failed)
            return;
        if (len + n > cap) {
            size_t want = cap ? cap : 65536;
            while (want < len + n)
                want *= 2;
            unsigned char *grown = static_cast<unsigned char *>(realloc(data, want));
            if (!grown) {
                failed = true;
                return;
            }
            data = grown;
            cap = want;
        }
        memcpy(data + len, p, n);
        len += n;
    }
};

void collect(unsigned char *block, size_t len, void *ctx)
{
    static_cast<OutBuf *>(ctx)->add(block, len);
}

unsigned char sum_bytes(const unsigned char *p, size_t n)
{
    unsigned s = 0;
    for (size_t i = 0; i < n; i++)
        s += p[i];
    return static_cast<unsigned char>(s);
}

/* Codes one piece and keeps the image checksum of the last piece. */
bool compress_piece(const unsigned char *img, unsigned long width, unsigned long rows,
                    unsigned long l0, OutBuf &out)
{
    size_t start = out.len;
    if (!velora_compress(width, rows, l0, img, &out, collect) || out.failed)
        return false;
    gImageChecksum = static_cast<unsigned char>(sum_bytes(out.data + start, out.len - start) +
                                                sum_bytes(UEL_CMD_C, sizeof UEL_CMD_C));
    return true;
}

/* PLATFORM_Z: every 256 rows are an image of their own behind a 48-byte stripe header. */
bool compress_stripes_z(const unsigned char *img, unsigned long width, unsigned long height,
                        unsigned long headerWidth, OutBuf &out)
{
    size_t rowBytes = (width + 7) / 8;
    for (unsigned long y = 0, index = 0; y < height; y += kStripeRowsZ, index++) {
        unsigned long rows = height - y < kStripeRowsZ ? height - y : kStripeRowsZ;
        size_t headerAt = out.len;
        Bytes h;
        h.zeros(48);
        out.add(h.b, h.n);
        if (!compress_piece(img + y * rowBytes, width, rows, rows, out))
            return false;
        unsigned long len = static_cast<unsigned long>(out.len - headerAt - 48);
        Bytes s;
        s.u8(0x0B), s.u8(0x30), s.u8(0x1A), s.u8(0), s.u8(0);
        s.u8(1); /* P */
        s.u8(0);
        s.le32(headerWidth);
        s.le32(rows); /* L0 */
        s.le32(rows);
        s.u8(0), s.u8(0), s.u8(kOrder), s.u8(kOptionsZ); /* Mx, My, Order, Options */
        s.le32(len);
        s.le32(len);
        s.zeros(5);
        s.le24(index);
        s.u8(3);
        s.zeros(7);
        s.u8(CalcChecksum(s.b, s.n));
        memcpy(out.data + headerAt, s.b, s.n);
    }
    return true;
}

Bytes raster_cmd(const GDI_SEND_PAGE_PARAM *p, unsigned long compressed)
{
    Bytes c = short_cmd(0x0C);
    c.u8(p->colorPlane);
    c.u8(p->colorDepth | p->dataPacking | p->compression);
    c.le16(p->whlImgW);
    c.le16(p->whlImgH);
    c.le16(p->rasImgW);
    c.le16(static_cast<unsigned>(p->rasImgH & 0xFFFF));
    c.le32(compressed);
    finish_short(c);
    return c;
}

bool send_page_m(const GDI_SEND_PAGE_PARAM *p, const OutBuf &out)
{
    const char *f = "Prnt_SendPage";
    Bytes params = header_m(36, JBIG_PARAM_CMD, 0);
    params.u8(0), params.u8(0), params.u8(1), params.u8(0); /* Dl, D, P, reserved */
    params.be32(p->whlImgW);
    params.be32(p->whlImgH);
    params.be32(kL0M);
    params.u8(0), params.u8(0), params.u8(kOrder), params.u8(kOptionsM);
    if (!send(f, "JBIG_PARAM", params))
        return false;
    for (size_t at = 0; at < out.len; at += kPackageM) {
        size_t n = out.len - at < kPackageM ? out.len - at : kPackageM;
        if (!send(f, "JBIG_DATA", header_m(static_cast<uint32_t>(16 + n), JBIG_DATA_CMD, 0)) ||
            !send(f, "JBIG_DATA", out.data + at, n))
            return false;
    }
    return send(f, "JBIG_END", header_m(16, JBIG_END_CMD, 0));
}

int fail(const char *text)
{
    snprintf(prntLastError, sizeof prntLastError, "%s", text);
    return 0;
}

} // namespace

extern "C" int Prnt_SendPage(GDI_SEND_PAGE_PARAM *p, int platform, int BlankPage)
{
    const char *f = "Prnt_SendPage";
    if (platform != PLATFORM_C && platform != PLATFORM_Z && platform != PLATFORM_M)
        return fail("Prnt_SendPage() :: platform Fail\n");
    if (!p || !p->sendImgBuf)
        return fail("Prnt_SendPage() :: NULL == sendImgBuf\n");
    if (p->whlImgW == 0 || p->whlImgH == 0)
        return fail("Prnt_SendPage() :: empty image Fail\n");
    int bits = isQvkilda ? Color_bit : 1;
    if (bits != 1 && bits != 2)
        return fail("Prnt_SendPage() :: Color_bit Fail\n");
    /* The kilda series hands the coder the width in bit positions of its
     * two-bit pixels; the headers carry the pixel width. */
    unsigned long width = static_cast<unsigned long>(p->whlImgW) * static_cast<unsigned long>(bits);
    unsigned long height = p->whlImgH;
    if ((width + 7) / 8 * height > p->sendImgBufLen)
        return fail("Prnt_SendPage() :: image larger than sendImgBuf\n");

    OutBuf out;
    bool coded = platform == PLATFORM_Z
                     ? compress_stripes_z(p->sendImgBuf, width, height, p->whlImgW, out)
                     : compress_piece(p->sendImgBuf, width, height,
                                      platform == PLATFORM_C ? kL0C : kL0M, out);
    if (!coded)
        return fail("Prnt_SendPage() :: malloc Fail .  \n");
    if (out.len > 0x7FFFFFFF)
        return fail("Prnt_SendPage() :: compressed page too large\n");

    bool ok;
    if (platform == PLATFORM_C) {
        p->cmpImgBytes = static_cast<int>(out.len);
        ok = send(f, "RASTER_IMAGE", raster_cmd(p, out.len)) && send(f, "JBIG_DATA", out.data, out.len);
    } else if (platform == PLATFORM_Z) {
        p->cmpImgBytes = static_cast<int>(out.len);
        unsigned c = gImageCoverage;
        Bytes coverage = short_cmd(0x19);
        if (BlankPage)
            coverage.u8(1), coverage.u8(0), coverage.u8(0);
        else
            coverage.u8((c / 1000) & 0x3F), coverage.u8((c / 64000) & 0x3F),
                coverage.u8((c / 4096000) & 0x0F);
        finish_short(coverage);
        ok = send(f, "COVERAGE", coverage) && separator(f) &&
             send(f, "RASTER_IMAGE", raster_cmd(p, 0)) && send(f, "JBIG_DATA", out.data, out.len);
    } else {
        p->cmpImgBytes = static_cast<int>(out.len);
        ok = send_page_m(p, out);
    }
    return ok ? 1 : 0;
}
