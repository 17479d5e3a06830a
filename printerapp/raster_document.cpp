/*
 * Runs PAPPL's raster callbacks so each raster page becomes a page of a temporary PDF, which
 * end_job then hands to print_pdf like any PDF job. start_job creates a RasterJob, stores it as
 * the job's data and opens the PDF. Each page callback fetches it back from there. Once any step
 * fails, r->ok stays false, and every later callback returns false without touching the PDF.
 * end_job detaches the RasterJob and deletes it, and its destructor removes the file.
 */
#include "raster_document.h"

#include "filter_chain.h"
#include "raster_pdf.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Per-job state, reached only through the job's data pointer; deleting it unlinks the temporary
// PDF whether the job printed or not.
struct RasterJob {
    RasterPdf pdf;
    std::string path;
    bool ok = true;
    ~RasterJob()
    {
        if (!path.empty())
            unlink(path.c_str());
    }
};

RasterJob *raster_job(pappl_job_t *job)
{
    return static_cast<RasterJob *>(papplJobGetData(job));
}

bool start_job(pappl_job_t *job, pappl_pr_options_t *, pappl_device_t *)
{
    const char *base = getenv("TMPDIR");
    std::string path = std::string(base && *base ? base : "/tmp") + "/kest-printer-app-XXXXXX.pdf";
    // The suffix length 4 keeps ".pdf" in place, and only the six X's before it are replaced.
    int fd = mkstemps(path.data(), 4);
    if (fd < 0) {
        papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "No file for the pages: %s", strerror(errno));
        return false;
    }
    // Only the name is needed, because RasterPdf::open opens the path again with fopen.
    close(fd);
    auto *r = new RasterJob;
    r->path = path;
    // Attached before open, so end_job still finds r, deletes it and unlinks the file when open
    // fails.
    papplJobSetData(job, r);
    if (!r->pdf.open(path)) {
        papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Cannot write %s", path.c_str());
        r->ok = false;
    }
    return r->ok;
}

bool start_page(pappl_job_t *job, pappl_pr_options_t *options, pappl_device_t *, unsigned)
{
    RasterJob *r = raster_job(job);
    if (r && r->ok && !r->pdf.begin_page(options->header)) {
        papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Raster of %u bits per pixel in colour space %d is not printed.",
                    options->header.cupsBitsPerPixel, (int)options->header.cupsColorSpace);
        r->ok = false;
    }
    return r && r->ok;
}

bool write_line(pappl_job_t *job, pappl_pr_options_t *, pappl_device_t *, unsigned, const unsigned char *line)
{
    RasterJob *r = raster_job(job);
    if (r && r->ok && !r->pdf.add_line(line))
        r->ok = false;
    return r && r->ok;
}

bool end_page(pappl_job_t *job, pappl_pr_options_t *, pappl_device_t *, unsigned)
{
    RasterJob *r = raster_job(job);
    if (r && r->ok && !r->pdf.end_page())
        r->ok = false;
    return r && r->ok;
}

bool end_job(pappl_job_t *job, pappl_pr_options_t *options, pappl_device_t *device)
{
    RasterJob *r = raster_job(job);
    // Cleared before the delete so the job never holds a pointer to freed state.
    papplJobSetData(job, nullptr);
    // Short-circuit order: the PDF is closed first, a canceled job skips printing, and print_pdf
    // only ever sees a finished file.
    bool ok = r && r->ok && r->pdf.close() && !papplJobIsCanceled(job) && print_pdf(job, options, device, r->path);
    delete r;
    return ok;
}

}  // namespace

void set_raster_callbacks(pappl_pr_driver_data_t *data)
{
    data->rstartjob_cb = start_job;
    data->rstartpage_cb = start_page;
    data->rwriteline_cb = write_line;
    data->rendpage_cb = end_page;
    data->rendjob_cb = end_job;
}
