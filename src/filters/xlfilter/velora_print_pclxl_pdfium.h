/* The render call of xlfilter: the context becomes the engine's settings
 * record, and the engine renders the job once into standard output. */
#ifndef VELORA_PRINT_PCLXL_PDFIUM_H
#define VELORA_PRINT_PCLXL_PDFIUM_H

#include "velora_print_render.h"
#include "velora_xlfilter_context.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The defaults: a zeroed record, one copy, A4, plain paper from tray 1,
 * 600 dpi, two-colour kind 4, gamma 1.0. */
void velora_pclxl_setting_init(Velora_PrintSetting *setting);

/* Fills the settings from the context (job id from `job_id_text`). */
void fill_velora_print_setting(const velora_xlfilter_context *ctx, const char *job_id_text,
                               Velora_PrintSetting *setting);

/* Renders `pdf_path` with the engine; the PCL XL job goes to standard
 * output. Returns the number of pages rendered; 0 or less is failure. */
int pdfium_xlfilter(const velora_xlfilter_context *ctx, const char *pdf_path, int argc,
                    char *argv[]);

#ifdef __cplusplus
}
#endif

#endif
