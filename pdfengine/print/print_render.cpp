#include "velora_print_render.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "encoder_calls.h"
#include "image_mode.h"
#include "ink_images.h"
#include "job_setup.h"
#include "kest_render.h"
#include "page_workers.h"
#include "render_stop.h"

namespace {

// The encoder places every page's image 100 units in from the top left corner
// (its page origin): the printable area leaves that margin on each side.
constexpr int kMargin = 100;
// The workers draw 512 rows at a time: the engine's smoothing of edges and
// images depends on the rows drawn at once, so this number is part of what
// the printer receives.
constexpr int kChunkRows = 512;
// Letter size of the trace watermark: small, yet readable on paper.
constexpr int kTracePoints = 6;

// Work files live in the handle's folder; their paths must fit the encoder's
// 512-byte collate path.
struct print_handle {
    char workdir[400];
    Velora_PrintSetting setting;
    bool has_setting;
};

int band_height(int yres)
{
    return yres >= 1200 ? 64 : 128;
}

const char *base_name(const char *path)
{
    const char *slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Every page is laid out, and its size checked, before a byte is written:
// a document that cannot be printed leaves no stream behind.
bool plan_pages(kest_document *doc, int pages, const Velora_PrintSetting *s,
                const encoder_calls *enc, const tone_curve *tone, std::vector<page_plan> *plans)
{
    kest_colour colour = print_in_colour(s) ? kest_colour_rgb : kest_colour_grey;
    for (int i = 0; i < pages; ++i) {
        page_plan plan{};
        if (kest_placement_at_dpi(doc, i, s->xres, s->yres, 0, colour, &plan.placement) != 0) {
            fprintf(stderr, "ERROR: Unable to read the size of page %d.\n", i + 1);
            return false;
        }
        const kest_placement &pl = plan.placement;
        plan.margin = kMargin;
        plan.tone = tone;
        if (s->is_suyuan_watermark && s->suyuan_watermark[0]) {
            plan.trace = s->suyuan_watermark;
            plan.trace_height = s->yres * kTracePoints / 72;
        }
        int width = plan.printable_width();
        int height = plan.printable_height();
        // Landscape pages print turned on portrait paper; PCL XL places
        // images with 16-bit numbers.
        if (!enc->check_WidthAndHeight(s->xres, s->yres, std::min(width, height),
                                       std::max(width, height)) ||
            pl.canvas_width > SHRT_MAX || pl.canvas_height > SHRT_MAX) {
            fprintf(stderr,
                    "ERROR: Page %d is too large to print (%d x %d pixels at %d x %d dpi).\n",
                    i + 1, pl.canvas_width, pl.canvas_height, s->xres, s->yres);
            return false;
        }
        plans->push_back(plan);
    }
    return true;
}

// The stream a worker collected, sent in the encoder's calls that made it.
bool send_piece(const encoder_calls *enc, LPDEVDATA dev, stream_piece *piece)
{
    unsigned char *bytes = piece->bytes.data();
    for (int count : piece->sends) {
        if (!enc->SendData(dev, bytes, count))
            return false;
        bytes += count;
    }
    return true;
}

void open_collate_file(const print_handle *h, LPDEVDATA dev)
{
    if (!dev->jobinfo.collate)
        return;
    int fd = -1;
    if (snprintf(dev->collateTempFile, sizeof dev->collateTempFile, "%s/collate-XXXXXX",
                 h->workdir) < static_cast<int>(sizeof dev->collateTempFile))
        fd = mkstemp(dev->collateTempFile);
    if (fd <= 0) {
        // Without the file the device makes the copies, one page at a time.
        fprintf(stderr, "DEBUG: Unable to create the collate file: %s\n", strerror(errno));
        if (fd == 0)
            close(fd);
        dev->collateTempFile[0] = '\0';
        dev->jobinfo.collate = 0;
        return;
    }
    dev->collateFile = fd;
}

void drop_collate_file(LPDEVDATA dev)
{
    if (dev->collateFile > 0) {
        close(dev->collateFile);
        unlink(dev->collateTempFile);
        dev->collateFile = 0;
    }
}

struct device_record {
    _tag_PDEVDATA dev{};
    unsigned char cache[PCLXL_CACHE_SIZE];

    device_record()
    {
        dev.cacheBuffer = cache;
        dev.cacheBufferLen = sizeof cache;
    }
    ~device_record()
    {
        drop_collate_file(&dev);
        // The cache held the printed data: wipe it before the memory goes.
        volatile unsigned char *p = cache;
        for (size_t i = 0; i < sizeof cache; ++i)
            p[i] = 0;
    }
};

int print_document(print_handle *h, kest_document *doc, const char *pdf_path)
{
    const Velora_PrintSetting *s = &h->setting;
    encoder_calls enc{};
    if (!find_encoder_calls(&enc))
        return -1;
    int pages = kest_document_page_count(doc);
    if (pages < 1) {
        fprintf(stderr, "ERROR: The document has no pages.\n");
        return -1;
    }
    tone_curve curve;
    const tone_curve *tone =
        make_tone_curve(s->gamma, s->is_bottom_ash_remove, &curve) ? &curve : nullptr;
    std::vector<page_plan> plans;
    if (!plan_pages(doc, pages, s, &enc, tone, &plans))
        return -1;
    if (s->is_image_mode)
        return print_image_mode(doc, s, &enc, tone, h->workdir, base_name(pdf_path));

    auto record = std::make_unique<device_record>();
    LPDEVDATA dev = &record->dev;
    setup_job_info(s, &enc, pages, base_name(pdf_path), dev);

    page_workers workers(doc, plans, &enc, dev, kChunkRows, band_height(s->yres));
    if (!workers.start())
        return -1;

    open_collate_file(h, dev);
    dev->writtenSize = 0;
    if (enc.GetJobHeader(dev) <= 0) {
        fprintf(stderr, "ERROR: Unable to write the print data.\n");
        return -1;
    }
    if (dev->jobinfo.collate == 1 && dev->jobinfo.copies >= 2 && dev->collateFile > 0)
        dev->savetocollate = true;

    int done = 0;
    bool ok = true, page_open = false;
    stream_piece piece;
    while (ok && done < pages && workers.next(done, &piece)) {
        const page_plan &plan = plans[static_cast<size_t>(done)];
        if (!page_open) {
            setup_page_info(s, &enc, done, plan.placement.canvas_width,
                            plan.placement.canvas_height, dev);
            ++dev->page;
            page_open = enc.GetPageHeader(dev, dev->page - 1, 0) > 0;
            ok = page_open;
        }
        const bool last_of_page = piece.last_of_page;
        if (ok)
            ok = send_piece(&enc, dev, &piece);
        workers.recycle(&piece);
        if (ok && last_of_page) {
            ok = enc.GetPageTailer(dev) > 0;
            page_open = false;
            ++done;
            fprintf(stderr, "DEBUG: Rendered page %d of %d.\n", done, pages);
        }
    }
    bool stopped = render_stop_requested();
    if (!ok && !stopped)
        fprintf(stderr, "ERROR: Unable to write the print data.\n");
    bool complete = ok && done == pages;

    // The device always gets a whole stream: an open page is closed, and
    // the session ends, also when the job was stopped.
    if (page_open)
        enc.GetPageTailer(dev);
    if (complete && dev->jobinfo.duplex && pages % 2 == 1)
        enc.SendBlankPage(dev);
    dev->savetocollate = false;
    if (complete)
        enc.ProcessCollateCopies(dev);
    drop_collate_file(dev);
    enc.GetJobTailer(dev);
    enc.flushData(dev);

    if (stopped) {
        // Every page begun went to the device closed, the one cut short too:
        // those are the pages the job printed.
        fprintf(stderr, "DEBUG: Rendering stopped after %d pages.\n", done);
        return dev->page;
    }
    if (workers.failed() || !complete)
        return -1;
    return done;
}

} // namespace

void *VELORA_Print_Init(const char *cache_dir)
{
    if (!cache_dir || !cache_dir[0])
        return nullptr;
    auto *h = new (std::nothrow) print_handle{};
    if (!h)
        return nullptr;
    if (snprintf(h->workdir, sizeof h->workdir, "%s/kestprint-XXXXXX", cache_dir) >=
            static_cast<int>(sizeof h->workdir) ||
        !mkdtemp(h->workdir)) {
        fprintf(stderr, "DEBUG: Unable to make a work folder in %s: %s\n", cache_dir,
                strerror(errno));
        delete h;
        return nullptr;
    }
    return h;
}

void VELORA_Set_PrintSetting(void *handle, const Velora_PrintSetting *setting)
{
    auto *h = static_cast<print_handle *>(handle);
    if (!h || !setting)
        return;
    h->setting = *setting;
    h->has_setting = true;
}

int VELORA_Print_StartRender(void *handle, int mode, const char *pdf_path, const char *password)
{
    auto *h = static_cast<print_handle *>(handle);
    if (!h || !pdf_path || mode != PRINTING_PCLXL)
        return -1;
    if (!h->has_setting || h->setting.xres <= 0 || h->setting.yres <= 0) {
        fprintf(stderr, "ERROR: The print settings are missing.\n");
        return -1;
    }
    if (render_stop_requested())
        return 0;
    kest_document *doc = kest_document_open(pdf_path, password && password[0] ? password : nullptr);
    if (!doc) {
        fprintf(stderr, "ERROR: Unable to open the document for printing.\n");
        return -1;
    }
    int result = print_document(h, doc, pdf_path);
    kest_document_close(doc);
    // A stop ends the render it reached; the next job starts afresh.
    render_stop_reset();
    return result;
}

void VELORA_Print_Exit(void *handle)
{
    auto *h = static_cast<print_handle *>(handle);
    if (!h)
        return;
    rmdir(h->workdir);
    delete h;
}

void VELORA_Stop_Render(void)
{
    render_stop_request();
}
