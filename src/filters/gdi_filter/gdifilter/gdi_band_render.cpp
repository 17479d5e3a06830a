/* Band rendering ahead of the conversion, on a second thread. */
#include "gdi_band_render.h"

#include <signal.h>
#include <stdlib.h>

#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

namespace {

// The number of band buffers, and so the furthest the worker may draw past the last released band:
// with two slots, band 5 waits until released reaches 4.
const int kSlots = 2;

} // namespace

// State shared by the worker and the caller, guarded by lock; released never exceeds taken, and
// taken never exceeds rendered.
struct GdiBandRender {
    VELORA_PAGE_BANDS *bands = nullptr;
    int width = 0, height = 0, bandRows = 0, count = 0;
    unsigned char *slot[kSlots] = {};
    std::mutex lock;
    std::condition_variable changed;
    int rendered = 0; /* bands drawn */
    int taken = 0;    /* bands handed to the caller */
    int released = 0; /* bands the caller is done with */
    bool failed = false, stop = false;
    std::thread worker;

    // Every band has bandRows rows except the last, which gets the remainder: with height 1000 and
    // 256-row bands, band 3 has 232 rows.
    int rows_of(int band) const { return height - band * bandRows < bandRows ? height - band * bandRows : bandRows; }

    void run()
    {
        /* Signals are the main thread's business (cancel, keep-alive). */
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        for (int band = 0; band < count; ++band) {
            {
                std::unique_lock<std::mutex> hold(lock);
                // Waits until this band's slot is free, that is, until the caller has released the
                // band that used it kSlots bands earlier.
                changed.wait(hold, [&] { return stop || band - released < kSlots; });
                if (stop)
                    return;
            }
            // Renders outside the lock, so the caller can convert the other slot in the meantime;
            // the band goes into slot band % kSlots, width bytes a row.
            const bool ok = VELORA_RenderPageBand(bands, band * bandRows, rows_of(band), slot[band % kSlots],
                                                  static_cast<size_t>(width)) == 0;
            std::lock_guard<std::mutex> hold(lock);
            if (!ok) {
                // A render failure ends the worker, and setting failed wakes a waiting next call
                // so that it returns 0 instead of blocking.
                failed = true;
                changed.notify_all();
                return;
            }
            rendered = band + 1;
            changed.notify_all();
        }
    }
};

GdiBandRender *gdi_band_render_start(VELORA_PAGE_BANDS *bands, int width, int height, int band_rows)
{
    if (!bands || width <= 0 || height <= 0 || band_rows <= 0)
        return nullptr;
    auto *r = new (std::nothrow) GdiBandRender;
    if (!r)
        return nullptr;
    r->bands = bands;
    r->width = width;
    r->height = height;
    // A page shorter than one band becomes a single band.
    r->bandRows = band_rows < height ? band_rows : height;
    // Rounds up: 1000 rows in 256-row bands gives 4 bands.
    r->count = (height + r->bandRows - 1) / r->bandRows;
    bool ok = true;
    // If an allocation fails, the remaining slots stay null; free accepts null, so the cleanup
    // below can free every slot.
    for (unsigned char *&s : r->slot)
        ok = ok && (s = static_cast<unsigned char *>(malloc(static_cast<size_t>(width) * r->bandRows))) != nullptr;
    if (ok) {
        try {
            // Creating the thread can throw when no thread is available, and that case becomes a
            // NULL return.
            r->worker = std::thread([r] { r->run(); });
        } catch (...) {
            ok = false;
        }
    }
    if (!ok) {
        for (unsigned char *s : r->slot)
            free(s);
        delete r;
        return nullptr;
    }
    return r;
}

int gdi_band_render_next(GdiBandRender *r, int *first_row, int *rows, const unsigned char **pixels)
{
    std::unique_lock<std::mutex> hold(r->lock);
    if (r->taken == r->count)
        return 0;
    // After a failure, bands that were already drawn are still handed out before next returns 0.
    r->changed.wait(hold, [&] { return r->failed || r->rendered > r->taken; });
    if (r->rendered <= r->taken)
        return 0;
    const int band = r->taken++;
    *first_row = band * r->bandRows;
    *rows = r->rows_of(band);
    *pixels = r->slot[band % kSlots];
    return 1;
}

void gdi_band_render_done(GdiBandRender *r)
{
    std::lock_guard<std::mutex> hold(r->lock);
    // Releases every band taken so far, which frees their slots, and wakes the worker to check its
    // wait again.
    r->released = r->taken;
    r->changed.notify_all();
}

int gdi_band_render_finish(GdiBandRender *r)
{
    if (!r)
        return 0;
    {
        std::lock_guard<std::mutex> hold(r->lock);
        // The worker sees stop at its next wait, so a band that is being drawn is finished first.
        r->stop = true;
        r->changed.notify_all();
    }
    r->worker.join();
    // The result is 1 only if no render failed and the caller released all count bands; stopping
    // early gives 0.
    const int complete = !r->failed && r->released == r->count;
    for (unsigned char *s : r->slot)
        free(s);
    delete r;
    return complete;
}
