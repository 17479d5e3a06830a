// A PDF printed the way a CUPS queue of the model prints it: prepfilter,
// then xlfilter or gdifilter, their stream written to the device.
#ifndef KEST_FILTER_CHAIN_H
#define KEST_FILTER_CHAIN_H

#include <pappl/pappl.h>

#include <string>

// Prints `pdf` for the job with the driver's PPD and the job's options; the
// filters' messages go to the job's log. False when a filter fails, the
// device stops taking data or the job is cancelled (the filters are then
// stopped at once).
bool print_pdf(pappl_job_t *job, pappl_pr_options_t *options, pappl_device_t *device, const std::string &pdf);

// PAPPL's filter callback for PDF documents.
bool print_pdf_document(pappl_job_t *job, pappl_device_t *device, void *data);

#endif
