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
// On PLATFORM_Z a page is split into ceil(height / 256) separately coded images; for example, a
// height of 600 gives three pieces of 256, 256 and 88 rows.
const unsigned long kL0C = 384;          /* PLATFORM_C: rows per stripe */
// The PLATFORM_C and PLATFORM_M values are handed to velora_stripes_open as the stripe height of
// their single image; the PLATFORM_M value is also sent in the JBIG_PARAM command, so the two must
// agree.
const unsigned long kL0M = 256;          /* PLATFORM_M: rows per stripe */
// send_page_m splits the coded page into data commands of at most this many bytes; for example,
// 150000 bytes go out as 65536, 65536 and 18928.
const size_t kPackageM = 65536;          /* PLATFORM_M: JBIG bytes per data command */
// Order and the two option bytes go into the PLATFORM_Z stripe header and the PLATFORM_M
// JBIG_PARAM command without change.
const uint8_t kOrder = 3;
const uint8_t kOptionsZ = 0x58;
const uint8_t kOptionsM = 0x5C;

/* A coded piece, grown as the coder delivers. */
void collect(unsigned char *block, size_t len, void *ctx)
{
    // This is the coder's output callback; ctx is the piece that open_piece passed to
    // velora_stripes_open, so every coded byte lands in that piece's buffer.
    GDI_CODED_PIECE *piece = static_cast<GDI_CODED_PIECE *>(ctx);
    // Once a piece has failed, later blocks are dropped, so a piece with a gap in it can never
    // look complete.
    if (piece->failed)
        return;
    if (piece->len + len > piece->cap) {
        // The first allocation is 64 KiB and the size then doubles until the block fits; for
        // example, with cap 65536, len 60000 and a block of 10000, want becomes 131072.
        size_t want = piece->cap ? piece->cap : 65536;
        while (want < piece->len + len)
            want *= 2;
        unsigned char *grown = static_cast<unsigned char *>(realloc(piece->data, want));
        // If realloc fails, the old buffer is left as it was and piece->data still owns it, so
        // Prnt_ReleasePageCode frees it later.
        if (!grown) {
            piece->failed = 1;
            return;
        }
        piece->data = grown;
        piece->cap = want;
    }
    memcpy(piece->data + piece->len, block, len);
    piece->len += len;
}

// Returns the byte sum modulo 256; for example, bytes 0xFF and 0x02 give 0x101, which is kept as
// 0x01.
unsigned char sum_bytes(const unsigned char *p, size_t n)
{
    unsigned s = 0;
    for (size_t i = 0; i < n; i++)
        s += p[i];
    return static_cast<unsigned char>(s);
}

/* PLATFORM_Z stripe header: written in front of the stripe once its length is known. */
Bytes stripe_header(unsigned long headerWidth, unsigned long rows, unsigned long len, unsigned long index)
{
    // The fields add up to exactly 48 bytes, the size of kHeaderRoom, so the header exactly
    // overwrites the room reserved in front of the piece.
    Bytes s;
    s.u8(0x0B), s.u8(0x30), s.u8(0x1A), s.u8(0), s.u8(0);
    s.u8(1); /* P */
    s.u8(0);
    s.le32(headerWidth);
    // The row count is written twice, and the coded length is written twice below.
    s.le32(rows); /* L0 */
    s.le32(rows);
    s.u8(0), s.u8(0), s.u8(kOrder), s.u8(kOptionsZ); /* Mx, My, Order, Options */
    s.le32(len);
    s.le32(len);
    s.zeros(5);
    // The piece index k is stored in 24 bits.
    s.le24(index);
    s.u8(3);
    s.zeros(7);
    // CalcChecksum over the 47 bytes before it makes the sum of all 48 header bytes 0 modulo 256.
    s.u8(CalcChecksum(s.b, s.n));
    return s;
}

Bytes raster_cmd(const GDI_SEND_PAGE_PARAM *p, unsigned long compressed)
{
    Bytes c = short_cmd(0x0C);
    c.u8(p->colorPlane);
    c.u8(p->colorDepth | p->dataPacking | p->compression);
    c.le16(p->whlImgW);
    c.le16(p->whlImgH);
    c.le16(p->rasImgW);
    // Only the low 16 bits of the height fit here; for example, 70000 is sent as 4464.
    c.le16(static_cast<unsigned>(p->rasImgH & 0xFFFF));
    // PLATFORM_C passes the total coded size here, while PLATFORM_Z passes 0 and follows with
    // self-describing stripes.
    c.le32(compressed);
    finish_short(c);
    return c;
}

// Sends a fixed sequence: one JBIG_PARAM command, the data in chunks of at most kPackageM bytes,
// then JBIG_END. It returns false at the first failed send.
bool send_page_m(const GDI_SEND_PAGE_PARAM *p, const GDI_CODED_PIECE &out)
{
    const char *f = "Prnt_SendPage";
    // The length argument counts a 16-byte header plus the body: 36 is 16 plus the 20 parameter
    // bytes below, each data command uses 16 + n, and the end command uses 16.
    Bytes params = header_m(36, JBIG_PARAM_CMD, 0);
    params.u8(0), params.u8(0), params.u8(1), params.u8(0); /* Dl, D, P, reserved */
    // Unlike the PLATFORM_C and PLATFORM_Z headers, which are little-endian, these fields are
    // big-endian.
    params.be32(p->whlImgW);
    params.be32(p->whlImgH);
    params.be32(kL0M);
    params.u8(0), params.u8(0), params.u8(kOrder), params.u8(kOptionsM);
    if (!send(f, "JBIG_PARAM", params))
        return false;
    // An empty piece sends no data commands, only JBIG_PARAM and JBIG_END.
    for (size_t at = 0; at < out.len; at += kPackageM) {
        size_t n = out.len - at < kPackageM ? out.len - at : kPackageM;
        if (!send(f, "JBIG_DATA", header_m(static_cast<uint32_t>(16 + n), JBIG_DATA_CMD, 0)) ||
            !send(f, "JBIG_DATA", out.data + at, n))
            return false;
    }
    return send(f, "JBIG_END", header_m(16, JBIG_END_CMD, 0));
}

// Stores the message in prntLastError and returns 0, so callers can write `return fail(...)` as
// their failure result.
int fail(const char *text)
{
    snprintf(prntLastError, sizeof prntLastError, "%s", text);
    return 0;
}

} // namespace

extern "C" int Prnt_InitPageCode(GDI_PAGE_CODE *code, const GDI_SEND_PAGE_PARAM *p, int platform)
{
    // The structure is zeroed before any check, so after a failed init piece is null, and
    // Prnt_CodeRows and Prnt_SendCodedPage reject it.
    memset(code, 0, sizeof *code);
    if (platform != PLATFORM_C && platform != PLATFORM_Z && platform != PLATFORM_M)
        return fail("Prnt_SendPage() :: platform Fail\n");
    if (!p)
        return fail("Prnt_SendPage() :: NULL == sendImgBuf\n");
    if (p->whlImgW == 0 || p->whlImgH == 0)
        return fail("Prnt_SendPage() :: empty image Fail\n");
    // Only the kilda series uses Color_bit; for example, 4800 pixels at 2 bits give a coder width
    // of 9600, which is 1200 row bytes.
    int bits = isQvkilda ? Color_bit : 1;
    if (bits != 1 && bits != 2)
        return fail("Prnt_SendPage() :: Color_bit Fail\n");
    /* The kilda series hands the coder the width in bit positions of its
     * two-bit pixels; the headers carry the pixel width. */
    code->width = static_cast<unsigned long>(p->whlImgW) * static_cast<unsigned long>(bits);
    code->height = p->whlImgH;
    code->platform = platform;
    code->headerWidth = p->whlImgW;
    // For example, a height of 6780 gives (6780 + 255) / 256 = 27 pieces on PLATFORM_Z; the other
    // platforms always use one piece.
    code->pieces =
        platform == PLATFORM_Z ? static_cast<int>((code->height + kStripeRowsZ - 1) / kStripeRowsZ) : 1;
    // calloc starts each piece with a null buffer, zero length and capacity, and the failed and
    // done flags clear.
    code->piece =
        static_cast<GDI_CODED_PIECE *>(calloc(static_cast<size_t>(code->pieces), sizeof(GDI_CODED_PIECE)));
    if (!code->piece)
        return fail("Prnt_SendPage() :: malloc Fail .  \n");
    return 1;
}

// The bit width is rounded up to whole bytes; for example, 9601 bits give 1201 bytes.
extern "C" size_t Prnt_RowBytes(const GDI_PAGE_CODE *code) { return (code->width + 7) / 8; }

namespace {

/* Rows of piece k and its rows per stripe. */
unsigned long piece_rows(const GDI_PAGE_CODE *code, int k, unsigned long *l0)
{
    // PLATFORM_C and PLATFORM_M code the whole height as one image.
    if (code->platform != PLATFORM_Z) {
        *l0 = code->platform == PLATFORM_C ? kL0C : kL0M;
        return code->height;
    }
    /* PLATFORM_Z: every 256 rows are an image of their own behind a 48-byte stripe header. */
    const unsigned long y = static_cast<unsigned long>(k) * kStripeRowsZ;
    *l0 = code->height - y < kStripeRowsZ ? code->height - y : kStripeRowsZ;
    return *l0;
}

// These 48 zero bytes reserve the front of each PLATFORM_Z piece; close_piece overwrites them once
// the coded length is known.
const unsigned char kHeaderRoom[48] = {};

/* Starts piece k on `coder` (its stripe header's room first on PLATFORM_Z). */
bool open_piece(GDI_PAGE_CODE *code, int k, VELORA_JBIG_STRIPES **coder)
{
    GDI_CODED_PIECE *piece = &code->piece[k];
    unsigned long l0 = 0;
    const unsigned long rows = piece_rows(code, k, &l0);
    // The room is pushed through collect before the coder opens, so it comes before every coded
    // byte and also grows the buffer the same way.
    if (code->platform == PLATFORM_Z)
        collect(const_cast<unsigned char *>(kHeaderRoom), sizeof kHeaderRoom, piece);
    *coder = velora_stripes_open(code->width, rows, l0, piece, collect);
    // A failed open marks the piece failed; so does a failed allocation inside collect, which is
    // why piece->failed is what gets returned.
    if (!*coder)
        piece->failed = 1;
    return !piece->failed;
}

/* Ends piece k: its checksum and, on PLATFORM_Z, its stripe header. */
bool close_piece(GDI_PAGE_CODE *code, int k, VELORA_JBIG_STRIPES **coder)
{
    GDI_CODED_PIECE *piece = &code->piece[k];
    // A failed close also marks the piece failed, and the coder pointer is cleared on both paths.
    if (!velora_stripes_close(*coder))
        piece->failed = 1;
    *coder = nullptr;
    if (piece->failed)
        return false;
    const size_t room = code->platform == PLATFORM_Z ? sizeof kHeaderRoom : 0;
    // The checksum covers only the coded bytes, not the header room; it is the sum modulo 256.
    piece->checksum = sum_bytes(piece->data + room, piece->len - room);
    if (code->platform == PLATFORM_Z) {
        unsigned long l0 = 0;
        // The header's length is the coded length without the room, and its index is k.
        Bytes h = stripe_header(code->headerWidth, piece_rows(code, k, &l0),
                                static_cast<unsigned long>(piece->len - room), static_cast<unsigned long>(k));
        memcpy(piece->data, h.b, h.n);
    }
    // Prnt_SendCodedPage only accepts pieces marked done that are not failed.
    piece->done = 1;
    return true;
}

/* Feeds n rows to piece k's coder; false (the piece is lost) on failure. */
bool feed_piece(GDI_PAGE_CODE *code, int k, VELORA_JBIG_STRIPES *coder, const unsigned char *rows,
                unsigned long n)
{
    // piece->failed is checked after feeding because collect can fail while the coder still
    // reports success.
    if (!velora_stripes_rows(coder, rows, n) || code->piece[k].failed) {
        code->piece[k].failed = 1;
        return false;
    }
    return true;
}

/* The one image of PLATFORM_C and PLATFORM_M, its rows in order. */
int code_in_order(GDI_PAGE_CODE *code, unsigned long first_row, const unsigned char *rows, unsigned long count)
{
    // Rows must arrive in order with no gaps: after 300 coded rows, the next call must start at
    // row 300, and any other start is refused.
    if (first_row != code->rows || code->piece[0].failed)
        return 0;
    if (count == 0)
        return 1;
    // The coder is opened on the first non-empty call, so empty calls leave nothing open.
    if (code->rows == 0 && !open_piece(code, 0, &code->coder))
        return 0;
    if (!feed_piece(code, 0, code->coder, rows, count))
        return 0;
    code->rows += count;
    // While rows remain, the result is 1; the call that reaches the full height also closes the
    // piece and returns that outcome.
    return code->rows < code->height || close_piece(code, 0, &code->coder) ? 1 : 0;
}

} // namespace

extern "C" int Prnt_CodeRows(GDI_PAGE_CODE *code, unsigned long first_row, const unsigned char *rows,
                             unsigned long count)
{
    // The check is written as count > height - first_row rather than first_row + count > height,
    // so the addition cannot overflow.
    if (!code->piece || first_row > code->height || count > code->height - first_row)
        return 0;
    if (code->platform != PLATFORM_Z)
        return code_in_order(code, first_row, rows, count);
    /* PLATFORM_Z: whole stripes, each coded at once on a coder of its own. */
    if (first_row % kStripeRowsZ != 0)
        return 0;
    const size_t rowBytes = Prnt_RowBytes(code);
    while (count > 0) {
        const int k = static_cast<int>(first_row / kStripeRowsZ);
        unsigned long l0 = 0;
        const unsigned long n = piece_rows(code, k, &l0);
        VELORA_JBIG_STRIPES *coder = nullptr;
        // Each stripe must be supplied whole within one call, and a stripe already done is
        // refused, so no stripe is coded twice.
        if (count < n || code->piece[k].done || !open_piece(code, k, &coder))
            return 0;
        const bool fed = feed_piece(code, k, coder, rows, n);
        // close_piece runs even after a failed feed, so the stripe's coder is always closed.
        if (!close_piece(code, k, &coder) || !fed)
            return 0;
        rows += n * rowBytes;
        first_row += n;
        count -= n;
    }
    return 1;
}

extern "C" void Prnt_ReleasePageCode(GDI_PAGE_CODE *code)
{
    if (!code)
        return;
    // This closes a PLATFORM_C or PLATFORM_M coder left open by a page that stopped partway.
    velora_stripes_close(code->coder);
    for (int k = 0; code->piece && k < code->pieces; k++)
        free(code->piece[k].data);
    free(code->piece);
    // Zeroing leaves piece null, so later Prnt_CodeRows or Prnt_SendCodedPage calls on this code
    // are refused.
    memset(code, 0, sizeof *code);
}

extern "C" int Prnt_SendCodedPage(GDI_SEND_PAGE_PARAM *p, int platform, int BlankPage,
                                  const GDI_PAGE_CODE *code)
{
    const char *f = "Prnt_SendPage";
    size_t total = 0;
    if (!code->piece)
        return fail("Prnt_SendPage() :: malloc Fail .  \n");
    for (int k = 0; k < code->pieces; k++) {
        // One missing or failed piece fails the whole page.
        if (code->piece[k].failed || !code->piece[k].done)
            return fail("Prnt_SendPage() :: malloc Fail .  \n");
        total += code->piece[k].len;
    }
    // The total must fit in cmpImgBytes, which is an int.
    if (total > 0x7FFFFFFF)
        return fail("Prnt_SendPage() :: compressed page too large\n");
    /* The image checksum is the one of the last piece coded. */
    gImageChecksum = static_cast<unsigned char>(code->piece[code->pieces - 1].checksum +
                                                sum_bytes(UEL_CMD_C, sizeof UEL_CMD_C));
    p->cmpImgBytes = static_cast<int>(total);
    const GDI_CODED_PIECE &first = code->piece[0];
    if (platform == PLATFORM_C)
        return send(f, "RASTER_IMAGE", raster_cmd(p, total)) && send(f, "JBIG_DATA", first.data, first.len)
                   ? 1
                   : 0;
    if (platform == PLATFORM_M)
        return send_page_m(p, first) ? 1 : 0;
    // Example: a coverage of 5000000 gives 5000 & 0x3F = 8, 78 & 0x3F = 14 and 1 & 0x0F = 1; a
    // blank page sends 1, 0, 0 instead.
    unsigned c = gImageCoverage;
    Bytes coverage = short_cmd(0x19);
    if (BlankPage)
        coverage.u8(1), coverage.u8(0), coverage.u8(0);
    else
        coverage.u8((c / 1000) & 0x3F), coverage.u8((c / 64000) & 0x3F), coverage.u8((c / 4096000) & 0x0F);
    finish_short(coverage);
    // On PLATFORM_Z the raster command carries size 0, and the pieces follow in index order, each
    // behind its own stripe header.
    if (!send(f, "COVERAGE", coverage) || !separator(f) || !send(f, "RASTER_IMAGE", raster_cmd(p, 0)))
        return 0;
    for (int k = 0; k < code->pieces; k++)
        if (!send(f, "JBIG_DATA", code->piece[k].data, code->piece[k].len))
            return 0;
    return 1;
}

// Does a whole page in one go: initialise, code every row from sendImgBuf, send, and release the
// code whatever the outcome.
extern "C" int Prnt_SendPage(GDI_SEND_PAGE_PARAM *p, int platform, int BlankPage)
{
    GDI_PAGE_CODE code;
    // A null buffer is reported here only for a valid platform and a non-null p; other bad input
    // is reported by Prnt_InitPageCode.
    if (p && !p->sendImgBuf && (platform == PLATFORM_C || platform == PLATFORM_Z || platform == PLATFORM_M))
        return fail("Prnt_SendPage() :: NULL == sendImgBuf\n");
    int ok = Prnt_InitPageCode(&code, p, platform);
    // The buffer must hold the row bytes times the height; for example, a width of 64 and 600 rows
    // need 8 × 600 = 4800 bytes.
    if (ok && Prnt_RowBytes(&code) * code.height > p->sendImgBufLen)
        ok = fail("Prnt_SendPage() :: image larger than sendImgBuf\n");
    if (ok && !Prnt_CodeRows(&code, 0, p->sendImgBuf, code.height))
        ok = fail("Prnt_SendPage() :: malloc Fail .  \n");
    ok = ok && Prnt_SendCodedPage(p, platform, BlankPage, &code);
    Prnt_ReleasePageCode(&code);
    return ok;
}
