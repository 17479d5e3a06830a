/* Every threshold matrix of the library, one line each, for X-macro use:
 *   MATRIX(symbol, dims symbol, size, bits, storage size, cell area, angle)
 * A matrix is size x size cells of 2^bits - 1 thresholds; its array holds
 * storage size x storage size cells. Cell area (pixels a dot) and angle
 * (degrees) describe the clustered-dot screen it is built from. */

#define CMS_ANGLE_C 15
/* CMS_CLUSTER picks one of these four angles by pasting its channel letter onto CMS_ANGLE_, so the
   channel argument must be exactly C, M, Y or K. */
#define CMS_ANGLE_M 75
#define CMS_ANGLE_Y 0
#define CMS_ANGLE_K 45

/* Builds both symbols by token pasting and stores the matrix at its own size. For example,
   CMS_CLUSTER(bi_highLPI, C, kilda, 88, 1, 18) becomes MATRIX(bi_highLPI_C_cluster_thresh_kilda,
   bi_highLPI_C_cluster_thresh_dims_kilda, 88, 1, 88, 18, 15), which cms_matrices.h declares as 88
   * 88 * 1 = 7744 bytes. */
#define CMS_CLUSTER(kind, ch, gen, size, bits, area)                                       \
    MATRIX(kind##_##ch##_cluster_thresh_##gen, kind##_##ch##_cluster_thresh_dims_##gen,     \
           size, bits, size, area, CMS_ANGLE_##ch)
/* Cyan and magenta share the size cm and yellow takes its own size y. All three share bits and
   cell area. */
#define CMS_SCREEN_CMY(kind, gen, cm, y, bits, area)                                       \
    CMS_CLUSTER(kind, C, gen, cm, bits, area)                                               \
    CMS_CLUSTER(kind, M, gen, cm, bits, area)                                               \
    CMS_CLUSTER(kind, Y, gen, y, bits, area)
/* Adds a K matrix of size k. For example, con4_MedLPI jotta gives C and M 110, Y 96 and K 80, with
   4 bits making 15 thresholds a cell, so the C array is 110 * 110 * 15 = 181500 bytes. */
#define CMS_SCREEN(kind, gen, cm, y, k, bits, area)                                        \
    CMS_SCREEN_CMY(kind, gen, cm, y, bits, area)                                            \
    CMS_CLUSTER(kind, K, gen, k, bits, area)
/* The 600 dpi K arrays are larger than the matrix they hold. */
#define CMS_SCREEN_600DPI(gen)                                                             \
    CMS_SCREEN_CMY(bi_600dpi, gen, 160, 128, 1, 18)                                         \
    MATRIX(bi_600dpi_K_cluster_thresh_##gen, bi_600dpi_K_cluster_thresh_dims_##gen,         \
           96, 1, 160, 18, CMS_ANGLE_K)
/* Names the record by appending _dims to the matrix name, so pclgraydither_jotta pairs with
   pclgraydither_jotta_dims. The matrix is 96 x 96 at 1 bit on the K angle. */
#define CMS_GRAY_DITHER(name, area) MATRIX(name, name##_dims, 96, 1, 96, area, CMS_ANGLE_K)

/* Expands to 86 MATRIX lines: 32 for kilda, 44 for jotta and 10 grey dithers. Every user must
   define MATRIX before naming this list. A 600 dpi K array is 160 * 160 = 25600 bytes while its
   matrix fills 96 * 96 = 9216 of them. */
#define CMS_MATRIX_LIST                                                                    \
    CMS_SCREEN(bi_highLPI, kilda, 88, 128, 96, 1, 18)                                       \
    CMS_SCREEN(bi_medLPI, kilda, 192, 128, 96, 1, 32)                                       \
    CMS_SCREEN(bi_lowLPI, kilda, 192, 128, 96, 1, 64)                                       \
    CMS_SCREEN_600DPI(kilda)                                                                \
    CMS_SCREEN(bi_1200dpi, kilda, 160, 128, 96, 1, 72)                                      \
    CMS_SCREEN(con2_HighLPI, kilda, 160, 128, 96, 2, 18)                                    \
    CMS_SCREEN(con2_MedLPI, kilda, 88, 128, 96, 2, 32)                                      \
    CMS_SCREEN(con2_LowLPI, kilda, 96, 128, 96, 2, 64)                                      \
    CMS_SCREEN(bi_highLPI, jotta, 88, 128, 96, 1, 18)                                       \
    CMS_SCREEN(bi_medLPI, jotta, 192, 128, 96, 1, 32)                                       \
    CMS_SCREEN(bi_lowLPI, jotta, 192, 128, 96, 1, 64)                                       \
    CMS_SCREEN_600DPI(jotta)                                                                \
    CMS_SCREEN(bi_1200dpi, jotta, 160, 128, 96, 1, 72)                                      \
    CMS_SCREEN(con2_HighLPI, jotta, 80, 128, 64, 2, 18)                                     \
    CMS_SCREEN(con2_MedLPI, jotta, 88, 128, 96, 2, 32)                                      \
    CMS_SCREEN(con2_LowLPI, jotta, 96, 128, 96, 2, 64)                                      \
    CMS_SCREEN(con4_HighLPI, jotta, 160, 128, 96, 4, 18)                                    \
    CMS_SCREEN(con4_MedLPI, jotta, 110, 96, 80, 4, 32)                                      \
    CMS_SCREEN(con4_LowLPI, jotta, 110, 96, 80, 4, 64)                                      \
    CMS_GRAY_DITHER(pclgraydither_jotta, 32)                                                \
    CMS_GRAY_DITHER(pclgraydither_kilda, 32)                                                \
    CMS_GRAY_DITHER(pclgraydither_TEXT_kilda, 18)                                           \
    CMS_GRAY_DITHER(pclgraydither_VECTOR_kilda, 18)                                         \
    CMS_GRAY_DITHER(pclgraydither_1200_kilda, 72)                                           \
    CMS_GRAY_DITHER(pclgraydither_1200_TEXT_kilda, 32)                                      \
    CMS_GRAY_DITHER(pclgraydither_1200_VECTOR_kilda, 32)                                    \
    CMS_GRAY_DITHER(pclgraydither_2400_kilda, 128)                                          \
    CMS_GRAY_DITHER(pclgraydither_2400_TEXT_kilda, 72)                                      \
    CMS_GRAY_DITHER(pclgraydither_2400_VECTOR_kilda, 72)
