/*
 * Builds the context that the xlfilter render reads. init_velora_xlfilter_context allocates a
 * zeroed context and opens a close-on-exec pipe, enlarging it where the kernel allows.
 * fill_velora_xlfilter_context must then run once the options, device and document are known: it
 * copies option flags, takes the engine-family flags from the series rules row, and resolves the
 * page size, tray, media and resolution through attribute lookups. The page size comes from the
 * first PDF page unless a booklet output size overrides it. release_velora_xlfilter_context closes
 * the remaining pipe ends and frees the context.
 */
#include "velora_xlfilter_context.h"

#include "series_rules.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

namespace {

/* Pipe to the backend: 1 MiB, the most an unprivileged process may ask. */
const int kPipeBytes = 1 << 20;

// Folds null and "" into nullptr so that every lookup below can skip both with one test.
const char *nonempty(const char *text)
{
    return text && text[0] ? text : nullptr;
}

// The page size is looked up from the first page's width, height and orientation, and a booklet
// sheet size then replaces it; when neither applies, pagesize_attr keeps its earlier value, which
// is null after calloc.
void fill_page_size(velora_xlfilter_context *ctx, const velora_option_setting *setting,
                    const velora_printer *printer, const velora_series_rules *rules,
                    const pdf_attributes *pdf_attr)
{
    const page_attributes *first = get_page_attr(pdf_attr, 0);
    // A page with zero size or a negative orientation is not looked up at all.
    if (first && first->width > 0 && first->height > 0 && first->orientation >= 0) {
        const char *choice =
            get_velora_pagesize_attr_by_attr(first->width, first->height, first->orientation);
        if (nonempty(choice))
            ctx->pagesize_attr = get_velora_pagesize_attr(choice);
    }

    // A booklet output size of 1 gives A3 and any other nonzero value gives A4, replacing the size
    // taken from the first page.
    if (rules && rules->booklet_sheet_size && setting->booklet_outputpagesize != 0) {
        ctx->pagesize_attr =
            get_velora_pagesize_attr(setting->booklet_outputpagesize == 1 ? "A3" : "A4");
        ctx->is_output_pagesize = true;
    }
    const char *resolution = nonempty(setting->resolution);
    // An empty resolution option leaves res_attr null rather than asking the series table.
    ctx->res_attr = resolution ? get_resolution_attr(printer->model_series, resolution) : nullptr;
}

} // namespace

velora_xlfilter_context *init_velora_xlfilter_context(pdf_handler_type type, const char *path)
{
    // These are the only inputs refused before allocation; an unknown handler type never gets a
    // pipe.
    if (type == pdf_handler_unknown || !path || !path[0])
        return nullptr;
    // calloc leaves every flag false and every attribute pointer null until
    // fill_velora_xlfilter_context runs.
    auto *ctx = static_cast<velora_xlfilter_context *>(calloc(1, sizeof(velora_xlfilter_context)));
    if (!ctx)
        return nullptr;
    // With O_CLOEXEC neither end survives exec, but the dup2 copy made for the backend's stdin
    // does not carry the flag, so only that copy reaches the child.
    if (pipe2(ctx->velora_pdf_handler.pipe, O_CLOEXEC) != 0) {
        fprintf(stderr, "ERROR: Unable to create pipe with error %d.\n", errno);
        free(ctx);
        return nullptr;
    }
    /* The stream passes this pipe in large blocks: a larger pipe lets the
     * encoder go on while the backend writes (best effort; the default 64 KiB
     * still works). */
    fcntl(ctx->velora_pdf_handler.pipe[1], F_SETPIPE_SZ, kPipeBytes);
    // A pid of -1 marks that no backend has been started yet.
    ctx->velora_pdf_handler.type = type;
    ctx->velora_pdf_handler.pid = -1;
    // A path longer than the field is cut short by snprintf rather than overflowing it.
    snprintf(ctx->velora_pdf_handler.path, sizeof ctx->velora_pdf_handler.path, "%s", path);
    ctx->job_copies = 1;
    return ctx;
}

void release_velora_xlfilter_context(velora_xlfilter_context *ctx)
{
    if (!ctx)
        return;
    // Ends already closed are set to -1, and descriptors 0 to 2 are never closed, so these are
    // skipped.
    for (int fd : ctx->velora_pdf_handler.pipe)
        if (fd > 2)
            close(fd);
    free(ctx);
}

void fill_velora_xlfilter_context(velora_xlfilter_context *ctx,
                                  const velora_option_setting *setting,
                                  const velora_printer *printer, const pdf_attributes *pdf_attr,
                                  int redblack_type, int page_orientation)
{
    if (!ctx || !setting || !printer)
        return;
    const velora_model_series series = printer->model_series;
    const velora_series_rules *rules = get_velora_series_rules(series);
    // A collate value of 2 marks collation as unsupported. is_collate is still true for anything
    // but 1, so 0 and 2 both collate and a booklet always does.
    ctx->is_support_collate = setting->collate != 2;
    ctx->is_collate = setting->is_booklet || setting->collate != 1;
    const velora_engine_family no_family{};
    // A series without a rules row gets a zeroed family, so all six model flags are false.
    const velora_engine_family &family = rules ? rules->engine : no_family;
    ctx->is_mirra_model = family.mirra;
    ctx->is_norva_model = family.norva;
    ctx->is_fenno_model = family.fenno;
    ctx->is_hesta_model = family.hesta;
    ctx->is_pesko_model = family.pesko;
    ctx->is_elki_model = family.elki;
    ctx->is_image_mode = setting->printmode == 1;
    ctx->colormodel = setting->colormodel;
    ctx->gamma = setting->gamma;
    ctx->redblack_type = redblack_type;
    ctx->is_longedgefeed = setting->is_longedgefeed;
    // A5 always feeds long edge first on request; A4 only where the PPD says so.
    ctx->longedgefeed_type =
        setting->is_support_longedgefeed &&
                strncasecmp(setting->longedgefeed_support_pagesize, "A4", 2) == 0
            ? 2
            : 1;
    // Rotation by 180 degrees is stored as 2; otherwise 0.
    ctx->orientation = setting->is_image_rotation180 ? 2 : 0;
    ctx->is_bottom_ash_remove = setting->is_bottom_ash_remove;
    ctx->is_suyuan_watermark = setting->is_suyuan_watermark;
    ctx->page_orientation = page_orientation;
    ctx->xor_value = printer->xor_value;
    fprintf(stderr, "DEBUG: xlfilter_ctx->page_orientation = %d\n", page_orientation);
    ctx->is_font_bold = setting->is_support_font_bold;
    ctx->is_manual_copies = setting->is_cups_manual_copies;
    ctx->is_origin_pagesize_booklet = setting->is_origin_pagesize_booklet;
    ctx->is_booklet = setting->is_booklet;

    // This must run before isUseXLine is set, because that flag reads the page size chosen here.
    fill_page_size(ctx, setting, printer, rules, pdf_attr);
    // Only the exact, case-sensitive choices A3 and A4 set the flag; a null page size leaves it
    // false.
    ctx->isUseXLine = ctx->pagesize_attr && (strcmp(ctx->pagesize_attr->choice, "A3") == 0 ||
                                             strcmp(ctx->pagesize_attr->choice, "A4") == 0);

    auto slot = [series](const char *choice) {
        return nonempty(choice) ? get_inputslot_attr(series, choice) : nullptr;
    };
    auto media = [series](const char *choice) {
        return nonempty(choice) ? get_mediatype_attr(series, choice) : nullptr;
    };
    // A booklet always forces duplex type 1, whatever the duplex setting.
    ctx->duplex_type = setting->is_booklet ? 1 : setting->duplex_type;
    ctx->inputslot_attr = slot(setting->inputslot);
    ctx->mediatype_attr = media(setting->mediatype);
    ctx->is_cover_print = setting->is_cover_print;
    ctx->is_back_cover_print = setting->is_back_cover_print;
    ctx->is_first_print = setting->is_first_print;
    // The cover sheet wins over the first-page setting. When neither is set, the cover/first
    // fields keep their previous values.
    if (setting->is_cover_print) {
        ctx->cover_first_inputslot_attr = slot(setting->cover_inputslot);
        ctx->cover_first_mediatype_attr = media(setting->cover_mediatype);
    } else if (setting->is_first_print) {
        ctx->cover_first_inputslot_attr = slot(setting->first_inputslot);
        ctx->cover_first_mediatype_attr = media(setting->first_mediatype);
    }
    if (setting->is_back_cover_print) {
        ctx->back_cover_inputslot_attr = slot(setting->back_cover_inputslot);
        ctx->back_cover_mediatype_attr = media(setting->back_cover_mediatype);
    }
    ctx->is_booklet_reverse = setting->is_make_additional_reverse;

    // Manual duplex: the fronts first, then the backs from the manual tray.
    int pages = get_pdf_pages(pdf_attr);
    // Manual duplex needs more than one page and a nonzero duplex setting. For 7 pages,
    // manualDuplexPageNum is 3 (integer division). Short-edge duplex becomes type 3 and anything
    // else becomes 0, and the backs use paper source 3.
    if (printer->is_kilda_manualduplex_model && pages > 1 && setting->duplex_type != 0) {
        ctx->back_papersource = 3;
        ctx->manualDuplexPageNum = static_cast<size_t>(pages / 2);
        ctx->duplex_type = setting->duplex_type == duplex_short ? 3 : 0;
    } else {
        ctx->back_papersource = 0;
        ctx->manualDuplexPageNum = 0;
    }
}
