#include "render_stop.h"

#include <atomic>
#include <sched.h>

namespace {

std::atomic<bool> g_stop{false};
std::atomic<kest_page_raster *> g_watched[kRenderStopSlots] = {};
std::atomic<int> g_requests_in_flight{0};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
                  std::atomic<kest_page_raster *>::is_always_lock_free,
              "used from a signal handler");

} // namespace

void render_stop_request(void)
{
    g_stop.store(true);
    g_requests_in_flight.fetch_add(1);
    for (auto &watched : g_watched)
        if (kest_page_raster *raster = watched.load())
            kest_page_raster_stop(raster);
    g_requests_in_flight.fetch_sub(1);
}

bool render_stop_requested(void)
{
    return g_stop.load();
}

void render_stop_reset(void)
{
    g_stop.store(false);
}

void render_stop_watch(int slot, kest_page_raster *raster)
{
    g_watched[slot].store(raster);
    // A request that picked up the old raster may still be using it. The
    // request runs on another thread (or interrupted this one and is over).
    if (!raster)
        while (g_requests_in_flight.load() != 0)
            sched_yield();
}
