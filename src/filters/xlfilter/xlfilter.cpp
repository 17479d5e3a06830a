// xlfilter: the CUPS filter that prints a PDF job as PCL XL. It renders the
// document through the PDF engine, whose bands the PCL XL encoder (linked
// into this program and exported to the engine) turns into the stream, and
// pipes the stream into kest-xlbackend.
//
//   xlfilter job user title copies options [file]

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "backend_args.h"
#include "backend_wait.h"
#include "velora_common.h"
#include "dammy.h"
#include "job_status.h"
#include "kest_fdio.h"
#include "kest_paths.h"
#include "rawdata2pcl.h"
#include "series_rules.h"
#include "velora_print_context.h"
#include "velora_print_pclxl_pdfium.h"
#include "velora_print_render.h"

namespace {

constexpr size_t kPathSize = 1024;

pid_t g_backend_pid = -1;

// Async-signal-safe: the flags, the engine's stop (made for this) and one
// write(2) of the fixed message.
void cancel_job(int sig)
{
    job_canceled = 1;
    VELORA_Stop_Render();
    char msg[80] = "DEBUG: Job canceled by signal ";
    size_t n = strlen(msg);
    char digits[12];
    int d = 0;
    unsigned v = static_cast<unsigned>(sig);
    do {
        digits[d++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v && d < 11);
    while (d > 0)
        msg[n++] = digits[--d];
    const char tail[] = " in xlfilter.\n";
    memcpy(msg + n, tail, sizeof tail - 1);
    n += sizeof tail - 1;
    ssize_t ignored = write(STDERR_FILENO, msg, n);
    (void)ignored;
}

// Standard input into a registered temporary file. False when the file cannot
// be made or written; the path is kept so that the file is removed.
bool copy_stdin(char *path, size_t size)
{
    int fd = velora_TempFd(path, static_cast<int>(size));
    if (fd < 0) {
        fprintf(stderr, "DEBUG: Unable to copy PDF file.\n");
        fprintf(stderr, "ERROR: Unable to copy PDF file: %s\n", strerror(errno));
        return false;
    }
    bool ok = kest_copy_fd(STDIN_FILENO, fd);
    int copy_errno = errno;
    // A full disk may show only when the last blocks are written out.
    if (close(fd) != 0 && ok) {
        ok = false;
        copy_errno = errno;
    }
    char shown[kPathSize];
    fprintf(stderr, "DEBUG: copying to temp print file \"%s\"\n",
            kest_log_safe(path, shown, sizeof shown));
    if (!ok)
        fprintf(stderr, "ERROR: Unable to read the print data: %s\n", strerror(copy_errno));
    return ok;
}

int start_backend(velora_print_context *ctx, char *argv[], const char *pin_code,
                  int job_orientation)
{
    xlbackend_args args;
    build_backend_args(argv, ctx->option, ctx->printer, ctx->job, job_orientation, pin_code,
                       &args);
    char backend[kPathSize];
    if (!kest_path(KEST_BACKEND_PATH, backend, sizeof backend)) {
        fprintf(stderr, "ERROR: The backend path is too long.\n");
        return -1;
    }
    fprintf(stderr, "DEBUG: xlbackend path: %s\n", backend);

    int *fds = ctx->xlfilter_ctx->velora_pdf_handler.pipe;
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[0], STDIN_FILENO);
        close(fds[0]);
        close(fds[1]);
        signal(SIGTERM, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
        execvp(backend, args.argv);
        perror("DEBUG: Unable to execute renderer program.");
        exit(1);
    }
    if (pid < 0) {
        perror("DEBUG: Unable to execute pcltovl program.");
        return -1;
    }
    ctx->xlfilter_ctx->velora_pdf_handler.pid = pid;
    g_backend_pid = pid;
    fprintf(stderr, "DEBUG: Started filter %s (PID %d).\n", backend, static_cast<int>(pid));
    return 0;
}

// Renders into the pipe; closing standard output afterwards is the end of
// the job for the backend.
int velora_xlfilter(velora_print_context *ctx, int argc, char *argv[])
{
    const char *input = ctx->pdf_attr->input_filename;
    int *fds = ctx->xlfilter_ctx->velora_pdf_handler.pipe;
    if (!input[0]) {
        // Nothing to render: the backend still gets the end of its input.
        close(fds[0]);
        close(fds[1]);
        fds[0] = fds[1] = -1;
        return 0;
    }
    fflush(stdout);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    fds[0] = fds[1] = -1;
    // The encoder writes blocks of 8 KiB: standard output gathers them into
    // writes the size of the pipe. The buffer is given, as the C library
    // takes the size only with a buffer (else it writes 4 KiB at a time, and
    // the backend wakes for each).
    static char stream_buffer[1 << 20];
    setvbuf(stdout, stream_buffer, _IOFBF, sizeof stream_buffer);
    int pages = pdfium_xlfilter(ctx->xlfilter_ctx, input, argc, argv);
    fflush(stdout);
    fprintf(stderr, "DEBUG: Rendered page: %d\n", pages);
    fclose(stdout);
    ctx->job->job_printed_num = pages;
    return pages;
}

// Pages the device was sent, for the "PAGE:" line that CUPS counts for
// accounting and quotas. A job stopped part way sent each rendered page
// once, or with the device's copies when the stream does not repeat the
// pages itself (the encoder's collated copies come only at the end, and a
// document holding every copy is sent as it is).
int pages_sent(const velora_print_context *ctx, int pdf_pages)
{
    const velora_job *job = ctx->job;
    const int printed = job->job_printed_num;
    if (printed < 1)
        return 0;
    if (printed >= pdf_pages)
        return job->job_pages * job->job_copies;
    const velora_xlfilter_context *x = ctx->xlfilter_ctx;
    const bool stream_repeats = is_manual_copies(ctx->option) ||
                                (x->is_support_collate && !x->is_mirra_model && x->is_collate &&
                                 job->job_copies >= 2);
    return stream_repeats ? printed : printed * job->job_copies;
}

bool wants_filter_log(const velora_printer *printer)
{
    const velora_series_rules *rules = get_velora_series_rules(printer->model_series);
    if (rules && rules->filter_log)
        return true;
    return printer->project == project_pesko &&
           (printer->internal_capabilities_enable & VELORA_CAP_FILTER_LOG);
}

// Steps 9 to 15 of a job whose print context is complete.
// `*pages` receives the pages sent to the device.
int print_job(velora_print_context *ctx, const char *input, int argc, char *argv[],
              const char *pin_code, int *pages)
{
    velora_option_setting setting{};
    get_velora_option_setting(ctx->option, &setting);
    if (read_pdf_attr(ctx->pdf_attr, input) < 1) {
        fprintf(stderr, "ERROR: Unable to read the PDF document.\n");
        return 1;
    }
    int pdf_pages = get_pdf_pages(ctx->pdf_attr);

    int job_orientation = 0;
    getJobAttr(ctx->job->job_id, &job_orientation);
    fprintf(stderr, "DEBUG: job_orientation = %d\n", job_orientation);
    fill_velora_xlfilter_context(ctx->xlfilter_ctx, &setting, ctx->printer, ctx->pdf_attr,
                                 get_redblack_printer_type(ctx->option), job_orientation);

    if (pdf_pages != 0) {
        ctx->job->job_pages = pdf_pages;
        if (get_velora_ppd(ctx->option) && is_manual_copies(ctx->option))
            ctx->job->job_pages = pdf_pages / ctx->job->job_copies;
    }
    if (ctx->job->job_pages == 1 && !setting.is_hold_print)
        ctx->xlfilter_ctx->is_collate = false;

    if (start_backend(ctx, argv, pin_code, job_orientation) != 0)
        return 1;
    int status = 1;
    if (velora_xlfilter(ctx, argc, argv) < 1) {
        // A refused document: the backend has nothing to print, it is
        // ended and waited for, never left behind.
        kill(g_backend_pid, SIGTERM);
        wait_for_backend(g_backend_pid);
    } else {
        status = wait_for_backend(g_backend_pid);
        if (wants_filter_log(ctx->printer))
            add_filter_log(ctx->job->job_user, ctx->job->job_id, ctx->job->job_title,
                           ctx->job->job_pages, ctx->job->job_copies,
                           g_current_job_info.printer_name, ctx->printer->device_uri,
                           ctx->job->job_printed_num);
    }
    *pages = pages_sent(ctx, pdf_pages);
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    setbuf(stderr, nullptr);
    signal(SIGPIPE, SIG_IGN);
    atexit(cancel_job_via_status_monitor);
    fprintf(stderr, "DEBUG: Start velora-xlfilter.\n");

    if (argc != 6 && argc != 7) {
        fprintf(stderr, "Usage: %s job user title copies options [file]\n", argv[0]);
        return 1;
    }
    fill_current_job_info(argv[0], argv[1], argv[2]);
    struct sigaction sa {};
    sa.sa_handler = cancel_job;
    sigemptyset(&sa.sa_mask);
    // A write into the pipe that the signal interrupts must go on: stdio
    // drops its buffered bytes on an interrupted write, which would cut the
    // stream inside an image.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);

    char temp_path[kPathSize] = "";
    const char *input = nullptr;
    int status = 0;
    velora_print_context *ctx = nullptr;
    char pin_code[16] = "";
    char shown[kPathSize];

    if (argc == 6) {
        if (!copy_stdin(temp_path, sizeof temp_path))
            status = 1;
        input = temp_path;
    } else {
        input = argv[6];
        fprintf(stderr, "DEBUG: Use the filename on the command-line \"%s\"\n",
                kest_log_safe(input, shown, sizeof shown));
    }

    if (status == 0) {
        status = is_empty(input);
        if (status != 0)
            fprintf(stderr, "ERROR: The print file is empty or cannot be read.\n");
    }
    if (status == 0) {
        fprintf(stderr, "DEBUG: Current filename: %s\n", kest_log_safe(input, shown, sizeof shown));
        ctx = init_velora_print_context(argc, argv, pin_code);
        if (!ctx)
            status = 1;
    }
    const velora_series_rules *rules = ctx ? get_velora_series_rules(ctx->printer->model_series) : nullptr;
    if (ctx) {
        velora_tempFd_setConfig(is_clear_data_on(ctx->printer->internal_capabilities_enable));
        if (rules && rules->keep_alive)
            start_send_dammy_thread(ctx->printer->device_uri);
        else
            fprintf(stderr, "DEBUG: No need to send dammy.\n");

        int pages = 0;
        status = print_job(ctx, input, argc, argv, pin_code, &pages);
        fprintf(stderr, "PAGE: total %d\n", pages);
    }

    end_send_dammy_thread();
    if (rules && rules->clear_temp_files &&
        is_clear_data_on(ctx->printer->internal_capabilities_enable))
        velora_Clear_TempFdFile(ctx->printer->printer_name, ctx->job->job_id);
    if (temp_path[0])
        unlink(temp_path);
    release_velora_print_context(ctx);

    if (status == 0)
        fprintf(stderr, "DEBUG: [velora] PID %d (%s) exited with no errors.\n", getpid(), argv[0]);
    else
        fprintf(stderr, "DEBUG: [velora] PID %d (%s) exited with status %d!\n", getpid(), argv[0],
                status);
    return status == 0 ? 0 : 1;
}
