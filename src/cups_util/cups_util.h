/* Query primitives over a job's PPD (marked choices, attributes, page sizes)
 * and its parsed CUPS option string. */
#ifndef VELORA_CUPS_UTIL_H
#define VELORA_CUPS_UTIL_H

#include <stdbool.h>
#include <cups/cups.h>
#include <cups/ppd.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The value of option `name`: the PPD's marked choice first, else the
 * option string's value. `out` must hold `size` + 1 bytes. Returns the
 * value's length, 0 when the option is absent or its value is longer than
 * `size` (logged, nothing copied). A null PPD reads the option string only;
 * no options read the PPD only. */
int get_option_value(ppd_file_t *ppd, int num_options, cups_option_t *options, const char *name, char *out,
                     int size);

bool is_option_selected(ppd_file_t *ppd, int num_options, cups_option_t *options, const char *name,
                        const char *value);

/* The value of PPD attribute `name` into `out` (`size` + 1 bytes); 0 when
 * missing, empty or longer than `size`. */
int get_attr_value(ppd_file_t *ppd, const char *name, char *out, int size);

bool is_ppd_find_option(ppd_file_t *ppd, const char *name);

bool get_ppd_pagesize(ppd_file_t *ppd, const char *size_name, float *width, float *length);

#ifdef __cplusplus
}
#endif

#endif
