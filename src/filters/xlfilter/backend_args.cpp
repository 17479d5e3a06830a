/*
 * Builds the argument vector for kest-xlbackend from the filter's own arguments and the job's
 * resolved options, printer and job. build_backend_args zeroes an xlbackend_args and fills its
 * buffers in turn: the copies count from is_change_copies, the option string (passed through or
 * extended by build_backend_option_string, as the series rules say), the device host and the PIN.
 * It then points argv at those buffers and at the filter's first four arguments, so the args
 * object must outlive every use of argv.
 */
#include "backend_args.h"

#include <stdio.h>
#include <string.h>

#include "printer_address.h"
#include "series_rules.h"

namespace {

// Appends as much of `text` as fits, keeping the terminator.
void append_cut(char *out, size_t size, const char *text)
{
    // used + 1 >= size means only the terminator's byte is left. For example, size 40 with 30
    // characters used leaves room for 9 more, so " Orientation=Portrait" is cut to " Orientat".
    size_t used = strnlen(out, size);
    if (used + 1 >= size)
        return;
    snprintf(out + used, size - used, "%s", text);
}

bool collated_series_makes_one(const velora_option *option, const velora_printer *printer,
                               const velora_job *job)
{
    // A series without rules falls to collated_copies_device, so the encoder makes no copies.
    const velora_series_rules *rules = get_velora_series_rules(printer->model_series);
    switch (rules ? rules->collated_copies : collated_copies_device) {
    case collated_copies_encoder:
        return true;
    case collated_copies_encoder_unless_manual_duplex:
        return !(printer->is_kilda_manualduplex_model && is_duplex(option));
    // Applies only to gonn-project jobs of more than 4 pages and more than one copy: 5 pages and 2
    // copies give true, while 4 pages give false.
    case collated_copies_encoder_gonn_long_jobs:
        return printer->project == project_gonn && job->job_pages > 4 && job->job_copies > 1;
    case collated_copies_device:
        break;
    }
    return false;
}

} // namespace

void build_backend_option_string(const char *filter_options, int job_orientation, int job_pages,
                                 int job_copies, char *out, size_t size)
{
    if (!out || size == 0)
        return;
    snprintf(out, size, "%s", filter_options ? filter_options : "");
    append_cut(out, size, job_orientation ? " Orientation=Landscape" : " Orientation=Portrait");
    char pages[64];
    snprintf(pages, sizeof pages, " actual-pages=%d actual-copies=%d", job_pages, job_copies);
    append_cut(out, size, pages);
}

int is_change_copies(const velora_option *option, const velora_printer *printer,
                     const velora_job *job)
{
    // The checks run in order and the first that applies decides. Manual copies, a PPD without a
    // Collate option and a single-page job each keep the job's copies.
    if (is_manual_copies(option))
        return job->job_copies;
    if (!is_ppd_find_velora_support_option(option, option_collate)) {
        fprintf(stderr, "DEBUG: Collate function does not exist in PPD.\n");
        return job->job_copies;
    }
    if (job->job_pages == 1)
        return job->job_copies;
    // Only a collated or booklet job on a series whose encoder makes the copies passes 1. For
    // example, 3 copies of a 5-page collated job then ask the device for one.
    if ((is_collate(option) || is_booklet(option)) && collated_series_makes_one(option, printer, job))
        return 1;
    return job->job_copies;
}

void build_backend_args(char *filter_argv[], const velora_option *option,
                        const velora_printer *printer, const velora_job *job,
                        int job_orientation, const char *pin_code, xlbackend_args *args)
{
    memset(args, 0, sizeof *args);
    snprintf(args->copies, sizeof args->copies, "%d", is_change_copies(option, printer, job));
    const velora_series_rules *rules = get_velora_series_rules(printer->model_series);
    // Series with plain_backend_options get argv[5] unchanged, cut to 2048 bytes; the others get
    // the orientation and actual counts appended.
    if (rules && rules->plain_backend_options)
        snprintf(args->options, sizeof args->options, "%s", filter_argv[5]);
    else
        build_backend_option_string(filter_argv[5], job_orientation, job->job_pages,
                                    job->job_copies, args->options, sizeof args->options);
    get_printer_ip_addr(printer->device_uri, args->host, sizeof args->host);
    snprintf(args->pin, sizeof args->pin, "%s", pin_code ? pin_code : "");

    static char empty[] = "";
    char **v = args->argv;
    for (int i = 0; i < 4; ++i)
        v[i] = filter_argv[i];
    v[4] = args->copies;
    v[5] = args->options;
    v[6] = args->host;
    v[7] = v[8] = v[9] = empty;
    v[10] = args->pin;
    v[11] = nullptr;
}
