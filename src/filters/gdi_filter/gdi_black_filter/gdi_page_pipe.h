/* gdifilter's two-thread page pipe: the main thread renders and converts
 * the next page while a writer thread codes the current one and writes it
 * to the device. At most two page images are alive at a time, the writer's
 * and the one being made: before converting, the main thread waits for the
 * writer to take the page it posted last, coding pieces of the writer's
 * page itself meanwhile, so both processors code while there is nothing to
 * render. */
#ifndef GDI_PAGE_PIPE_H
#define GDI_PAGE_PIPE_H

#include <pthread.h>

#include "prnt.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One page on its way to the device. The caller fills send (its
 * sendImgBuf is img), platform, img and user; the writer sets up code
 * (Prnt_InitPageCode: code.piece is NULL when that failed) and the pipe frees
 * img once every piece is coded. */
typedef struct {
    GDI_SEND_PAGE_PARAM send;
    int platform;
    unsigned char *img;
    void *user;
    GDI_PAGE_CODE code;
    int next; /* pieces claimed, under the pipe's lock */
    int done; /* pieces coded */
} GDI_PIPE_PAGE;

/* Writes one coded page (called on the writer thread, in page order) and
 * releases it (with img, when still set). Returns 0 when the job cannot go on: the pages still waiting
 * are then handed to `drop` unwritten. */
typedef int (*gdi_pipe_write)(void *job, GDI_PIPE_PAGE *page);
typedef void (*gdi_pipe_drop)(void *job, GDI_PIPE_PAGE *page);

typedef struct {
    pthread_mutex_t lock;
    pthread_cond_t changed;
    pthread_t thread;
    GDI_PIPE_PAGE *waiting; /* finished, not yet taken by the writer */
    GDI_PIPE_PAGE *current; /* being coded or written */
    int closing;
    int stopped; /* a write failed */
    gdi_pipe_write write;
    gdi_pipe_drop drop;
    void *job;
} GDI_PAGE_PIPE;

/* Starts the writer thread. Returns 1, or 0 when it cannot be started. */
int gdi_pipe_start(GDI_PAGE_PIPE *pipe, gdi_pipe_write write, gdi_pipe_drop drop, void *job);
/* Returns when the writer has taken the page posted last, so that the next
 * one can be made beside the writer's; codes pieces of the writer's page
 * meanwhile. */
void gdi_pipe_wait_for_room(GDI_PAGE_PIPE *pipe);
/* Queues a page (after gdi_pipe_wait_for_room). Returns 0 when the writer
 * stopped: the page is then dropped. */
int gdi_pipe_post(GDI_PAGE_PIPE *pipe, GDI_PIPE_PAGE *page);
/* 1 once a write failed. */
int gdi_pipe_stopped(GDI_PAGE_PIPE *pipe);
/* Writes what is queued (coding pieces of it meanwhile) and ends the writer thread. */
void gdi_pipe_finish(GDI_PAGE_PIPE *pipe);

#ifdef __cplusplus
}
#endif

#endif
