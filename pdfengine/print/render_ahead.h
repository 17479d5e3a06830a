/* Renders the pages of a print job on a thread of its own, a few hundred
 * rows ahead of the encoder: while the calling thread encodes one part of a
 * page, the next part (or the next page) is being drawn. Memory stays at a
 * fixed number of row chunks, whatever the page count. */
#ifndef KEST_RENDER_AHEAD_H
#define KEST_RENDER_AHEAD_H

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "ink_images.h"
#include "kest_render.h"
#include "tone_curve.h"

/* One page to draw: the whole page's placement, of which only the part
 * `margin` pixels in from each edge (the printable area) is delivered. */
struct page_plan {
    kest_placement placement;
    int margin;
    const tone_curve *tone; /* applied to the drawn rows; null for none */
    const char *trace;      /* trace text printed on the page; null for none */
    int trace_height;       /* its letter size in pixels */
    int printable_width() const;
    int printable_height() const;
};

/* Printable rows first_row .. first_row + rows - 1 of page `page`, as the
 * images of their marked areas (placed relative to first_row), whose pixels
 * lie in `pixels`. `rows` is 0 for a page without printable rows. A chunk
 * with `last_of_page` set closes its page. */
struct row_chunk {
    int page = 0;
    int first_row = 0;
    int rows = 0;
    std::vector<ink_image> images;
    unsigned char *pixels = nullptr;
    unsigned char *buffer = nullptr; /* what goes back to the pool */
    bool last_of_page = false;
};

class render_ahead {
public:
    /* The document is used only by the render thread from start() on.
     * `buffers` chunks of `chunk_rows` rows (of the widest page) exist at
     * once. */
    render_ahead(kest_document *doc, std::vector<page_plan> pages, int chunk_rows, int band_rows,
                 int buffers);
    ~render_ahead();
    render_ahead(const render_ahead &) = delete;
    render_ahead &operator=(const render_ahead &) = delete;

    bool start();
    /* The next chunk in page and row order, its marked areas found and
     * packed (on the calling thread). False when the pages are done,
     * rendering failed (failed() tells) or a stop was requested. */
    bool next(row_chunk *chunk);
    /* Hands the chunk's pixels back for the next rows. */
    void release(const row_chunk &chunk);
    bool failed() const;

private:
    void run();
    unsigned char *take_buffer();
    void finish(bool failed);
    bool quitting() const;

    kest_document *doc_;
    std::vector<page_plan> pages_;
    int chunk_rows_;
    int band_rows_;
    size_t stride_ = 0;
    std::vector<std::vector<unsigned char>> storage_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<row_chunk> ready_;
    std::vector<unsigned char *> free_;
    bool done_ = false;
    bool failed_ = false;
    bool quit_ = false;
    std::thread thread_;
};

#endif
