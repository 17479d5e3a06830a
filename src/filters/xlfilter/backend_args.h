/* The argument vector of kest-xlbackend: the job's words, the copies the
 * device must make, the option string with orientation and actual pages, the
 * device's host address and the PIN of a locked job. */
#ifndef XLFILTER_BACKEND_ARGS_H
#define XLFILTER_BACKEND_ARGS_H

#include <stddef.h>

#include "velora_job.h"
#include "velora_option.h"
#include "velora_printer.h"

#ifdef __cplusplus
extern "C" {
#endif

#define XLBACKEND_ARG_COUNT 11
#define XLBACKEND_OPTIONS_SIZE 2048
#define XLBACKEND_HOST_SIZE 63

typedef struct {
    char copies[16];
    char options[XLBACKEND_OPTIONS_SIZE];
    char host[XLBACKEND_HOST_SIZE];
    char pin[16];
    char *argv[XLBACKEND_ARG_COUNT + 1];
} xlbackend_args;

/* argv[5] of the filter with " Orientation=..." and the actual pages and
 * copies appended; the text is cut to the buffer, never overflows it. */
void build_backend_option_string(const char *filter_options, int job_orientation, int job_pages,
                                 int job_copies, char *out, size_t size);

/* 1 when the encoder makes the collated copies itself, else the job's copies. */
int is_change_copies(const velora_option *option, const velora_printer *printer,
                     const velora_job *job);

/* Fills `args` for the filter's argv (6 or 7 entries). The argument strings
 * point into `args` and into `filter_argv`. */
void build_backend_args(char *filter_argv[], const velora_option *option,
                        const velora_printer *printer, const velora_job *job,
                        int job_orientation, const char *pin_code, xlbackend_args *args);

#ifdef __cplusplus
}
#endif

#endif
