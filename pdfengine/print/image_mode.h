/* Image mode of the print render: each page becomes a BMP image at half the
 * device resolution, which the encoder's page driver prints at twice its
 * size. The device record comes from the encoder's image-mode pair. */
#ifndef KEST_IMAGE_MODE_H
#define KEST_IMAGE_MODE_H

#include "encoder_calls.h"
#include "kest_render.h"
#include "tone_curve.h"
#include "velora_print_render.h"

/* Prints the document; returns the pages printed, -1 when it cannot. The
 * page images, changed by `tone` when it is not null, are written into
 * `workdir` one at a time. */
int print_image_mode(kest_document *doc, const Velora_PrintSetting *s, const encoder_calls *enc,
                     const tone_curve *tone, const char *workdir, const char *doc_name);

#endif
