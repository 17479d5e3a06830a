/* The decision chain: which layout operations the job's options ask for,
 * applied one after the other to the current document. An operation that
 * gives nothing leaves the document as it was. */
#include "prepfilter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "velora_common.h"
#include "cups_util.h"
#include "pdf_compose.h"
#include "series_rules.h"
#include "tool_run.h"
#include "velora_print_pclxl.h"

namespace {

/* The rules of the printer's series; a series without a row gets none of
 * the series' layout steps. */
const velora_series_rules &series_rules(const prepfilter_context *ctx)
{
    // Every field of `none` is value-initialised once and lives for the whole run, so the returned
    // reference stays valid and callers read `page_layout`, `mixed_size_duplex` or `blank_filler`
    // without a null check.
    static const velora_series_rules none{};
    // `ctx->printer` must be set; the chain is only reached after `start_up` has made the printer
    // record.
    const velora_series_rules *rules = get_velora_series_rules(ctx->printer->model_series);
    return rules ? *rules : none;
}

/* Makes `path` (when not null) the current document. */
bool take(prepfilter_context *ctx, const char *path)
{
    // A null path means the operation produced nothing: the current document stays as it was, and
    // the false return lets callers skip the reread.
    if (!path)
        return false;
    snprintf(ctx->current, sizeof ctx->current, "%s", path);
    return true;
}

/* Reads the current document's geometry again; false ends the job, as
 * does a cancel (the operations after it would only be refused). */
bool reread(prepfilter_context *ctx)
{
    // Checked before reading, so after SIGTERM the chain returns 1 instead of handing a stopped
    // tool's output to the next step.
    if (velora_tools_cancelled())
        return false;
    if (read_pdf_attr(ctx->attr, ctx->current) > 0)
        return true;
    // Any result of `read_pdf_attr` that is not above zero counts as failure here, as it does in
    // `prepare`.
    fputs("ERROR: An intermediate document of the job cannot be read.\n", stderr);
    return false;
}

void store_job_page(const prepfilter_context *ctx, int value)
{
    // `argv[2]` is the job's user name in the filter's argument order; `value` is the first page's
    // orientation or the final page count, depending on the caller.
    setJobAttr(ctx->job_id, ctx->argv[2], value);
}

/* A poster level the job asked for but the option resolver refused is said
 * so in the job log. */
void report_refused_poster_level(const prepfilter_context *ctx)
{
    char value[VELORA_OPTION_TEXT_SIZE + 1] = "";
    // Silent when the resolver accepted a level, the option is absent, or its value asks for no
    // poster ("1", "None" or a false word). For example, Poster=5 resolves to level 0 and is
    // reported.
    if (ctx->setting.poster_level != 0 ||
        get_option_value(nullptr, ctx->option->num_options, ctx->option->options, "Poster", value,
                         VELORA_OPTION_TEXT_SIZE) <= 0 ||
        is_false(value) || strcmp(value, "1") == 0 || strcmp(value, "None") == 0)
        return;
    char safe[VELORA_OPTION_TEXT_SIZE + 1];
    // The option text comes from the job, so it reaches the log only through `kest_log_safe`'s
    // copy in `safe`.
    fprintf(stderr, "INFO: Poster level \"%s\" is not 2, 3 or 4; printing without poster.\n",
            kest_log_safe(value, safe, sizeof safe));
}

/* Covers and mixed-size duplex, for the series with page layout. */
bool apply_covers_and_mixed_duplex(prepfilter_context *ctx)
{
    const velora_option_setting &s = ctx->setting;
    bool covers = s.is_cover_print || s.is_back_cover_print;
    // Covers take precedence: mixed-size duplex runs only on a duplex job of a series that has it
    // and without any cover.
    if (series_rules(ctx).mixed_size_duplex && s.duplex_type != 0 && !covers) {
        if (take(ctx, get_mixed_duplex_pdf(ctx->attr)) && !reread(ctx))
            return false;
    }
    if (covers) {
        // Booklet covers need only the four inside/outside flags; normal covers also need the
        // duplex state and which of front and back are asked for.
        const char *result =
            s.is_booklet ? get_booklet_cover_pdf(ctx->attr, s.coverprint_front_in, s.coverprint_front_out,
                                                 s.coverprint_back_in, s.coverprint_back_out)
                         : get_normal_cover_pdf(ctx->attr, s.duplex_type != 0, s.is_cover_print,
                                                s.is_back_cover_print, s.coverprint_front_in,
                                                s.coverprint_front_out, s.coverprint_back_in, s.coverprint_back_out);
        if (take(ctx, result) && !reread(ctx))
            return false;
    }
    return true;
}

void apply_output_pagesize(prepfilter_context *ctx)
{
    float width = 0, height = 0;
    // Both the option and a PPD size for the job's page size are needed; the width and height only
    // go to the log.
    if (!ctx->setting.is_outputpagesize ||
        !get_ppd_pagesize(ctx->option->ppd, ctx->setting.pagesize, &width, &height))
        return;
    fprintf(stderr, "DEBUG: output pagesize: %d %d\n", static_cast<int>(width), static_cast<int>(height));
    // Rewrites the current file under the same path; which file is current does not change.
    set_output_pagesize(ctx->current, ctx->setting.pagesize, ctx->argv[4]);
}

bool apply_scaling(prepfilter_context *ctx)
{
    float rate = ctx->setting.scale_rate;
    // A rate of 1.0 means no scaling, and zero or negative rates are skipped; for example,
    // Scale=0.5 goes on.
    if (rate == 1.0f || rate <= 0)
        return true;
    // The geometry is updated by file name rather than reread. Only a produced file whose
    // attributes cannot be updated fails the job; no result keeps the document and succeeds.
    if (take(ctx, get_scale_pdf(ctx->current, rate)) && update_pdf_attr_filename(ctx->attr, ctx->current) != 0) {
        fputs("ERROR: Unable to update the scaled document.\n", stderr);
        return false;
    }
    return true;
}

void add_blank_page_for_copies(prepfilter_context *ctx, int pages)
{
    if (!is_need_add_blankpage(ctx, pages))
        return;
    // The blank page takes the size of the last page, so the filler matches the sheet it backs.
    const page_attributes *last = get_page_attr(ctx->attr, pages - 1);
    char blank[VELORA_PDF_PATH_SIZE], result[VELORA_PDF_PATH_SIZE];
    if (!last || get_empty_pdf(last->width, last->height, blank, sizeof blank) != 0)
        return;
    // Made through `velora_TempFd` so that the end of job removes it with the job's other
    // temporary files; only the name is needed, since `combine_pdf` writes by path.
    int fd = velora_TempFd(result, sizeof result);
    if (fd < 0) {
        fputs("DEBUG: Unable to create tmpfile.\n", stderr);
        return;
    }
    close(fd);
    const char *parts[] = {ctx->current, blank};
    // On any failure the document stays without the blank page, and the job goes on.
    if (combine_pdf(result, parts, 2) == 0)
        take(ctx, result);
}

/* The booklet sheet for a document printed at its own page size. */
void apply_origin_pagesize_booklet(prepfilter_context *ctx)
{
    if (!is_possible_origin_pagesize_booklet_print(ctx))
        return;
    const pagesize_attributes *pamphlet = get_velora_pamphlet_pagesize_attr(ctx->setting.pagesize);
    if (!pamphlet || !pamphlet->choice[0])
        return;
    set_output_pagesize(ctx->current, pamphlet->choice, ctx->argv[4]);
    // Later steps use the double sheet's name; the booklet imposition after this reads `pagesize`.
    // For example, an A5 document becomes an A4 sheet.
    snprintf(ctx->setting.pagesize, sizeof ctx->setting.pagesize, "%s", pamphlet->choice);
    fprintf(stderr, "DEBUG: pamphlet Output file %s in %s.\n", ctx->current, pamphlet->choice);
}

} // namespace

bool is_need_add_blankpage(const prepfilter_context *ctx, int pages)
{
    // With no job record or no pages, no filler is added.
    if (!ctx->job || pages == 0)
        return false;
    // The series chooses the extra condition: none never adds a page, copies only when more than
    // one copy is printed, manual duplex only on manual-duplex models. Every other value goes
    // straight to the shared check below.
    switch (series_rules(ctx).blank_filler) {
    case blank_filler_none:
        return false;
    case blank_filler_copies:
        if (ctx->job->job_copies == 1)
            return false;
        break;
    case blank_filler_manual_duplex:
        if (!ctx->printer->is_kilda_manualduplex_model)
            return false;
        break;
    }
    // For example, 5 pages in duplex gives true and 4 pages gives false.
    return pages % 2 != 0 && is_duplex(ctx->option);
}

bool is_possible_origin_pagesize_booklet_print(const prepfilter_context *ctx)
{
    // Documents of mixed page sizes never use their own size for a booklet.
    if (!ctx->setting.is_origin_pagesize_booklet || is_mixed_size_pdf(ctx->attr))
        return false;
    const page_attributes *first = get_page_attr(ctx->attr, 0);
    if (!first || first->width <= 0 || first->height <= 0 || first->orientation < 0)
        return false;
    const char *choice = get_velora_pagesize_attr_by_attr(first->width, first->height, first->orientation);
    // Prefix comparisons, so any size choice whose name begins with A4, A5 or Big16K qualifies.
    return choice && (strncmp(choice, "A4", 2) == 0 || strncmp(choice, "A5", 2) == 0 ||
                      strncmp(choice, "Big16K", 6) == 0);
}

int prepfilter_run_chain(prepfilter_context *ctx)
{
    velora_option_setting &s = ctx->setting;
    char **argv = ctx->argv;
    const bool layout = series_rules(ctx).page_layout;

    // The orientation comes from the read of the untouched input, before any step rewrites it.
    const page_attributes *first = get_page_attr(ctx->attr, 0);
    if (first)
        store_job_page(ctx, first->orientation);

    // Always starts from `input_copy`, with the options (argv[5]) and copies (argv[4]). If nothing
    // is produced, the input copy stays current.
    take(ctx, get_pdf_without_booklet(ctx->input_copy, argv[5], argv[4]));
    if (s.is_skip_blank_page)
        delete_blank_page(ctx->current, argv[4]);
    // One reread covers both the booklet-free copy and the in-place blank-page removal.
    if (!reread(ctx))
        return 1;

    if (layout && !apply_covers_and_mixed_duplex(ctx))
        return 1;

    report_refused_poster_level(ctx);
    // Poster runs on every series. The level the resolver kept decides, and no result means no
    // poster.
    if (take(ctx, get_poster_pdf(ctx->attr, s.poster_level)) && !reread(ctx))
        return 1;

    apply_output_pagesize(ctx);
    if (!apply_scaling(ctx))
        return 1;

    // Counted after poster and scaling. In the tests, 5 pages with Poster=2 stores 20.
    int pages = get_pdf_pages(ctx->attr);
    ppd_file_t *ppd = get_velora_ppd(ctx->option);
    if (ppd && ppd->modelname && strstr(ppd->modelname, PREPFILTER_PAGE_COUNT_MODEL))
        store_job_page(ctx, pages);

    // Uses the count from before the filler, so an odd duplex job is padded at most once.
    add_blank_page_for_copies(ctx, pages);

    bool reverse = false;
    // Value 2 is the right bind edge (BookletBindEdge=Right). The reread is needed because the
    // blank-page step may have changed the file without updating `attr`.
    if (layout && s.booklet_bind_edge == 2) {
        fputs("DEBUG: Need to reverse, because of right booklet staple.\n", stderr);
        if (!reread(ctx))
            return 1;
        take(ctx, add_empty_page_to_booklet(ctx->attr));
        reverse = true;
    }
    reverse = reverse || s.is_make_additional_reverse;

    apply_origin_pagesize_booklet(ctx);

    // One call does both booklet imposition and page reversal, using the page size that may have
    // been replaced by the double sheet above.
    if (reverse || s.is_booklet)
        take(ctx, get_booklet_reverse_pdf(ctx->current, s.is_booklet, reverse, s.pagesize, nullptr, argv[4],
                                          s.collate));

    // Manual duplex rearranges the pages so the backs print first; it needs a fresh page count,
    // and a single page is left as it is.
    if (ctx->printer->is_kilda_manualduplex_model && s.duplex_type != 0) {
        if (!reread(ctx))
            return 1;
        if (get_pdf_pages(ctx->attr) > 1)
            get_manual_duplex_pdf(ctx->current, s.pagesize, argv[4], get_pdf_pages(ctx->attr), s.collate);
    }

    // Returns 0 here, but `prepare` checks the cancel again and exits 1 without writing a
    // document.
    if (velora_tools_cancelled())
        return 0;
    // The final pdftopdf pass gets the job's full original argument vector and works on the
    // current file.
    call_system_pdftopdf(ctx->current, argv);
    fprintf(stderr, "DEBUG: Output file %s in %s.\n", ctx->current, argv[0]);
    return 0;
}
