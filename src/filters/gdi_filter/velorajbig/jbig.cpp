/* JBIG (T.82) encoder: single layer, sequential, two-line template (LRLTWO),
 * typical prediction (TPBON), no adaptive template pixel moves. */
#include "velorajbig.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace {

/* Probability estimation table of T.82: LSZ, NMPS, NLPS and SWTCH per state. */
constexpr uint16_t LSZ[113] = {
    0x5a1d, 0x2586, 0x1114, 0x080b, 0x03d8, 0x01da, 0x00e5, 0x006f, 0x0036, 0x001a,
    0x000d, 0x0006, 0x0003, 0x0001, 0x5a7f, 0x3f25, 0x2cf2, 0x207c, 0x17b9, 0x1182,
    0x0cef, 0x09a1, 0x072f, 0x055c, 0x0406, 0x0303, 0x0240, 0x01b1, 0x0144, 0x00f5,
    0x00b7, 0x008a, 0x0068, 0x004e, 0x003b, 0x002c, 0x5ae1, 0x484c, 0x3a0d, 0x2ef1,
    0x261f, 0x1f33, 0x19a8, 0x1518, 0x1177, 0x0e74, 0x0bfb, 0x09f8, 0x0861, 0x0706,
    0x05cd, 0x04de, 0x040f, 0x0363, 0x02d4, 0x025c, 0x01f8, 0x01a4, 0x0160, 0x0125,
    0x00f6, 0x00cb, 0x00ab, 0x008f, 0x5b12, 0x4d04, 0x412c, 0x37d8, 0x2fe8, 0x293c,
    0x2379, 0x1edf, 0x1aa9, 0x174e, 0x1424, 0x119c, 0x0f6b, 0x0d51, 0x0bb6, 0x0a40,
    0x5832, 0x4d1c, 0x438e, 0x3bdd, 0x34ee, 0x2eae, 0x299a, 0x2516, 0x5570, 0x4ca9,
    0x44d9, 0x3e22, 0x3824, 0x32b4, 0x2e17, 0x56a8, 0x4f46, 0x47e5, 0x41cf, 0x3c3d,
    0x375e, 0x5231, 0x4c0f, 0x4639, 0x415e, 0x5627, 0x50e7, 0x4b85, 0x5597, 0x504f,
    0x5a10, 0x5522, 0x59eb};

constexpr uint8_t NMPS[113] = {
    1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  13,  15,  16,
    17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,
    33,  34,  35,  9,   37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,  48,
    49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,  32,
    65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  48,
    81,  82,  83,  84,  85,  86,  87,  71,  89,  90,  91,  92,  93,  94,  86,  96,
    97,  98,  99,  100, 93,  102, 103, 104, 99,  106, 107, 103, 109, 107, 111, 109,
    111};

/* Low 7 bits: NLPS; bit 7: SWTCH (exchange the MPS on an LPS). */
constexpr uint8_t NLPS_SWITCH[113] = {
    129, 14,  16,  18,  20,  23,  25,  28,  30,  33,  35,  9,   10,  12,  143, 36,
    38,  39,  40,  42,  43,  45,  46,  48,  49,  51,  52,  54,  56,  57,  59,  60,
    62,  63,  32,  33,  165, 64,  65,  67,  68,  69,  70,  72,  73,  74,  75,  77,
    78,  79,  48,  50,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  61,  61,
    193, 80,  81,  82,  83,  84,  86,  87,  87,  72,  72,  74,  74,  75,  77,  77,
    208, 88,  89,  90,  91,  92,  93,  86,  216, 95,  96,  97,  99,  99,  93,  223,
    101, 102, 103, 104, 99,  105, 106, 107, 103, 233, 108, 109, 110, 111, 238, 112,
    240};

/* The coder keeps ST and MPS of a context in one byte, ST * 2 + MPS, and
 * follows these tables from it: one load per pixel instead of two. */
struct Transitions {
    uint16_t lsz[226];
    uint8_t onMps[226]; /* after an MPS that renormalised */
    uint8_t onLps[226]; /* after an LPS, MPS exchanged where SWTCH says so */
};

constexpr Transitions make_transitions()
{
    Transitions t{};
    for (int sm = 0; sm < 226; sm++) {
        int st = sm >> 1, mps = sm & 1, nl = NLPS_SWITCH[st];
        t.lsz[sm] = LSZ[st];
        t.onMps[sm] = static_cast<uint8_t>(NMPS[st] * 2 + mps);
        t.onLps[sm] = static_cast<uint8_t>((nl & 0x7F) * 2 + (mps ^ (nl >> 7)));
    }
    return t;
}

constexpr Transitions kTransitions = make_transitions();

/* Context of the typical-prediction flag (SLNTP) with the two-line template. */
const unsigned TPB2CX = 0x195;

struct BUFF {
    unsigned char buffer[VELORA_JBIG_BLOCK_SIZE];
    unsigned short len;
    BUFF *next;
};

struct VELORA_ENCODER {
    unsigned char SM[1024];  /* probability state ST and more probable symbol MPS per context */
    uint32_t C;              /* code register */
    uint32_t A;              /* interval register */
    unsigned long SC;        /* stacked 0xFF bytes awaiting a carry decision */
    int CT;                  /* shifts left before the next byte is out */
    int Byte;                /* buffered output byte, -1 when none */
    BUFF *head;              /* first block of the stripe */
    BUFF *last;              /* block before `buffer` */
    BUFF *buffer;            /* block being filled */
    bool failed;             /* an output block could not be allocated */
};

void buff_free(BUFF *header)
{
    while (header) {
        BUFF *next = header->next;
        free(header);
        header = next;
    }
}

void buff_append(VELORA_ENCODER *e, unsigned char byte)
{
    if (e->buffer->len == VELORA_JBIG_BLOCK_SIZE) {
        BUFF *block = static_cast<BUFF *>(calloc(1, sizeof(BUFF)));
        if (!block) {
            e->failed = true;
            return;
        }
        e->buffer->next = block;
        e->last = e->buffer;
        e->buffer = block;
    }
    e->buffer->buffer[e->buffer->len++] = byte;
}

/* A 0xFF inside the data is followed by 0x00 so that only markers carry FF xx. */
void buff_write_stuff(unsigned char byte, VELORA_ENCODER *e, bool isStuff)
{
    buff_append(e, byte);
    if (byte == 0xFF && isStuff)
        buff_append(e, 0x00);
}

void buff_write(unsigned char byte, VELORA_ENCODER *e)
{
    buff_write_stuff(byte, e, true);
}

/* Trailing zero bytes of a stripe carry no information and are dropped; a
 * stuffed 0xFF keeps its 0x00 so that the marker after it stays unambiguous. */
void buf_remove_zeros(VELORA_ENCODER *e)
{
    for (;;) {
        BUFF *b = e->buffer;
        if (b->len > 0 && b->buffer[b->len - 1] == 0x00) {
            b->len--;
            continue;
        }
        if (b->len == 0 && b != e->head) {
            BUFF *prev = e->last;
            prev->next = nullptr;
            free(b);
            e->buffer = prev;
            e->last = nullptr;
            if (prev != e->head) {
                BUFF *p = e->head;
                while (p->next != prev)
                    p = p->next;
                e->last = p;
            }
            continue;
        }
        break;
    }
    BUFF *b = e->buffer;
    if (b->len > 0 && b->buffer[b->len - 1] == 0xFF)
        buff_append(e, 0x00);
}

/* BYTEOUT of T.82; returns the new code register. */
__attribute__((noinline)) uint32_t BYTEOUT(VELORA_ENCODER *e, uint32_t C)
{
    if (C < 0x8000000) {
        uint32_t temp = C >> 19;
        if (temp == 0xFF) {
            e->SC++;
        } else {
            if (e->Byte >= 0)
                buff_write(static_cast<unsigned char>(e->Byte), e);
            for (; e->SC; e->SC--) {
                buff_append(e, 0xFF);
                buff_append(e, 0x00);
            }
            e->Byte = static_cast<int>(temp);
        }
    } else {
        if (e->Byte >= 0)
            buff_write(static_cast<unsigned char>(e->Byte + 1), e);
        for (; e->SC; e->SC--)
            buff_append(e, 0x00);
        e->Byte = static_cast<int>((C >> 19) & 0xFF);
    }
    return C & 0x7FFFF;
}

void FINALWRITES(VELORA_ENCODER *e)
{
    uint32_t C = e->C << e->CT;
    if (C < 0x8000000) {
        if (e->Byte >= 0)
            buff_write(static_cast<unsigned char>(e->Byte), e);
        for (; e->SC; e->SC--) {
            buff_append(e, 0xFF);
            buff_append(e, 0x00);
        }
    } else {
        if (e->Byte >= 0)
            buff_write(static_cast<unsigned char>(e->Byte + 1), e);
        if (C & 0x7FFF800)
            for (; e->SC; e->SC--)
                buff_append(e, 0x00);
    }
    if (C & 0x7FFF800) {
        buff_write(static_cast<unsigned char>((C >> 19) & 0xFF), e);
        if (C & 0x7F800)
            buff_write(static_cast<unsigned char>((C >> 11) & 0xFF), e);
    }
}

/* The coding registers live in locals while a row is coded so that the
 * compiler keeps them in registers; BYTEOUT is the only call out. */
struct Coder {
    VELORA_ENCODER *e;
    uint32_t A, C;
    int CT;

    explicit Coder(VELORA_ENCODER *enc) : e(enc), A(enc->A), C(enc->C), CT(enc->CT) {}
    ~Coder()
    {
        e->A = A;
        e->C = C;
        e->CT = CT;
    }

    inline void RENORME()
    {
        do {
            A <<= 1;
            C <<= 1;
            if (--CT == 0) {
                C = BYTEOUT(e, C);
                CT = 8;
            }
        } while (A < 0x8000);
    }

    inline void CODEMPS(unsigned cx, unsigned sm, uint32_t lsz)
    {
        A -= lsz;
        if (A < 0x8000) {
            if (A < lsz) {
                C += A;
                A = lsz;
            }
            e->SM[cx] = kTransitions.onMps[sm];
            RENORME();
        }
    }

    inline void CODELPS(unsigned cx, unsigned sm, uint32_t lsz)
    {
        A -= lsz;
        if (A >= lsz) {
            C += A;
            A = lsz;
        }
        e->SM[cx] = kTransitions.onLps[sm];
        RENORME();
    }

    /* n MPS in context cx: the subtractions that leave A at 0x8000 or more
     * change nothing else, so they are made at once; the step that goes
     * below is coded as CODEMPS codes it. */
    inline void CODEMPS_RUN(unsigned cx, unsigned long n)
    {
        while (n) {
            unsigned sm = e->SM[cx];
            uint32_t lsz = kTransitions.lsz[sm];
            uint32_t quiet = (A - 0x8000) / lsz;
            if (quiet >= n) {
                A -= static_cast<uint32_t>(n) * lsz;
                return;
            }
            A -= quiet * lsz;
            n -= quiet + 1;
            CODEMPS(cx, sm, lsz);
        }
    }

    inline void ENCODE(unsigned cx, unsigned pix)
    {
        unsigned sm = e->SM[cx];
        uint32_t lsz = kTransitions.lsz[sm];
        if (pix == (sm & 1u))
            CODEMPS(cx, sm, lsz);
        else
            CODELPS(cx, sm, lsz);
    }
};

/* Geometry of one call: row length and the mask of the valid bits of the last byte. */
struct Rows {
    size_t bytes;
    unsigned lastmask;
    unsigned lastbits;
};

inline unsigned row_byte(const unsigned char *row, size_t j, const Rows &r)
{
    if (j + 1 < r.bytes)
        return row[j];
    return j + 1 == r.bytes ? (row[j] & r.lastmask) : 0u;
}

bool rows_equal(const unsigned char *a, const unsigned char *b, const Rows &r)
{
    size_t n = r.bytes - 1;
    return memcmp(a, b, n) == 0 && ((a[n] ^ b[n]) & r.lastmask) == 0;
}

void code_row(Coder &c, const unsigned char *cur, const unsigned char *up, const Rows &r)
{
    uint32_t hup = row_byte(up, 0, r); /* row above: byte j-1, j, j+1 in bits 23..0 */
    uint32_t hcur = 0;                 /* coded pixels of this row, latest in bit 0 */
    size_t full = r.bytes - 1;
    for (size_t j = 0; j < full; j++) {
        hup = (hup << 8) | row_byte(up, j + 1, r);
        unsigned b = cur[j];
        /* White bytes under white: every pixel is coded in context 0, so a
         * run of them is one run of that context's MPS (when white is it). */
        if (b == 0 && (hcur & 0x0F) == 0 && ((hup >> 6) & 0x1FFF) == 0 && (c.e->SM[0] & 1u) == 0) {
            unsigned long n = 8;
            while (j + 1 < full && cur[j + 1] == 0) {
                uint32_t next = (hup << 8) | row_byte(up, j + 2, r);
                if (((next >> 6) & 0x1FFF) != 0)
                    break;
                hup = next;
                j++;
                n += 8;
            }
            c.CODEMPS_RUN(0, n);
            hcur <<= 8;
            continue;
        }
        for (int k = 7; k >= 0; k--) {
            unsigned cx = (((hup >> (k + 6)) & 0x3F) << 4) | (hcur & 0x0F);
            unsigned pix = (b >> k) & 1u;
            c.ENCODE(cx, pix);
            hcur = (hcur << 1) | pix;
        }
    }
    hup = hup << 8;
    unsigned b = cur[full] & r.lastmask;
    for (int k = 7; k >= 8 - static_cast<int>(r.lastbits); k--) {
        unsigned cx = (((hup >> (k + 6)) & 0x3F) << 4) | (hcur & 0x0F);
        unsigned pix = (b >> k) & 1u;
        c.ENCODE(cx, pix);
        hcur = (hcur << 1) | pix;
    }
}

/* End of a stripe: pick the value in [C, C + A - 1] with the most trailing
 * zero bits, write the remaining bytes and the SDNORM marker. */
void finish_stripe(VELORA_ENCODER *e)
{
    uint32_t h = (e->C + e->A - 1) & 0xFFFF0000u;
    e->C = h >= e->C ? h : h + 0x8000;
    FINALWRITES(e);
    buf_remove_zeros(e);
    buff_write_stuff(0xFF, e, false);
    buff_write_stuff(0x02, e, false);
}

} /* namespace */

/* An image being coded: the coder, its geometry and the row above the next. */
struct VELORA_JBIG_STRIPES {
    VELORA_ENCODER e;
    Rows r;
    unsigned long height, l0;
    unsigned long y;    /* rows coded so far */
    bool prev_typical;  /* the line before the image counts as not typical */
    bool failed;
    void *ctx;
    velora_data_out cb;
    unsigned char *up; /* the last row coded (zero before the first) */
};

namespace {

void start_stripe(VELORA_JBIG_STRIPES *s)
{
    VELORA_ENCODER *e = &s->e;
    e->head = e->buffer = static_cast<BUFF *>(calloc(1, sizeof(BUFF)));
    e->last = nullptr;
    e->C = 0;
    e->A = 0x10000;
    e->SC = 0;
    e->CT = 11;
    e->Byte = -1;
    e->failed = e->head == nullptr;
}

void deliver_stripe(VELORA_JBIG_STRIPES *s)
{
    VELORA_ENCODER *e = &s->e;
    if (!e->failed)
        finish_stripe(e);
    if (e->failed)
        s->failed = true;
    else
        for (BUFF *b = e->head; b; b = b->next)
            if (b->len)
                s->cb(b->buffer, b->len, s->ctx);
    buff_free(e->head);
    e->head = e->buffer = e->last = nullptr;
}

} /* namespace */

extern "C" VELORA_JBIG_STRIPES *velora_stripes_open(unsigned long width, unsigned long height, unsigned long l0,
                                                   void *data_out_ctx, velora_data_out cb)
{
    if (width == 0 || l0 < 1 || !cb)
        return nullptr;
    /* The image header fields that describe these values are 32 bits wide. */
    if (width > 0xFFFFFFFFul || height > 0xFFFFFFFFul || l0 > 0xFFFFFFFFul)
        return nullptr;
    auto *s = static_cast<VELORA_JBIG_STRIPES *>(calloc(1, sizeof(VELORA_JBIG_STRIPES)));
    if (!s)
        return nullptr;
    s->r.bytes = (width + 7) / 8;
    s->r.lastbits = static_cast<unsigned>(width - (s->r.bytes - 1) * 8);
    s->r.lastmask = (0xFFu << (8 - s->r.lastbits)) & 0xFFu;
    s->height = height;
    s->l0 = l0;
    s->ctx = data_out_ctx;
    s->cb = cb;
    s->up = static_cast<unsigned char *>(calloc(s->r.bytes, 1));
    if (!s->up) {
        free(s);
        return nullptr;
    }
    return s;
}

extern "C" int velora_stripes_rows(VELORA_JBIG_STRIPES *s, const unsigned char *rows, unsigned long count)
{
    if (!s || s->failed || (count && !rows) || count > s->height - s->y) {
        if (s)
            s->failed = true;
        return 0;
    }
    const Rows &r = s->r;
    const unsigned char *up = s->up;
    for (unsigned long i = 0; i < count && !s->failed; i++) {
        const unsigned char *cur = rows + i * r.bytes;
        if (s->y % s->l0 == 0)
            start_stripe(s);
        if (!s->e.failed) {
            Coder c(&s->e);
            bool typical = rows_equal(cur, up, r);
            c.ENCODE(TPB2CX, typical == s->prev_typical);
            s->prev_typical = typical;
            if (!typical)
                code_row(c, cur, up, r);
        }
        up = cur;
        s->y++;
        if (s->y % s->l0 == 0 || s->y == s->height)
            deliver_stripe(s);
    }
    if (count)
        memcpy(s->up, up, r.bytes);
    return s->failed ? 0 : 1;
}

extern "C" int velora_stripes_close(VELORA_JBIG_STRIPES *s)
{
    if (!s)
        return 0;
    if (s->e.head)
        buff_free(s->e.head);
    const int done = !s->failed && s->y == s->height;
    free(s->up);
    free(s);
    return done;
}

extern "C" int velora_compress(unsigned long width, unsigned long height, unsigned long l0,
                               const unsigned char *data, void *data_out_ctx, velora_data_out cb)
{
    if (height == 0)
        return 1;
    if (!data)
        return 0;
    size_t total;
    if (__builtin_mul_overflow((width + 7) / 8, static_cast<size_t>(height), &total))
        return 0;
    VELORA_JBIG_STRIPES *s = velora_stripes_open(width, height, l0, data_out_ctx, cb);
    const int ok = s && velora_stripes_rows(s, data, height);
    return velora_stripes_close(s) && ok;
}

/* Each coding step stores the state it leaves, so the following step in the
 * same context already reads that state: the look-ahead needs no code of its own. */
extern "C" int velora_compress_quado(unsigned long width, unsigned long height,
                                     const unsigned char *data, void *data_out_ctx, velora_data_out cb)
{
    return velora_compress(width, height, height, data, data_out_ctx, cb);
}
