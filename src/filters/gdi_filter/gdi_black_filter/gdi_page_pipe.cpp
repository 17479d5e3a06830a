/* The writer thread of gdifilter and the sharing of a page's coding. */
#include "gdi_page_pipe.h"

#include <signal.h>
#include <stdlib.h>

namespace {

/* The keep-alive signal goes to the writer: its two bytes may then only
 * fall between the writer's own commands (see g_ismiddlepage). */
void route_keepalive(int how)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGALRM);
    pthread_sigmask(how, &set, nullptr);
}

/* Codes one unclaimed piece of `page`; called and returns with the lock held.
 * False when every piece is claimed already. */
bool code_one_piece(GDI_PAGE_PIPE *pipe, GDI_PIPE_PAGE *page)
{
    if (!page || page->next >= page->code.pieces)
        return false;
    const int k = page->next++;
    pthread_mutex_unlock(&pipe->lock);
    Prnt_CodePiece(&page->code, k);
    pthread_mutex_lock(&pipe->lock);
    if (++page->done == page->code.pieces) {
        free(page->img);
        page->img = nullptr;
    }
    pthread_cond_broadcast(&pipe->changed);
    return true;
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
        pthread_cond_broadcast(&pipe->changed);
        if (pipe->stopped) {
            pthread_mutex_unlock(&pipe->lock);
            pipe->drop(pipe->job, page);
            pthread_mutex_lock(&pipe->lock);
            continue;
        }
        /* Under the lock (it is quick): the main thread may look at the pieces. */
        if (!Prnt_InitPageCode(&page->code, &page->send, page->platform)) {
            free(page->img);
            page->img = nullptr;
        }
        pipe->current = page;
        while (code_one_piece(pipe, page)) {
        }
        while (page->done < page->code.pieces)
            pthread_cond_wait(&pipe->changed, &pipe->lock);
        /* Coded: the page is the writer's alone from here on. */
        pipe->current = nullptr;
        pthread_cond_broadcast(&pipe->changed);
        pthread_mutex_unlock(&pipe->lock);
        const int ok = pipe->write(pipe->job, page);
        pthread_mutex_lock(&pipe->lock);
        if (!ok) {
            pipe->stopped = 1;
            pthread_cond_broadcast(&pipe->changed);
        }
    }
    pthread_mutex_unlock(&pipe->lock);
    return nullptr;
}

/* Until the writer holds no image: codes pieces of its page meanwhile.
 * Called and returns with the lock held. */
void help_until_coded(GDI_PAGE_PIPE *pipe)
{
    while (pipe->waiting || pipe->current) {
        if (!code_one_piece(pipe, pipe->current))
            pthread_cond_wait(&pipe->changed, &pipe->lock);
    }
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

extern "C" void gdi_pipe_wait_for_room(GDI_PAGE_PIPE *pipe)
{
    pthread_mutex_lock(&pipe->lock);
    while (pipe->waiting) {
        if (!code_one_piece(pipe, pipe->current))
            pthread_cond_wait(&pipe->changed, &pipe->lock);
    }
    pthread_mutex_unlock(&pipe->lock);
}

extern "C" int gdi_pipe_post(GDI_PAGE_PIPE *pipe, GDI_PIPE_PAGE *page)
{
    pthread_mutex_lock(&pipe->lock);
    while (pipe->waiting)
        pthread_cond_wait(&pipe->changed, &pipe->lock);
    const int open = !pipe->stopped;
    if (open) {
        page->next = page->done = 0;
        pipe->waiting = page;
        pthread_cond_broadcast(&pipe->changed);
    }
    pthread_mutex_unlock(&pipe->lock);
    if (!open)
        pipe->drop(pipe->job, page);
    return open;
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
    help_until_coded(pipe); /* the last page, too, is coded on both threads */
    pipe->closing = 1;
    pthread_cond_broadcast(&pipe->changed);
    pthread_mutex_unlock(&pipe->lock);
    pthread_join(pipe->thread, nullptr);
    pthread_cond_destroy(&pipe->changed);
    pthread_mutex_destroy(&pipe->lock);
    route_keepalive(SIG_UNBLOCK);
}
