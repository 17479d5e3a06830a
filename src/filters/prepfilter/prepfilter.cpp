/* Start-up, input copy, output and end of job of the preparation filter. */
#include "prepfilter.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cups/file.h>
#include <fcntl.h>
#include <unistd.h>

#include "velora_common.h"
#include "kest_fdio.h"
#include "kest_paths.h"
#include "tool_run.h"

namespace {

const size_t kBlock = 8192;

/* A cancelled job stops its tools and ends through the normal end of job,
 * so that its temporary files go as they would at any other end.
 * Async-signal-safe: the tools' cancel and one write(2). */
void cancel_job(int)
{
    velora_cancel_tools();
    const char msg[] = "DEBUG: Job canceled in prepfilter.\n";
    ssize_t ignored = write(STDERR_FILENO, msg, sizeof msg - 1);
    (void)ignored;
}

/* Without SA_RESTART, so that waiting for a tool is interrupted. */
void install_cancel_handler()
{
    struct sigaction sa {};
    sa.sa_handler = cancel_job;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
}

/* Copies the job's document (argv[6] or standard input) into a registered
 * temporary file. Returns false after logging. */
bool copy_input(prepfilter_context *ctx)
{
    cups_file_t *in = ctx->argc == 7 ? cupsFileOpen(ctx->argv[6], "r") : cupsFileStdin();
    if (!in) {
        fputs(ctx->argc == 7 ? "DEBUG: Unable to open data file.\n" : "DEBUG: Unable to open stdin.\n", stderr);
        fputs("ERROR: Unable to open the print file.\n", stderr);
        return false;
    }
    int fd = velora_TempFd(ctx->input_copy, sizeof ctx->input_copy);
    if (fd < 0) {
        fputs("DEBUG: Unable to create tempfile for copying data file.\n", stderr);
        fprintf(stderr, "ERROR: Unable to copy the print file: %s\n", strerror(errno));
        cupsFileClose(in);
        return false;
    }
    char block[kBlock];
    ssize_t n;
    bool ok = true;
    while (ok && (n = cupsFileRead(in, block, sizeof block)) > 0)
        ok = kest_write_all(fd, block, static_cast<size_t>(n));
    /* The reason is taken before the closes can change it; a full disk may
     * show only when the last blocks are written out. */
    int copy_errno = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        copy_errno = errno;
    }
    cupsFileClose(in);
    if (!ok)
        fprintf(stderr, "ERROR: Unable to copy the print file: %s\n", strerror(copy_errno));
    return ok;
}

bool copy_to_stdout(const char *path)
{
    int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        fprintf(stderr, "DEBUG: Failed to open cups temp file with error %d(%s)\n", errno, strerror(errno));
        return false;
    }
    bool ok = kest_copy_fd(fd, STDOUT_FILENO);
    close(fd);
    if (!ok)
        fprintf(stderr, "ERROR: Unable to write the document: %s\n", strerror(errno));
    return ok;
}

/* Opens the options, the printer and the job. False when the filter cannot
 * go on; the records made so far stay in the context for release. */
bool start_up(prepfilter_context *ctx)
{
    ctx->option = init_velora_option(getenv("PPD"), ctx->argv[5]);
    if (!ctx->option) {
        fputs("ERROR: Unable to read the job options (no PPD).\n", stderr);
        return false;
    }
    ctx->printer = init_velora_printer(ctx->argc, ctx->argv, get_ppd_short_nickname(ctx->option));
    if (!ctx->printer) {
        fputs("ERROR: Printer not initialized.\n", stderr);
        return false;
    }
    velora_tempFd_setConfig(is_clear_data_on(ctx->printer->internal_capabilities_enable));
    ctx->job = init_velora_job(ctx->argv[1], ctx->argv[2], ctx->argv[3], ctx->argv[4]);
    ctx->job_id = atoi(ctx->argv[1]);
    if (get_velora_option_setting(ctx->option, &ctx->setting) != 0) {
        fputs("ERROR: Unable to resolve the job options.\n", stderr);
        return false;
    }
    return true;
}

/* Reads the document and runs the chain; the exit status. */
int prepare(prepfilter_context *ctx)
{
    if (!copy_input(ctx))
        return 1;
    if (is_empty(ctx->input_copy) != 0) {
        fputs("INFO: The print file is empty, nothing to print.\n", stderr);
        return 0;
    }
    fprintf(stderr, "DEBUG: Current filename: %s\n", ctx->input_copy);
    snprintf(ctx->current, sizeof ctx->current, "%s", ctx->input_copy);

    char pdfscale[VELORA_PDF_PATH_SIZE], gs[VELORA_PDF_PATH_SIZE];
    ctx->attr = init_pdf_attr(kest_path(KEST_PDFSCALE_PATH, pdfscale, sizeof pdfscale),
                              kest_path(KEST_GS, gs, sizeof gs));
    if (!ctx->attr) {
        fputs("ERROR: The PDF tools of the driver are missing.\n", stderr);
        return 1;
    }
    if (read_pdf_attr(ctx->attr, ctx->current) <= 0) {
        fputs("ERROR: The print file is not a readable PDF document.\n", stderr);
        return 1;
    }
    if (prepfilter_run_chain(ctx) != 0)
        return 1;
    if (velora_tools_cancelled()) {
        fputs("DEBUG: The job was canceled; no document is written.\n", stderr);
        return 1;
    }
    return copy_to_stdout(ctx->current) ? 0 : 1;
}

/* Every temporary file of the job goes; where the product clears print
 * data, each is overwritten (and audited) before it is deleted. */
void end_of_job(prepfilter_context *ctx)
{
    if (ctx->printer)
        velora_Clear_TempFdFile(ctx->printer->printer_name, ctx->job_id);
    if (ctx->input_copy[0])
        unlink(ctx->input_copy);
    release_pdf_attr(ctx->attr);
    release_velora_job(ctx->job);
    release_velora_printer(ctx->printer);
    release_velora_option(ctx->option);
}

} // namespace

int prepfilter_main(int argc, char *argv[])
{
    setbuf(stderr, nullptr);
    signal(SIGPIPE, SIG_IGN);
    install_cancel_handler();
    if (argc < 6 || argc > 7) {
        fprintf(stderr, "Usage: %s job user title copies options [file]\n", argc > 0 ? argv[0] : "prepfilter");
        return 1;
    }
    fputs("DEBUG: Start prepfilter.\n", stderr);

    prepfilter_context ctx;
    memset(&ctx, 0, sizeof ctx);
    ctx.argc = argc;
    ctx.argv = argv;

    int status = start_up(&ctx) ? prepare(&ctx) : 1;
    end_of_job(&ctx);
    if (status == 0)
        fprintf(stderr, "DEBUG: [velora] PID %d (%s) exited with no errors.\n", (int)getpid(), argv[0]);
    else
        fprintf(stderr, "DEBUG: [velora] PID %d (%s) exited with status %d!\n", (int)getpid(), argv[0], 1);
    return status;
}
