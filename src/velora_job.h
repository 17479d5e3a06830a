/* The job record of a filter process and the integer job attribute
 * "JobPage" exchanged with the local CUPS scheduler. */
#ifndef VELORA_JOB_H
#define VELORA_JOB_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    int pc_job_cancel;
    int printer_job_cancel;
    int job_id;
    char job_user[512];
    char job_title[512];
    char job_owner[512];
    int job_pages;
    int job_copies;
    int job_printed_num;
} velora_job;

/* Copies below 1 (or not a number) count as 1: CUPS always passes at least
 * one, and later steps divide by it. */
velora_job *init_velora_job(const char *job_id, const char *user, const char *title, const char *copies);
void release_velora_job(velora_job *job);

/* Sets / reads the integer job attribute "JobPage" of job `job_id` on the
 * local scheduler (cupsServer(), so CUPS_SERVER is honoured). 0 on success,
 * -1 on failure; `getJobAttr` leaves `value` unchanged when the job has no
 * such attribute. */
int setJobAttr(int job_id, const char *user_name, int value);
int getJobAttr(int job_id, int *value);

#ifdef __cplusplus
}
#endif

#endif
