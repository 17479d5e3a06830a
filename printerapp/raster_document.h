// Raster documents (PWG raster, Apple raster, JPEG, PNG) as PAPPL hands
// them over, line by line: each page becomes a page of a PDF that then goes
// through the model's filters like any PDF job, so the device gets the same
// job setup, copies and masking.
#ifndef KEST_RASTER_DOCUMENT_H
#define KEST_RASTER_DOCUMENT_H

#include <pappl/pappl.h>

// Sets the driver's raster callbacks.
void set_raster_callbacks(pappl_pr_driver_data_t *data);

#endif
