#include "image_mode.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <vector>

#include "job_setup.h"
#include "render_stop.h"

namespace {

constexpr int kBmpHeader = 14 + 40;
constexpr int kGreyPalette = 256 * 4;

void put16(unsigned char *p, unsigned v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void put32(unsigned char *p, unsigned v)
{
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

// Writes rows (top first, `bpp` bytes a pixel, R G B order) as a bottom-up
// BMP: 8-bit with a grey palette, or 24-bit B G R.
bool write_bmp(const char *path, const unsigned char *pixels, int width, int height, int bpp,
               int dpi)
{
    size_t line = (static_cast<size_t>(width) * bpp + 3) & ~static_cast<size_t>(3);
    unsigned palette = bpp == 1 ? kGreyPalette : 0;
    unsigned image = static_cast<unsigned>(line * height);
    unsigned char head[kBmpHeader] = {'B', 'M'};
    put32(head + 2, kBmpHeader + palette + image);
    put32(head + 10, kBmpHeader + palette);
    put32(head + 14, 40);
    put32(head + 18, static_cast<unsigned>(width));
    put32(head + 22, static_cast<unsigned>(height));
    put16(head + 26, 1);
    put16(head + 28, static_cast<unsigned>(bpp * 8));
    put32(head + 34, image);
    put32(head + 38, static_cast<unsigned>(dpi * 10000 / 254));
    put32(head + 42, static_cast<unsigned>(dpi * 10000 / 254));

    FILE *f = fopen(path, "wb");
    if (!f)
        return false;
    bool ok = fwrite(head, 1, sizeof head, f) == sizeof head;
    for (unsigned i = 0; ok && palette && i < 256; ++i) {
        unsigned char entry[4] = {static_cast<unsigned char>(i), static_cast<unsigned char>(i),
                                  static_cast<unsigned char>(i), 0};
        ok = fwrite(entry, 1, 4, f) == 4;
    }
    std::vector<unsigned char> row(line, 0);
    for (int y = height - 1; ok && y >= 0; --y) {
        const unsigned char *src = pixels + static_cast<size_t>(y) * width * bpp;
        if (bpp == 1) {
            memcpy(row.data(), src, static_cast<size_t>(width));
        } else {
            for (int x = 0; x < width; ++x) {
                row[x * 3] = src[x * 3 + 2];
                row[x * 3 + 1] = src[x * 3 + 1];
                row[x * 3 + 2] = src[x * 3];
            }
        }
        ok = fwrite(row.data(), 1, line, f) == line;
    }
    return fclose(f) == 0 && ok;
}

// The whole page at dpi, top row first, with the trace text when there is one
// (6-point letters, inside the margin the encoder's page driver leaves out).
bool render_page(kest_document *doc, int index, int dpi, kest_colour colour, const char *trace,
                 int margin,
                 std::vector<unsigned char> *pixels, int *width, int *height)
{
    kest_placement pl{};
    if (kest_placement_at_dpi(doc, index, dpi, dpi, 0, colour, &pl) != 0)
        return false;
    kest_page_raster *raster = kest_page_raster_new(doc, index, &pl);
    if (!raster)
        return false;
    if (trace)
        kest_page_raster_set_trace(raster, trace, dpi * 6 / 72, margin);
    size_t stride = static_cast<size_t>(pl.canvas_width) * colour;
    pixels->resize(stride * pl.canvas_height);
    bool ok = kest_page_raster_band(raster, 0, pl.canvas_height, pixels->data(), stride) == 0;
    kest_page_raster_free(raster);
    *width = pl.canvas_width;
    *height = pl.canvas_height;
    return ok;
}

} // namespace

int print_image_mode(kest_document *doc, const Velora_PrintSetting *s, const encoder_calls *enc,
                     const tone_curve *tone, const char *workdir, const char *doc_name)
{
    image_mode_calls im{};
    if (!find_image_mode_calls(&im))
        return -1;
    int pages = kest_document_page_count(doc);
    // The device record's resolution is the image-mode one (half the
    // job's); its page images are drawn at half of that again.
    int res_x = s->xres / 2, res_y = s->yres / 2;
    int dpi = res_x / 2;
    bool grey = !print_in_colour(s);
    const char *trace =
        s->is_suyuan_watermark && s->suyuan_watermark[0] ? s->suyuan_watermark : nullptr;
    // The page driver leaves out 50 image pixels at each edge (100 at 1200 dpi).
    int trace_margin = res_x >= 1200 ? 100 : 50;
    kest_colour colour = grey ? kest_colour_grey : kest_colour_rgb;

    // The names the device record wants, as the band mode has them.
    _tag_PDEVDATA names{};
    setup_job_info(s, enc, pages, doc_name, &names);
    const TJobInfo &j = names.jobinfo;
    LPDEVDATA dev = im.init_image_mode_dev_data(
        j.papersize, j.papertype, j.source, false, j.coverprint != 0, j.firstsource,
        j.firstsource, j.firsttype, j.firsttype, res_x, res_y, s->xres >= 1200 ? 1 : 0, j.duplex,
        false, j.collate, grey ? 2 : 0, j.feedorient != 0, j.feedorient, j.bookletreverse != 0, pages,
        s->job_id, static_cast<int>(s->copies), s->username, doc_name,
        s->color == MODE_REDBLACK && j.color > 2 ? j.color - 2 : 0, s->sparam.is_norva,
        s->sparam.is_mirra, s->is_elki, s->sparam.is_fenno, s->sparam.is_pesko, s->sparam.is_hesta);
    if (!dev) {
        fprintf(stderr, "ERROR: Unable to prepare the image-mode job.\n");
        return -1;
    }
    // The back cover is not one of the record's arguments.
    dev->backcoverprint = names.backcoverprint;
    memcpy(dev->lasttype, names.lasttype, sizeof dev->lasttype);
    memcpy(dev->lastsource, names.lastsource, sizeof dev->lastsource);

    dev->writtenSize = 0;
    int done = 0, begun = 0;
    if (enc->GetJobHeader(dev) > 0) {
        if (dev->jobinfo.collate == 1 && dev->jobinfo.copies >= 2 && dev->collateFile > 0)
            dev->savetocollate = true;
        char path[512];
        std::vector<unsigned char> pixels;
        for (int i = 0; i < pages && !render_stop_requested(); ++i) {
            int w = 0, h = 0;
            bool drawn = render_page(doc, i, dpi, colour, trace, trace_margin, &pixels, &w, &h);
            if (drawn && tone)
                apply_tone_curve(tone, pixels.data(), pixels.size());
            if (!drawn ||
                snprintf(path, sizeof path, "%s/page-%d.bmp", workdir, i + 1) >=
                    static_cast<int>(sizeof path) ||
                !write_bmp(path, pixels.data(), w, h, colour, dpi)) {
                fprintf(stderr, "ERROR: Unable to render page %d.\n", i + 1);
                unlink(path);
                break;
            }
            dev->page = i + 1;
            dev->jobinfo.orient = w > h ? 1 : 0;
            dev->writtenSize = 0;
            // The driver reads the page and removes its file, unless the job
            // was stopped before it opened the file. A page it began was
            // sent ended, also when the job was stopped within it.
            int printed = im.ProcessImageModePrintByPage(dev, path);
            if (dev->writtenSize > 0)
                begun = i + 1;
            if (printed == 1) {
                ++done;
            } else {
                unlink(path);
                break;
            }
        }
        bool complete = done == pages;
        if (complete && dev->jobinfo.duplex && pages % 2 == 1)
            enc->SendBlankPage(dev);
        dev->savetocollate = false;
        if (complete) {
            enc->ProcessCollateCopies(dev);
        } else if (dev->collateFile > 0) {
            close(dev->collateFile);
            unlink(dev->collateTempFile);
            dev->collateFile = 0;
        }
        enc->GetJobTailer(dev);
        enc->flushData(dev);
    }
    im.free_image_mode_dev_data(dev);
    if (render_stop_requested()) {
        // The pages the device got, the one cut short too, as in band mode.
        fprintf(stderr, "DEBUG: Rendering stopped after %d pages.\n", done);
        return begun;
    }
    return done == pages ? done : -1;
}
