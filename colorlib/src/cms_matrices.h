/* Clustered-dot threshold matrices and their dimension records
 * ({width, height, bits}). */
#ifndef CMS_MATRICES_H
#define CMS_MATRICES_H

#include <stdint.h>

#include "cms_matrix_list.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CMS_THRESHOLDS_PER_CELL(bits) ((1 << (bits)) - 1)

#define MATRIX(sym, dims, size, bits, storage, area, angle)                                \
    extern uint8_t sym[(storage) * (storage) * CMS_THRESHOLDS_PER_CELL(bits)];              \
    extern uint16_t dims[3];
CMS_MATRIX_LIST
#undef MATRIX

/* Builds the matrix whose cells these are, once, before its first use (safe
 * from several threads); other pointers are left alone. */
void cms_prepare_matrix(const uint8_t *cells);

#ifdef __cplusplus
}
#endif

#endif
