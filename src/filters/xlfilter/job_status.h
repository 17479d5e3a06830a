/* The job-status record that xlfilter hands to the status monitor once, when
 * the process ends. Its bytes are a wire format: 420 bytes, native order. */
#ifndef XLFILTER_JOB_STATUS_H
#define XLFILTER_JOB_STATUS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _current_job_info {
    char printer_name[256]; /* the CUPS queue (argv[0]) */
    int32_t job_id;
    char job_status[32];    /* "do_cancel" */
    char user_name[128];
} current_job_info;

extern current_job_info g_current_job_info;
/* 1 once the record was delivered; it is delivered at most once. */
extern int do_cancel_flag;

/* Zeroes the record and fills it from the filter's arguments (texts cut to fit). */
void fill_current_job_info(const char *printer_name, const char *job_id, const char *user_name);

/* Writes the record to the status monitor's FIFO; silent when there is no
 * monitor. Registered with atexit. */
void cancel_job_via_status_monitor(void);

#ifdef __cplusplus
}
#endif

#endif
