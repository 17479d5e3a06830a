// The writer thread of gdifilter: pages are written in the order posted,
// each once its rows are all coded (PLATFORM_Z stripes by both threads); a
// page ended incomplete is dropped; a failed write stops the pipe without
// leaving the page loop waiting.
#include "gdi_page_pipe.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

const unsigned long kWidth = 64, kHeight = 600;

struct Log {
    std::vector<std::string> events;
    int failAt = -1; /* the write of this page fails */
};

struct Page {
    GDI_PIPE_PAGE pipe;
    int number;
    Log *log;
};

int write(void *, GDI_PIPE_PAGE *p)
{
    Page *page = static_cast<Page *>(p->user);
    bool whole = p->code.piece != nullptr;
    for (int k = 0; whole && k < p->code.pieces; k++)
        whole = p->code.piece[k].done && !p->code.piece[k].failed;
    page->log->events.push_back("write " + std::to_string(page->number) + (whole ? "" : " short"));
    const int ok = page->number != page->log->failAt;
    Prnt_ReleasePageCode(&p->code);
    delete page;
    return ok;
}

void drop(void *, GDI_PIPE_PAGE *p)
{
    Page *page = static_cast<Page *>(p->user);
    page->log->events.push_back("drop " + std::to_string(page->number));
    Prnt_ReleasePageCode(&p->code);
    delete page;
}

Page *newPage(int number, Log &log)
{
    Page *page = new Page{};
    page->number = number;
    page->log = &log;
    page->pipe.send.whlImgW = kWidth;
    page->pipe.send.whlImgH = kHeight;
    page->pipe.platform = PLATFORM_Z;
    page->pipe.user = page;
    return page;
}

/* Hands the page's first `rows` rows over a stripe at a time; false once
 * the pipe refused. */
bool addRows(GDI_PAGE_PIPE &pipe, Page *page, unsigned long rows)
{
    for (unsigned long y = 0; y < rows; y += 256) {
        const unsigned long n = rows - y < 256 ? rows - y : 256;
        unsigned char *buf = static_cast<unsigned char *>(calloc(n, kWidth / 8));
        if (!gdi_pipe_add_rows(&pipe, &page->pipe, buf, y, n))
            return false;
    }
    return true;
}

TEST(PagePipe, WritesWholePagesInOrderAndDropsUnfinishedOnes)
{
    Log log;
    GDI_PAGE_PIPE pipe;
    ASSERT_EQ(1, gdi_pipe_start(&pipe, write, drop, &log));
    for (int number = 1; number <= 4; number++) {
        Page *page = newPage(number, log);
        gdi_pipe_post(&pipe, &page->pipe);
        const bool finished = number != 3; /* page 3 stops half way, as a failed render does */
        EXPECT_TRUE(addRows(pipe, page, finished ? kHeight : kHeight / 2));
        gdi_pipe_end_page(&pipe, &page->pipe, finished);
    }
    gdi_pipe_finish(&pipe);
    EXPECT_EQ(std::vector<std::string>({"write 1", "write 2", "drop 3", "write 4"}), log.events);
}

TEST(PagePipe, FailedWriteStopsThePipeAndRefusesFurtherRows)
{
    Log log;
    log.failAt = 1;
    GDI_PAGE_PIPE pipe;
    ASSERT_EQ(1, gdi_pipe_start(&pipe, write, drop, &log));
    Page *first = newPage(1, log);
    gdi_pipe_post(&pipe, &first->pipe);
    EXPECT_TRUE(addRows(pipe, first, kHeight));
    gdi_pipe_end_page(&pipe, &first->pipe, 1);
    /* The second page's rows are refused once the first write failed: the
     * page loop never waits for a writer that no longer codes. */
    Page *second = newPage(2, log);
    gdi_pipe_post(&pipe, &second->pipe);
    bool refused = false;
    for (int k = 0; k < 1000 && !refused; k++)
        refused = !addRows(pipe, second, 256);
    EXPECT_TRUE(refused);
    EXPECT_EQ(1, gdi_pipe_stopped(&pipe));
    gdi_pipe_end_page(&pipe, &second->pipe, 0);
    gdi_pipe_finish(&pipe);
    EXPECT_EQ(std::vector<std::string>({"write 1", "drop 2"}), log.events);
}

} // namespace
