/* The preparation filter: the first filter of a PDF print job. It rewrites
 * the document for the job's layout options and writes the result to
 * standard output; the first page's orientation goes to the job as "JobPage". */
#ifndef VELORA_PREPFILTER_H
#define VELORA_PREPFILTER_H

#include "pdf_attr.h"
#include "velora_job.h"
#include "velora_option.h"
#include "velora_printer.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The PPD model names of the product line that reports its page count
 * through "JobPage" contain this text. */
#define PREPFILTER_PAGE_COUNT_MODEL "Kest LH"

typedef struct {
    int argc;
    char **argv;
    int job_id;
    velora_option *option;
    velora_printer *printer;
    velora_job *job;
    velora_option_setting setting;
    pdf_attributes *attr;
    char input_copy[VELORA_PDF_PATH_SIZE];
    char current[VELORA_PDF_PATH_SIZE]; /* the document as it stands */
} prepfilter_context;

/* The whole filter: start-up, decision chain, output and end of job.
 * Returns the exit status (0 or 1). */
int prepfilter_main(int argc, char *argv[]);

/* The decision chain over a context whose document has been read. Returns 0,
 * or 1 when an intermediate document cannot be read. */
int prepfilter_run_chain(prepfilter_context *ctx);

/* True when a blank page must follow an odd duplex job so that every copy
 * starts on a front side. */
bool is_need_add_blankpage(const prepfilter_context *ctx, int pages);

/* True when the booklet may be printed at the document's own page size. */
bool is_possible_origin_pagesize_booklet_print(const prepfilter_context *ctx);

#ifdef __cplusplus
}
#endif

#endif
