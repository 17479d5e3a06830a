#include "page_workers.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>

#include "ink_images.h"
#include "render_stop.h"

namespace {

// A stop comes from a signal handler, which cannot wake a waiting thread:
// waits look at the stop flag this often.
constexpr auto kStopPoll = std::chrono::milliseconds(20);
// A worker hands its stream over in pieces of about this size, and goes on
// drawing while at most this much of it waits for the writer: enough for a
// few pages of text or a page of colour photos, so that the worker a page
// ahead seldom waits for the other to finish its page.
constexpr size_t kPieceBytes = 1 << 20;
constexpr size_t kQueueBytes = 8 << 20;
// Sent pieces kept for their memory.
constexpr size_t kSparePieces = 4;

// The encoder's send hook of a worker: the bytes of each SendData call go
// into the piece being collected.
int collect(void *data, const unsigned char *bytes, int count)
{
    auto *piece = static_cast<stream_piece *>(data);
    try {
        piece->bytes.insert(piece->bytes.end(), bytes, bytes + count);
        piece->sends.push_back(count);
    } catch (const std::bad_alloc &) {
        return 0;
    }
    return 1;
}

enum class outcome { done, stopped, failed };

// The raster a worker draws, watched by stops while it exists.
class watched_raster {
public:
    explicit watched_raster(int slot) : slot_(slot) {}
    ~watched_raster()
    {
        if (raster_) {
            render_stop_watch(slot_, nullptr);
            kest_page_raster_free(raster_);
        }
    }
    watched_raster(const watched_raster &) = delete;
    watched_raster &operator=(const watched_raster &) = delete;
    void watch(kest_page_raster *raster)
    {
        raster_ = raster;
        render_stop_watch(slot_, raster);
    }
    kest_page_raster *get() const { return raster_; }

private:
    int slot_;
    kest_page_raster *raster_ = nullptr;
};

} // namespace

struct page_workers::worker {
    int slot = 0;
    std::vector<unsigned char> raw;  // a chunk of rows as drawn
    bool raw_white = false;          // every byte of `raw` is white (0xFF)
    std::vector<unsigned char> comp; // the encoder's buffers
    std::vector<unsigned char> seed;
    std::vector<ink_image> images;
    _tag_PDEVDATA dev{};   // the job's record, sending into `current`
    stream_piece current;  // being collected
    std::deque<stream_piece> queue; // collected, in task order (under mutex_)
    size_t queued_bytes = 0;
    std::thread thread;
};

int page_plan::printable_width() const
{
    return std::max(0, placement.canvas_width - 2 * margin);
}

int page_plan::printable_height() const
{
    return std::max(0, placement.canvas_height - 2 * margin);
}

page_workers::page_workers(kest_document *doc, std::vector<page_plan> pages, const encoder_calls *enc,
                           const _tag_PDEVDATA *job, int chunk_rows, int band_rows)
    : doc_(doc), pages_(std::move(pages)), enc_(enc), chunk_rows_(chunk_rows), band_rows_(band_rows),
      workers_(kRenderStopSlots)
{
    for (size_t i = 0; i < pages_.size(); ++i) {
        const page_plan &p = pages_[i];
        size_t row = static_cast<size_t>(p.placement.canvas_width) * p.placement.colour;
        if (row > stride_)
            stride_ = row;
        const int page = static_cast<int>(i), rows = p.printable_width() > 0 ? p.printable_height() : 0;
        const int chunks = (rows + chunk_rows - 1) / chunk_rows;
        if (i + 1 == pages_.size() && chunks >= 2) {
            const int half = (chunks + 1) / 2 * chunk_rows;
            tasks_.push_back(task{page, 0, half, false});
            tasks_.push_back(task{page, half, rows, true});
        } else {
            tasks_.push_back(task{page, 0, rows, true});
        }
    }
    for (size_t i = 0; i < workers_.size(); ++i) {
        worker &w = workers_[i];
        w.slot = static_cast<int>(i);
        w.dev = *job;
        // Nothing of the job's output is the worker's: its bytes go to the
        // hook, the writer records the collated copy.
        w.dev.cacheBuffer = nullptr;
        w.dev.cacheBufferLen = 0;
        w.dev.cachesize = 0;
        w.dev.savetocollate = false;
        w.dev.collateFile = 0;
        w.dev.sendHook = collect;
        w.dev.sendHookData = &w.current;
    }
}

page_workers::~page_workers()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    room_.notify_all();
    for (worker &w : workers_)
        if (w.thread.joinable())
            w.thread.join();
}

bool page_workers::start()
{
    try {
        for (worker &w : workers_) {
            w.raw.resize(stride_ * static_cast<size_t>(chunk_rows_));
            w.comp.resize(PCLXL_BAND_ROOM(stride_, band_rows_));
            w.seed.resize(stride_);
        }
        // Signals are for the calling thread: the workers only draw.
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &old);
        for (worker &w : workers_)
            w.thread = std::thread(&page_workers::run, this, &w);
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    } catch (const std::exception &e) {
        fprintf(stderr, "DEBUG: Unable to start the page renderer: %s\n", e.what());
        std::lock_guard<std::mutex> lock(mutex_);
        // Pages that are never drawn end the job at its start.
        failed_task_ = 0;
        return false;
    }
    return true;
}

// True when the worker of task `index` should stop: the job is stopped or
// over, or an earlier task failed (nothing after it is sent).
bool page_workers::give_up(int index)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return quit_ || render_stop_requested() || (failed_task_ >= 0 && failed_task_ < index);
}

void page_workers::run(worker *w)
{
    for (;;) {
        int index = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (quit_ || failed_task_ >= 0 || next_task_ >= static_cast<int>(tasks_.size()))
                return;
            index = next_task_++;
        }
        if (render_stop_requested())
            return;
        outcome result = outcome::failed;
        try {
            result = print_rows(w, index) ? outcome::done : (give_up(index) ? outcome::stopped : outcome::failed);
        } catch (const std::exception &e) {
            fprintf(stderr, "DEBUG: Page %d: %s\n", tasks_[static_cast<size_t>(index)].page + 1, e.what());
        }
        if (result == outcome::stopped)
            return;
        if (result == outcome::failed) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (failed_task_ < 0 || index < failed_task_)
                    failed_task_ = index;
            }
            piece_ready_.notify_all();
            room_.notify_all();
            return;
        }
    }
}

// Hands the collected piece to the writer, waiting while too much of this
// worker's stream waits already. False when the piece will never be sent.
bool page_workers::push(worker *w, bool last_of_task)
{
    const int index = w->current.task;
    w->current.last_of_task = last_of_task;
    w->current.last_of_page = last_of_task && tasks_[static_cast<size_t>(index)].closes_page;
    bool wake_writer = false;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        auto abandoned = [&] {
            return quit_ || render_stop_requested() || (failed_task_ >= 0 && failed_task_ < index);
        };
        while (w->queued_bytes >= kQueueBytes && !w->queue.empty() && !abandoned())
            room_.wait_for(lock, kStopPoll);
        if (abandoned())
            return false;
        w->queued_bytes += w->current.bytes.size();
        w->queue.push_back(std::move(w->current));
        // The writer goes on by itself from this task's earlier pieces and
        // from the task before; it waits only for the task it sends.
        wake_writer = index == sending_task_;
        if (!spare_.empty()) {
            w->current = std::move(spare_.back());
            spare_.pop_back();
        } else {
            w->current = stream_piece{};
        }
    }
    if (wake_writer)
        piece_ready_.notify_one();
    w->current.task = index;
    return true;
}

bool page_workers::encode_chunk(worker *w, const page_plan &plan, int first_row, int rows)
{
    const int bpp = plan.placement.colour;
    const size_t stride = static_cast<size_t>(plan.placement.canvas_width) * bpp;
    // The margins are drawn but never sent.
    unsigned char *printable = w->raw.data() + static_cast<size_t>(plan.margin) * bpp;
    // A band at a time, its marked areas coded right after they are found:
    // the band is then still in the processor's cache (a chunk is not).
    for (int top = 0; top < rows; top += band_rows_) {
        unsigned char *band = printable + static_cast<size_t>(top) * stride;
        find_ink_images(band, std::min(band_rows_, rows - top), stride,
                        static_cast<size_t>(plan.printable_width()) * bpp, bpp, band_rows_, &w->images);
        for (const ink_image &r : w->images) {
            TImg img{};
            img.width = r.width;
            img.height = r.height;
            img.dstX = r.width;
            img.dstY = r.height;
            img.bitcount = bpp * 8;
            img.xOffset = r.x;
            img.yOffset = first_row + top + r.y;
            if (enc_->BeginRasterData(&w->dev, &img) <= 0 ||
                enc_->BandRows2PCL(&w->dev, band + r.offset, r.width * bpp, stride, r.height, w->comp.data(),
                                   w->seed.data()) <= 0 ||
                enc_->EndRasterData(&w->dev) <= 0)
                return false;
            if (w->current.bytes.size() >= kPieceBytes && !push(w, false))
                return false;
        }
        // The coded areas held all the ink of the band: whitened while they
        // are in the cache, they leave the band white for the next chunk.
        for (const ink_image &r : w->images)
            for (int y = 0; y < r.height; ++y)
                memset(band + r.offset + static_cast<size_t>(y) * stride, 0xFF, static_cast<size_t>(r.width) * bpp);
    }
    // So do the margins, which may hold ink too.
    const size_t left = std::min(stride, static_cast<size_t>(plan.margin) * bpp);
    const size_t right = std::min(stride, left + static_cast<size_t>(plan.printable_width()) * bpp);
    for (int y = 0; y < rows; ++y) {
        unsigned char *row = w->raw.data() + static_cast<size_t>(y) * stride;
        memset(row, 0xFF, left);
        memset(row + right, 0xFF, stride - right);
    }
    return true;
}

bool page_workers::print_rows(worker *w, int index)
{
    const task &t = tasks_[static_cast<size_t>(index)];
    const page_plan &plan = pages_[static_cast<size_t>(t.page)];
    const kest_placement &pl = plan.placement;
    const size_t full_stride = static_cast<size_t>(pl.canvas_width) * pl.colour;
    watched_raster raster(w->slot);
    w->current.bytes.clear();
    w->current.sends.clear();
    w->current.task = index;
    if (t.end_row > t.first_row) {
        kest_page_raster *drawn = nullptr;
        {
            std::lock_guard<std::mutex> lock(doc_mutex_);
            drawn = kest_page_raster_new(doc_, t.page, &pl);
        }
        if (!drawn) {
            fprintf(stderr, "ERROR: Unable to read page %d of the document.\n", t.page + 1);
            return false;
        }
        if (plan.trace)
            kest_page_raster_set_trace(drawn, plan.trace, plan.trace_height, plan.margin);
        raster.watch(drawn);
    }
    for (int row = t.first_row;;) {
        const int rows = std::min(chunk_rows_, t.end_row - row);
        if (rows > 0) {
            // The chunk is drawn over white rows, which its coding leaves
            // white again: a chunk of rows is cleared only after a failure.
            if (!w->raw_white)
                std::fill(w->raw.begin(), w->raw.end(), 0xFF);
            w->raw_white = false;
            bool drawn = !give_up(index) && kest_page_raster_band_over_white(raster.get(), plan.margin + row, rows,
                                                                             w->raw.data(), full_stride) == 0;
            if (drawn && plan.tone)
                apply_tone_curve(plan.tone, w->raw.data(), full_stride * static_cast<size_t>(rows));
            w->raw_white = drawn && encode_chunk(w, plan, row, rows);
            if (!w->raw_white) {
                if (!give_up(index))
                    fprintf(stderr, "ERROR: Unable to render page %d.\n", t.page + 1);
                return false;
            }
        }
        row += rows;
        if (row >= t.end_row)
            return push(w, true);
        if (!w->current.bytes.empty() && !push(w, false))
            return false;
    }
}

bool page_workers::next(int page, stream_piece *piece)
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (render_stop_requested() || sending_task_ >= static_cast<int>(tasks_.size()) ||
            tasks_[static_cast<size_t>(sending_task_)].page != page)
            return false;
        for (worker &w : workers_) {
            if (!w.queue.empty() && w.queue.front().task == sending_task_) {
                const bool was_full = w.queued_bytes >= kQueueBytes;
                *piece = std::move(w.queue.front());
                w.queue.pop_front();
                w.queued_bytes -= piece->bytes.size();
                if (piece->last_of_task)
                    ++sending_task_;
                lock.unlock();
                if (was_full)
                    room_.notify_all();
                return true;
            }
        }
        // A failed task's earlier pieces were queued before the failure.
        if (failed_task_ >= 0 && failed_task_ <= sending_task_)
            return false;
        piece_ready_.wait_for(lock, kStopPoll);
    }
}

void page_workers::recycle(stream_piece *piece)
{
    piece->bytes.clear();
    piece->sends.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    if (spare_.size() < kSparePieces)
        spare_.push_back(std::move(*piece));
}

bool page_workers::failed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_task_ >= 0;
}
