/* Everything xlfilter holds for its one job: the printer, the option
 * processor, the job record, the renderer context (with the backend pipe) and
 * the document's page geometry. */
#ifndef VELORA_PRINT_CONTEXT_H
#define VELORA_PRINT_CONTEXT_H

#include <stdbool.h>

#include "pdf_attr.h"
#include "velora_job.h"
#include "velora_option.h"
#include "velora_printer.h"
#include "velora_xlfilter_context.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    velora_printer *printer;
    velora_option *option;
    velora_job *job;
    velora_xlfilter_context *xlfilter_ctx;
    pdf_attributes *pdf_attr;
} velora_print_context;

/* Builds the context step by step; the first step that fails logs its
 * "ERROR:" line, releases what was made and gives null. The PIN of a locked
 * job is copied into `pin_code` (16 bytes). */
velora_print_context *init_velora_print_context(int argc, char *argv[], char *pin_code);
void release_velora_print_context(velora_print_context *ctx);
bool is_legal_velora_print_context(const velora_print_context *ctx);

#ifdef __cplusplus
}
#endif

#endif
