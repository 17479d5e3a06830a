/* The writer thread of gdifilter: codes the rows of each page as they come
 * and writes the page once it is whole. */
#include "gdi_page_pipe.h"

#include <signal.h>
#include <stdlib.h>

namespace {

/* Hand-overs of a page that may wait to be coded: enough to keep both
 * threads busy, few enough that the page image never piles up. */
const int kMaxQueued = 2;

/* The keep-alive signal goes to the writer: its two bytes may then only
 * fall between the writer's own commands (see g_ismiddlepage). */
void route_keepalive(int how)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGALRM);
    pthread_sigmask(how, &set, nullptr);
}

/* Takes the first hand-over of the page's queue and codes it; called and
 * returns with the lock held. Rows of a page that cannot be coded (or
 * written) are only freed. */
void code_first(GDI_PAGE_PIPE *pipe, GDI_PIPE_PAGE *page)
{
    GDI_PIPE_ROWS *r = page->queue;
    page->queue = r->next;
    if (!page->queue)
        page->queueEnd = nullptr;
    page->queued--;
    page->coding++;
    pthread_cond_broadcast(&pipe->changed);
    const bool skip = page->lost || pipe->stopped;
    pthread_mutex_unlock(&pipe->lock);
    const bool coded = skip || Prnt_CodeRows(&page->code, r->first, r->rows, r->count);
    free(r->rows);
    free(r);
    pthread_mutex_lock(&pipe->lock);
    page->lost = page->lost || !coded;
    page->coding--;
    pthread_cond_broadcast(&pipe->changed);
}

/* Codes the page's rows until it is ended and every row is coded; called
 * and returns with the lock held. */
void code_page(GDI_PAGE_PIPE *pipe, GDI_PIPE_PAGE *page)
{
    for (;;) {
        if (page->queue)
            code_first(pipe, page);
        else if (page->ended && page->coding == 0)
            return;
        else
            pthread_cond_wait(&pipe->changed, &pipe->lock);
    }
}

void *writer_body(void *arg)
{
    GDI_PAGE_PIPE *pipe = static_cast<GDI_PAGE_PIPE *>(arg);
    route_keepalive(SIG_UNBLOCK);
    pthread_mutex_lock(&pipe->lock);
    for (;;) {
        while (!pipe->waiting && !pipe->closing)
            pthread_cond_wait(&pipe->changed, &pipe->lock);
        GDI_PIPE_PAGE *page = pipe->waiting;
        if (!page)
            break;
        pipe->waiting = nullptr;
        /* Under the lock (it is quick): the main thread codes only pages
         * set up. */
        page->lost = !Prnt_InitPageCode(&page->code, &page->send, page->platform);
        pipe->current = page;
        pthread_cond_broadcast(&pipe->changed);
        code_page(pipe, page);
        /* Every row is in: the page is the writer's alone from here on. */
        pipe->current = nullptr;
        const bool write = page->complete && !pipe->stopped;
        pthread_mutex_unlock(&pipe->lock);
        int ok = 1;
        if (write)
            ok = pipe->write(pipe->job, page);
        else
            pipe->drop(pipe->job, page);
        pthread_mutex_lock(&pipe->lock);
        if (!ok) {
            pipe->stopped = 1;
            pthread_cond_broadcast(&pipe->changed);
        }
    }
    pthread_mutex_unlock(&pipe->lock);
    return nullptr;
}

} // namespace

extern "C" int gdi_pipe_start(GDI_PAGE_PIPE *pipe, gdi_pipe_write write, gdi_pipe_drop drop, void *job)
{
    pipe->waiting = pipe->current = nullptr;
    pipe->closing = pipe->stopped = 0;
    pipe->write = write;
    pipe->drop = drop;
    pipe->job = job;
    if (pthread_mutex_init(&pipe->lock, nullptr) != 0)
        return 0;
    if (pthread_cond_init(&pipe->changed, nullptr) != 0) {
        pthread_mutex_destroy(&pipe->lock);
        return 0;
    }
    if (pthread_create(&pipe->thread, nullptr, writer_body, pipe) != 0) {
        pthread_cond_destroy(&pipe->changed);
        pthread_mutex_destroy(&pipe->lock);
        return 0;
    }
    route_keepalive(SIG_BLOCK);
    return 1;
}

extern "C" void gdi_pipe_post(GDI_PAGE_PIPE *pipe, GDI_PIPE_PAGE *page)
{
    page->queue = page->queueEnd = nullptr;
    page->queued = page->coding = page->lost = page->ended = page->complete = 0;
    pthread_mutex_lock(&pipe->lock);
    while (pipe->waiting)
        pthread_cond_wait(&pipe->changed, &pipe->lock);
    pipe->waiting = page;
    pthread_cond_broadcast(&pipe->changed);
    pthread_mutex_unlock(&pipe->lock);
}

extern "C" int gdi_pipe_add_rows(GDI_PAGE_PIPE *pipe, GDI_PIPE_PAGE *page, unsigned char *rows, unsigned long first,
                                 unsigned long count)
{
    GDI_PIPE_ROWS *r = static_cast<GDI_PIPE_ROWS *>(malloc(sizeof(GDI_PIPE_ROWS)));
    pthread_mutex_lock(&pipe->lock);
    while (r && page->queued >= kMaxQueued && !pipe->stopped) {
        if (page->platform == PLATFORM_Z && page == pipe->current)
            code_first(pipe, page);
        else
            pthread_cond_wait(&pipe->changed, &pipe->lock);
    }
    const bool open = r && !pipe->stopped;
    if (open) {
        r->rows = rows;
        r->first = first;
        r->count = count;
        r->next = nullptr;
        if (page->queueEnd)
            page->queueEnd->next = r;
        else
            page->queue = r;
        page->queueEnd = r;
        page->queued++;
        pthread_cond_broadcast(&pipe->changed);
    }
    pthread_mutex_unlock(&pipe->lock);
    if (!open) {
        free(r);
        free(rows);
    }
    return open ? 1 : 0;
}

extern "C" void gdi_pipe_end_page(GDI_PAGE_PIPE *pipe, GDI_PIPE_PAGE *page, int complete)
{
    pthread_mutex_lock(&pipe->lock);
    page->complete = complete;
    page->ended = 1;
    pthread_cond_broadcast(&pipe->changed);
    pthread_mutex_unlock(&pipe->lock);
}

extern "C" int gdi_pipe_stopped(GDI_PAGE_PIPE *pipe)
{
    pthread_mutex_lock(&pipe->lock);
    const int stopped = pipe->stopped;
    pthread_mutex_unlock(&pipe->lock);
    return stopped;
}

extern "C" void gdi_pipe_finish(GDI_PAGE_PIPE *pipe)
{
    pthread_mutex_lock(&pipe->lock);
    pipe->closing = 1;
    pthread_cond_broadcast(&pipe->changed);
    pthread_mutex_unlock(&pipe->lock);
    pthread_join(pipe->thread, nullptr);
    pthread_cond_destroy(&pipe->changed);
    pthread_mutex_destroy(&pipe->lock);
    route_keepalive(SIG_UNBLOCK);
}
