/* Documents composed from pieces of the job's document and blank filler
 * pages: mixed-size duplex, cover sheets, booklet covers and posters. Each
 * takes a legal attribute record of the current document and returns the
 * path of the new document in a static buffer of the operation, or NULL
 * when nothing had to be done or a step failed. */
#ifndef VELORA_PDF_COMPOSE_H
#define VELORA_PDF_COMPOSE_H

#include <stdbool.h>

#include "pdf_attr.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VELORA_POSTER_MAX_LEVEL 4

/* Every run of equally sized pages starts on the front side of a sheet. */
char *get_mixed_duplex_pdf(const pdf_attributes *pdf_attr);

/* Cover sheets: "out" is the outer side of a cover sheet, "in" its inner
 * side; a printed side takes the next document page, the others get blanks. */
char *get_normal_cover_pdf(const pdf_attributes *pdf_attr, bool is_duplex, bool is_front_cover,
                           bool is_back_cover, bool is_front_in, bool is_front_out, bool is_back_in,
                           bool is_back_out);

/* The page sequence for booklet imposition with printed or blank cover sides. */
char *get_booklet_cover_pdf(const pdf_attributes *pdf_attr, bool is_front_in, bool is_front_out,
                            bool is_back_in, bool is_back_out);

/* Every page enlarged to level x level sheets (level 1 to 4), tiles running
 * down the first column, then down the next. */
char *get_poster_pdf(const pdf_attributes *pdf_attr, int level);

#ifdef __cplusplus
}
#endif

#endif
