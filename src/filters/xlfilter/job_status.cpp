/*
 * Holds the process's single job-status record and writes it to the status monitor's FIFO.
 * fill_current_job_info must run first so the record carries the queue, job id and user.
 * cancel_job_via_status_monitor then writes it, and do_cancel_flag stops any later call from
 * writing it again.
 */
#include "job_status.h"

#include "kest_paths.h"
#include "kest_text.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// 256 + 4 + 32 + 128 bytes: resizing a field fails this check at build time.
static_assert(sizeof(current_job_info) == 420, "the status monitor reads 420 bytes");

current_job_info g_current_job_info;
int do_cancel_flag = 0;

void fill_current_job_info(const char *printer_name, const char *job_id, const char *user_name)
{
    memset(&g_current_job_info, 0, sizeof g_current_job_info);
    kest_copy_text(g_current_job_info.printer_name, sizeof g_current_job_info.printer_name,
                   printer_name);
    g_current_job_info.job_id = job_id ? static_cast<int32_t>(atoi(job_id)) : 0;
    kest_copy_text(g_current_job_info.job_status, sizeof g_current_job_info.job_status, "do_cancel");
    kest_copy_text(g_current_job_info.user_name, sizeof g_current_job_info.user_name, user_name);
}

void cancel_job_via_status_monitor(void)
{
    if (do_cancel_flag)
        return;
    char path[1024];
    if (!kest_path(KEST_STATUS_FIFO, path, sizeof path))
        return;
    // The record carries the user name: write it only into the monitor's
    // FIFO itself, never through a link planted in its place.
    int fd = open(path, O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
        close(fd);
        return;
    }
    ssize_t n = write(fd, &g_current_job_info, sizeof g_current_job_info);
    // Any positive count marks the record delivered. After a failed write the flag stays 0, so a
    // later call tries again.
    if (n > 0) {
        do_cancel_flag = 1;
        close(fd);
        fprintf(stderr, "DEBUG: Write successful.\n");
    } else {
        fprintf(stderr, "DEBUG: Failed to write pipe with error %d \n", errno);
        close(fd);
    }
}
