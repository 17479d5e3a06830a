/* The kest-scan child of the backend: started on a pipe, its page stream
 * read, and stopped so that it never outlives the handle. */
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "kest_backend.h"

extern char **environ;

/* How long a stopped child may take to end its job and clean up. */
#define KEST_STOP_WAIT_MS 30000
/* Pages beyond this many pixels a side are not a page. */
#define KEST_MAX_SIDE 100000

SANE_Status kest_child_start(kest_child *child, char *const argv[])
{
    child->pid = 0;
    child->fd = -1;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return SANE_STATUS_IO_ERROR;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    /* The frontend's other descriptors (devices, sockets) are not the child's. */
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    if (!getenv("SANE_DEBUG_KEST"))
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    /* The frontend's signal set-up is not the child's. */
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0], &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(fds[1]);
    if (error != 0) {
        close(fds[0]);
        kest_debug(1, "cannot start %s: %s", argv[0], strerror(error));
        return SANE_STATUS_IO_ERROR;
    }
    kest_debug(2, "started %s (pid %d)", argv[0], (int)pid);
    child->pid = pid;
    child->fd = fds[0];
    return SANE_STATUS_GOOD;
}

SANE_Status kest_child_read(kest_child *child, SANE_Byte *data, SANE_Int max, SANE_Int *len)
{
    *len = 0;
    if (child->fd < 0)
        return SANE_STATUS_EOF;
    ssize_t got;
    do
        got = read(child->fd, data, (size_t)max);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return SANE_STATUS_IO_ERROR;
    if (got == 0)
        return SANE_STATUS_EOF;
    *len = (SANE_Int)got;
    return SANE_STATUS_GOOD;
}

SANE_Status kest_child_header(kest_child *child, kest_page *page)
{
    /* One short line, read a byte at a time so no page data is taken. */
    char line[128];
    size_t used = 0;
    for (;;) {
        SANE_Byte c;
        SANE_Int got = 0;
        const SANE_Status status = kest_child_read(child, &c, 1, &got);
        if (status != SANE_STATUS_GOOD)
            return used == 0 ? status : SANE_STATUS_IO_ERROR;
        if (c == '\n')
            break;
        if (used + 1 >= sizeof(line))
            return SANE_STATUS_IO_ERROR;
        line[used++] = (char)c;
    }
    line[used] = '\0';
    char tail;
    if (sscanf(line, "kest-page %d %d %d %d %d %d%c", &page->width, &page->height, &page->depth, &page->channels,
               &page->bytes_per_line, &page->dpi, &tail) != 6) {
        kest_debug(1, "bad page header: %s", line);
        return SANE_STATUS_IO_ERROR;
    }
    const int depth_ok = (page->depth == 8 && (page->channels == 1 || page->channels == 3)) ||
                         (page->depth == 1 && page->channels == 1);
    if (!depth_ok || page->width <= 0 || page->height <= 0 || page->width > KEST_MAX_SIDE ||
        page->height > KEST_MAX_SIDE ||
        page->bytes_per_line != (page->width * page->channels * page->depth + 7) / 8) {
        kest_debug(1, "page header out of range: %s", line);
        return SANE_STATUS_IO_ERROR;
    }
    kest_debug(2, "page %dx%d, %d bits x %d", page->width, page->height, page->depth, page->channels);
    return SANE_STATUS_GOOD;
}

SANE_Status kest_status_of_exit(int code)
{
    /* kest-scan exits with the job's status code. */
    switch (code) {
    case 0: return SANE_STATUS_GOOD;
    case 2: return SANE_STATUS_INVAL;   /* a setting the model does not offer */
    case 6: case 14: case 36: case 52: return SANE_STATUS_DEVICE_BUSY;
    case 7: return SANE_STATUS_NO_DOCS;
    case 8: case 24: case 49: return SANE_STATUS_JAMMED;
    case 9: case 35: return SANE_STATUS_COVER_OPEN;
    case 11: case 33: case 34: return SANE_STATUS_NO_MEM;
    case 12: case 17: return SANE_STATUS_CANCELLED;
    case 25: case 38: case 50: return SANE_STATUS_INVAL;
    default: return SANE_STATUS_IO_ERROR;
    }
}

/* waitpid that goes on after interruptions; 1 when the child was reaped. */
static int reap(pid_t pid, int *wstatus, int options)
{
    pid_t done;
    do
        done = waitpid(pid, wstatus, options);
    while (done < 0 && errno == EINTR);
    return done == pid;
}

static void close_stream(kest_child *child)
{
    if (child->fd >= 0)
        close(child->fd);
    child->fd = -1;
}

SANE_Status kest_child_finish(kest_child *child)
{
    close_stream(child);
    if (child->pid <= 0)
        return SANE_STATUS_IO_ERROR;
    int wstatus = 0;
    const int reaped = reap(child->pid, &wstatus, 0);
    child->pid = 0;
    if (!reaped || !WIFEXITED(wstatus)) {
        kest_debug(1, "kest-scan ended by a signal");
        return SANE_STATUS_IO_ERROR;
    }
    kest_debug(2, "kest-scan exited with %d", WEXITSTATUS(wstatus));
    return kest_status_of_exit(WEXITSTATUS(wstatus));
}

void kest_child_stop(kest_child *child)
{
    if (child->pid <= 0) {
        close_stream(child);
        return;
    }
    /* SIGTERM ends the job; closing the stream frees a child blocked in a
     * write, which then ends the job as well. */
    kill(child->pid, SIGTERM);
    close_stream(child);
    int wstatus = 0;
    const struct timespec tick = {0, 10 * 1000 * 1000};
    for (int waited = 0; waited < KEST_STOP_WAIT_MS; waited += 10) {
        if (reap(child->pid, &wstatus, WNOHANG)) {
            child->pid = 0;
            return;
        }
        nanosleep(&tick, NULL);
    }
    kest_debug(1, "kest-scan did not end: killed");
    kill(child->pid, SIGKILL);
    reap(child->pid, &wstatus, 0);
    child->pid = 0;
}
