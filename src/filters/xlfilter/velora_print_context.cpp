/*
 * Builds and tears down the single context a filter job needs, creating its five parts in a fixed
 * order where each step depends on earlier ones. The option processor reads the PPD named by the
 * PPD environment variable and the options in argv[5]. The printer then needs that processor's PPD
 * short nickname, and the renderer context takes the job's copy count and the Ghostscript path
 * that the PDF attributes also use. Any failure goes through fail, which logs and releases what
 * exists so far.
 */
#include "velora_print_context.h"

#include <stdio.h>
#include <stdlib.h>

#include "kest_paths.h"

namespace {

// Writes message to stderr, releases ctx (null is accepted) and returns null so callers can return
// its result directly.
velora_print_context *fail(velora_print_context *ctx, const char *message)
{
    fputs(message, stderr);
    release_velora_print_context(ctx);
    return nullptr;
}

} // namespace

velora_print_context *init_velora_print_context(int argc, char *argv[], char *pin_code)
{
    // calloc zeroes every pointer field, so a release after an early failure sees null for parts
    // not yet made.
    auto *ctx = static_cast<velora_print_context *>(calloc(1, sizeof(velora_print_context)));
    if (!ctx)
        return fail(nullptr, "ERROR: Print context not initialized.\n");

    ctx->option = init_velora_option(getenv("PPD"), argv[5]);
    if (!ctx->option)
        return fail(ctx, "ERROR: Printer option processor not initialized.\n");

    ctx->printer = init_velora_printer(argc, argv, get_ppd_short_nickname(ctx->option));
    if (!ctx->printer)
        return fail(ctx, "ERROR: Printer not initialized.\n");
    velora_option_setting setting{};
    get_velora_option_setting(ctx->option, &setting);
    // When PIN printing is off the caller still gets an empty string; a longer PIN is cut to 15
    // characters.
    snprintf(pin_code, 16, "%s", setting.is_pin_print ? setting.pin_code : "");

    ctx->job = init_velora_job(argv[1], argv[2], argv[3], argv[4]);
    if (!ctx->job)
        return fail(ctx, "ERROR: Job not initialized.\n");

    char gs[512];
    if (!kest_path(KEST_GS, gs, sizeof gs))
        return fail(ctx, "ERROR: Xlfilter context not initialized.\n");
    ctx->xlfilter_ctx = init_velora_xlfilter_context(pdf_handler_type_gs, gs);
    if (!ctx->xlfilter_ctx)
        return fail(ctx, "ERROR: Xlfilter context not initialized.\n");
    ctx->xlfilter_ctx->job_copies = ctx->job->job_copies;

    char pdfscale[512];
    if (!kest_path(KEST_PDFSCALE_PATH, pdfscale, sizeof pdfscale) ||
        !(ctx->pdf_attr = init_pdf_attr(pdfscale, gs)))
        return fail(ctx, "ERROR: PDF attributes not initialized.\n");
    return ctx;
}

void release_velora_print_context(velora_print_context *ctx)
{
    if (!ctx)
        return;
    release_velora_printer(ctx->printer);
    release_velora_option(ctx->option);
    release_velora_job(ctx->job);
    release_velora_xlfilter_context(ctx->xlfilter_ctx);
    release_pdf_attr(ctx->pdf_attr);
    free(ctx);
}

bool is_legal_velora_print_context(const velora_print_context *ctx)
{
    return ctx && ctx->printer && ctx->option && ctx->job && ctx->xlfilter_ctx && ctx->pdf_attr;
}
