/* Renders and encodes the pages of a print job on two threads of their own,
 * a page at a time each (the last page, which has no next one to go beside,
 * in two halves): a worker draws its rows a chunk at a time, finds the marked
 * areas and has the encoder turn them into PCL XL, which it collects in
 * memory. The calling thread sends the collected pieces in page and row
 * order. Memory stays at a fixed number of row chunks and a bounded amount of
 * collected stream per worker, whatever the page count. */
#ifndef KEST_PAGE_WORKERS_H
#define KEST_PAGE_WORKERS_H

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "encoder_calls.h"
#include "kest_render.h"
#include "tone_curve.h"

/* One page to draw: the whole page's placement, of which only the part
 * `margin` pixels in from each edge (the printable area) is printed. */
struct page_plan {
    kest_placement placement;
    int margin;
    const tone_curve *tone; /* applied to the drawn rows; null for none */
    const char *trace;      /* trace text printed on the page; null for none */
    int trace_height;       /* its letter size in pixels */
    int printable_width() const;
    int printable_height() const;
};

/* Part of a page's stream: the bytes the encoder sent for some of its marked
 * areas, and the sizes of its SendData calls, so that the writer sends them
 * in the very same calls. A piece with `last_of_page` set closes its page. */
struct stream_piece {
    int task = 0; /* see page_workers::task */
    bool last_of_task = false;
    bool last_of_page = false;
    std::vector<unsigned char> bytes;
    std::vector<int> sends;
};

class page_workers {
public:
    /* The document is used only by the workers, one at a time, from start()
     * on. `job` is the job's device record once the job is set up: each
     * worker encodes with a copy of it. Chunks are `chunk_rows` rows, their
     * marked areas at most `band_rows` high. */
    page_workers(kest_document *doc, std::vector<page_plan> pages, const encoder_calls *enc,
                 const _tag_PDEVDATA *job, int chunk_rows, int band_rows);
    ~page_workers();
    page_workers(const page_workers &) = delete;
    page_workers &operator=(const page_workers &) = delete;

    bool start();
    /* The next piece of page `page`, whose earlier pieces were all taken.
     * False when rendering failed at this page (failed() tells) or a stop
     * was requested. */
    bool next(int page, stream_piece *piece);
    /* Hands a sent piece's memory back for later pieces. */
    void recycle(stream_piece *piece);
    bool failed() const;

private:
    /* Printable rows first_row .. end_row - 1 of a page, drawn by one worker
     * in chunks from first_row (a whole number of chunks from the top). */
    struct task {
        int page;
        int first_row;
        int end_row;
        bool closes_page;
    };
    struct worker;
    void run(worker *w);
    bool print_rows(worker *w, int index);
    bool encode_chunk(worker *w, const page_plan &plan, int first_row, int rows);
    bool push(worker *w, bool last_of_task);
    bool give_up(int index);

    kest_document *doc_;
    std::vector<page_plan> pages_;
    std::vector<task> tasks_;
    const encoder_calls *enc_;
    int chunk_rows_;
    int band_rows_;
    size_t stride_ = 0;
    std::vector<worker> workers_;

    std::mutex doc_mutex_; /* the document's context: one worker at a time */
    mutable std::mutex mutex_;
    // Each side is woken only for what it waits for: a wake-up costs the
    // other side its processor on two cores, and pieces come thousands a job.
    std::condition_variable piece_ready_; /* the writer waits for the piece it sends next */
    std::condition_variable room_;        /* workers wait for room in their queue */
    std::vector<stream_piece> spare_;
    int next_task_ = 0;    /* the next to start */
    int sending_task_ = 0; /* the one the writer takes pieces of */
    int failed_task_ = -1; /* the first that could not be printed */
    bool quit_ = false;
};

#endif
