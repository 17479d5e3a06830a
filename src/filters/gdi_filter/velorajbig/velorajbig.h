/* JBIG (ITU-T T.82) bi-level encoder for the GDI page path: one resolution
 * layer, sequential stripes, two-line template, typical prediction.
 * Only the stripe data entities are produced; the image parameters travel
 * in the command stream. */
#ifndef VELORAJBIG_H
#define VELORAJBIG_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Size of one output block: a stripe is delivered in blocks of at most this many bytes. */
#define VELORA_JBIG_BLOCK_SIZE 4096

/* Receives the coded bytes of a completed stripe, one block per call, in order. */
typedef void (*velora_data_out)(unsigned char *block, size_t len, void *data_out_ctx);

/* Codes `height` rows of `width` pixels in stripes of `l0` rows.
 * Rows are (width + 7) / 8 bytes long, most significant bit first, 1 = black;
 * bits past `width` in the last byte of a row are ignored.
 * Every stripe ends with the SDNORM marker FF 02.
 * Returns 1 on success (a height of 0 codes nothing), 0 for a zero width, an
 * l0 below 1, null data or callback, sizes beyond the format's 32-bit fields,
 * or when an output block cannot be allocated. */
int velora_compress(unsigned long width, unsigned long height, unsigned long l0,
                    const unsigned char *data, void *data_out_ctx, velora_data_out cb);

/* The same coding with the rows handed over a few at a time, as they are
 * made: velora_stripes_open starts an image of `height` rows (NULL for the
 * bad arguments velora_compress refuses, or without memory);
 * velora_stripes_rows codes the next `count` rows (one after the other, as
 * above; the caller may reuse them afterwards) and delivers each stripe
 * through `cb` once its last row came; it returns 0, and the image is lost,
 * when an output block cannot be allocated or more rows come than the image
 * has. velora_stripes_close frees the state and returns 1 when every row
 * was coded. The bytes are those of velora_compress, however the rows are
 * handed over. */
typedef struct VELORA_JBIG_STRIPES VELORA_JBIG_STRIPES;
VELORA_JBIG_STRIPES *velora_stripes_open(unsigned long width, unsigned long height, unsigned long l0,
                                         void *data_out_ctx, velora_data_out cb);
int velora_stripes_rows(VELORA_JBIG_STRIPES *stripes, const unsigned char *rows, unsigned long count);
int velora_stripes_close(VELORA_JBIG_STRIPES *stripes);

/* Codes the whole image as one stripe (l0 = height), with the same template,
 * typical prediction and termination; same results as velora_compress.
 * The state chosen for a context the previous renormalising step used is the
 * state that step left (its NMPS or NLPS), so the output is the standard one
 * any T.82 decoder reads: state 13 stays at 13 after an MPS. */
int velora_compress_quado(unsigned long width, unsigned long height,
                          const unsigned char *data, void *data_out_ctx, velora_data_out cb);

#ifdef __cplusplus
}
#endif

#endif
