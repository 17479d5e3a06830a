/* gdifilter's two-thread page pipe: the main thread renders and converts a
 * page band by band while a writer thread codes the rows it hands over and,
 * once a page is whole, writes it to the device. The page image never
 * exists whole: the writer codes and frees each stripe of rows as it comes,
 * and while more than a few wait, the main thread codes them too where the
 * family's stripes are images of their own (PLATFORM_Z), or waits. At most
 * one page waits ahead of the one the writer holds. */
#ifndef GDI_PAGE_PIPE_H
#define GDI_PAGE_PIPE_H

#include <pthread.h>

#include "prnt.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Device rows handed to the writer (allocated with malloc, freed by the pipe). */
typedef struct GDI_PIPE_ROWS {
    unsigned char *rows;
    unsigned long first; /* the page's row of rows[0] */
    unsigned long count;
    struct GDI_PIPE_ROWS *next;
} GDI_PIPE_ROWS;

/* One page on its way to the device. The caller fills send (no sendImgBuf),
 * platform and user; the writer sets up code when it takes the page
 * (Prnt_InitPageCode: code.piece is NULL when that failed), and the rows
 * are coded as they come. */
typedef struct {
    GDI_SEND_PAGE_PARAM send;
    int platform;
    void *user;
    GDI_PAGE_CODE code;
    GDI_PIPE_ROWS *queue; /* rows not yet coded, under the pipe's lock */
    GDI_PIPE_ROWS *queueEnd;
    int queued;   /* entries in queue */
    int coding;   /* entries taken from the queue and being coded */
    int lost;     /* rows could not be coded: the rest are only freed */
    int ended;    /* gdi_pipe_end_page was called */
    int complete; /* ... with every row handed over */
} GDI_PIPE_PAGE;

/* Writes one coded page (called on the writer thread, in page order) and
 * releases it. Returns 0 when the job cannot go on: the pages still waiting
 * are then handed to `drop` unwritten, as are pages ended incomplete. */
typedef int (*gdi_pipe_write)(void *job, GDI_PIPE_PAGE *page);
typedef void (*gdi_pipe_drop)(void *job, GDI_PIPE_PAGE *page);

typedef struct {
    pthread_mutex_t lock;
    pthread_cond_t changed;
    pthread_t thread;
    GDI_PIPE_PAGE *waiting; /* posted, not yet taken by the writer */
    GDI_PIPE_PAGE *current; /* being coded or written */
    int closing;
    int stopped; /* a write failed */
    gdi_pipe_write write;
    gdi_pipe_drop drop;
    void *job;
} GDI_PAGE_PIPE;

/* Starts the writer thread. Returns 1, or 0 when it cannot be started. */
int gdi_pipe_start(GDI_PAGE_PIPE *pipe, gdi_pipe_write write, gdi_pipe_drop drop, void *job);
/* Queues a page before its rows (waiting while another page waits to be
 * taken). The page belongs to the pipe from here on, but stays open for
 * gdi_pipe_add_rows until gdi_pipe_end_page. */
void gdi_pipe_post(GDI_PAGE_PIPE *pipe, GDI_PIPE_PAGE *page);
/* Hands `count` rows of the page from row `first` (`rows`, from malloc;
 * whole 256-row stripes, in order) to the writer, coding or waiting while a
 * few hand-overs still wait to be coded. Returns 0 (rows freed) once the
 * writer stopped. */
int gdi_pipe_add_rows(GDI_PAGE_PIPE *pipe, GDI_PIPE_PAGE *page, unsigned char *rows, unsigned long first,
                      unsigned long count);
/* Closes the page: `complete` 1 when every row was handed over (it is then
 * written), 0 to drop it. The caller must not touch the page afterwards. */
void gdi_pipe_end_page(GDI_PAGE_PIPE *pipe, GDI_PIPE_PAGE *page, int complete);
/* 1 once a write failed. */
int gdi_pipe_stopped(GDI_PAGE_PIPE *pipe);
/* Writes what is queued and ends the writer thread. */
void gdi_pipe_finish(GDI_PAGE_PIPE *pipe);

#ifdef __cplusplus
}
#endif

#endif
