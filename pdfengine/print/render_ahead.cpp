/*
 * A render thread draws each page's printable rows a chunk at a time into a fixed pool of buffers
 * and queues them in page and row order. The calling thread takes them with next(), which finds
 * their marked areas, and hands each buffer back with release() for later rows. All shared state
 * (the free pool, the ready queue, the done, failed and quit flags) sits under mutex_. start()
 * must come before next(). The destructor sets quit_ and joins the thread. Waits poll the stop
 * flag because a signal handler cannot wake them.
 */
#include "render_ahead.h"

#include <algorithm>
#include <chrono>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>

#include "render_stop.h"

namespace {

// A stop comes from a signal handler, which cannot wake a waiting thread:
// waits look at the stop flag this often.
constexpr auto kStopPoll = std::chrono::milliseconds(20);

} // namespace

int page_plan::printable_width() const
{
    // Never negative: a canvas 150 wide with a margin of 100 gives max(0, -50) = 0, which run()
    // treats as a page without printable rows.
    return std::max(0, placement.canvas_width - 2 * margin);
}

int page_plan::printable_height() const
{
    return std::max(0, placement.canvas_height - 2 * margin);
}

render_ahead::render_ahead(kest_document *doc, std::vector<page_plan> pages, int chunk_rows,
                           int band_rows, int buffers)
    : doc_(doc), pages_(std::move(pages)), chunk_rows_(chunk_rows), band_rows_(band_rows)
{
    // stride_ becomes the widest page's row in bytes, so any buffer in the pool can hold a chunk
    // of any page.
    for (const page_plan &p : pages_) {
        size_t row = static_cast<size_t>(p.placement.canvas_width) * p.placement.colour;
        if (row > stride_)
            stride_ = row;
    }
    storage_.resize(static_cast<size_t>(buffers));
}

render_ahead::~render_ahead()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

bool render_ahead::start()
{
    try {
        // Buffers are sized here rather than in the constructor, so a failed allocation is caught
        // below and start() returns false.
        for (auto &buf : storage_) {
            // The rows as drawn; their marked areas are packed over them.
            buf.resize(stride_ * static_cast<size_t>(chunk_rows_));
            free_.push_back(buf.data());
        }
        // Signals are for the calling thread: the render thread only draws.
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &old);
        thread_ = std::thread(&render_ahead::run, this);
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    } catch (const std::exception &e) {
        fprintf(stderr, "DEBUG: Unable to start the page renderer: %s\n", e.what());
        return false;
    }
    return true;
}

unsigned char *render_ahead::take_buffer()
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The timed wait lets a stop be noticed within kStopPoll even though nothing notifies on it.
    while (free_.empty() && !quit_ && !render_stop_requested())
        changed_.wait_for(lock, kStopPoll);
    // Null only when quitting or stopping with the pool empty; run() treats that as the end.
    if (free_.empty())
        return nullptr;
    unsigned char *buf = free_.back();
    free_.pop_back();
    return buf;
}

bool render_ahead::quitting() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return quit_;
}

void render_ahead::finish(bool failed)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
        failed_ = failed;
    }
    changed_.notify_all();
}

void render_ahead::run()
{
    for (size_t index = 0; index < pages_.size(); ++index) {
        const page_plan &plan = pages_[index];
        const kest_placement &pl = plan.placement;
        int page = static_cast<int>(index);
        int rows_total = plan.printable_height();
        // Rows use this page's own width, not stride_, so a narrower page packs its rows tightly
        // in the larger buffer.
        size_t full_stride = static_cast<size_t>(pl.canvas_width) * pl.colour;
        kest_page_raster *raster = nullptr;
        if (rows_total > 0 && plan.printable_width() > 0) {
            raster = kest_page_raster_new(doc_, page, &pl);
            if (!raster) {
                fprintf(stderr, "ERROR: Unable to read page %d of the document.\n", page + 1);
                finish(true);
                return;
            }
            if (plan.trace)
                kest_page_raster_set_trace(raster, plan.trace, plan.trace_height, plan.margin);
            render_stop_watch(raster);
        } else {
            // A page without printable area still passes once through the loop below, which queues
            // a chunk with rows 0, no buffer and last_of_page set, so the consumer still sees the
            // page close.
            rows_total = 0;
        }
        int row = 0;
        do {
            row_chunk chunk;
            chunk.page = page;
            chunk.first_row = row;
            // For example, 1100 printable rows in 512-row chunks give 512, 512 and 76; the last
            // sets last_of_page because 1024 + 76 >= 1100.
            chunk.rows = std::min(chunk_rows_, rows_total - row);
            chunk.last_of_page = row + chunk.rows >= rows_total;
            if (chunk.rows > 0) {
                chunk.buffer = take_buffer();
                // The raster covers the whole canvas, so the band starts margin rows down.
                if (!chunk.buffer || kest_page_raster_band(raster, plan.margin + row, chunk.rows,
                                                           chunk.buffer, full_stride) != 0) {
                    // A failure caused by a stop or by the destructor is not reported as an error,
                    // and finish() records no failure for it.
                    bool stopped = render_stop_requested() || quitting();
                    if (chunk.buffer)
                        release(chunk);
                    if (!stopped)
                        fprintf(stderr, "ERROR: Unable to render page %d.\n", page + 1);
                    render_stop_watch(nullptr);
                    kest_page_raster_free(raster);
                    finish(!stopped);
                    return;
                }
                if (plan.tone)
                    apply_tone_curve(plan.tone, chunk.buffer, full_stride * chunk.rows);
            }
            row += chunk.rows;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                ready_.push_back(std::move(chunk));
            }
            changed_.notify_all();
        } while (row < rows_total);
        if (raster) {
            render_stop_watch(nullptr);
            kest_page_raster_free(raster);
        }
    }
    finish(false);
}

bool render_ahead::next(row_chunk *chunk)
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (ready_.empty() && !done_ && !render_stop_requested())
        changed_.wait_for(lock, kStopPoll);
    // A stop ends delivery even when chunks are ready.
    if (ready_.empty() || render_stop_requested())
        return false;
    *chunk = std::move(ready_.front());
    ready_.pop_front();
    lock.unlock();
    // Drawing takes longer than encoding: the marked areas are found on
    // the encoding thread, which keeps the two threads about equally busy.
    // The margins are drawn but never read.
    if (chunk->rows > 0) {
        const page_plan &plan = pages_[static_cast<size_t>(chunk->page)];
        size_t bpp = static_cast<size_t>(plan.placement.colour);
        chunk->pixels = chunk->buffer;
        // The start skips the left margin and the stride steps a full canvas row, while only
        // printable_width bytes per row are scanned; the packed images are written back over the
        // same buffer.
        find_ink_images(chunk->buffer + static_cast<size_t>(plan.margin) * bpp, chunk->rows,
                        static_cast<size_t>(plan.placement.canvas_width) * bpp,
                        static_cast<size_t>(plan.printable_width()) * bpp, plan.placement.colour,
                        band_rows_, chunk->pixels, &chunk->images);
    }
    return true;
}

void render_ahead::release(const row_chunk &chunk)
{
    // Chunks of pages without printable rows carry no buffer.
    if (!chunk.buffer)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(chunk.buffer);
    }
    changed_.notify_all();
}

bool render_ahead::failed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
}
