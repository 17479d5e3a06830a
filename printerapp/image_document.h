// JPEG and PNG documents decoded here (libjpeg, libpng) and placed on a
// page of the job's media as its print-scaling and orientation ask; the
// page then goes through the model's filters like any PDF job. PAPPL's own
// image filters are never used.
#ifndef KEST_IMAGE_DOCUMENT_H
#define KEST_IMAGE_DOCUMENT_H

#include <pappl/pappl.h>

// Where an image of `width` x `height` samples at `ppi` (0: unknown) goes
// on a page of `page_width` x `page_height` points with `margin` points on
// every side: the PDF matrix from the unit square to the page.
struct ImagePlacement {
    double matrix[6];
};
ImagePlacement place_image(unsigned width, unsigned height, double ppi, double page_width, double page_height,
                           double margin, pappl_scaling_t scaling, ipp_orient_t orientation);

// PAPPL's filter callback for image/jpeg and image/png documents.
bool print_image_document(pappl_job_t *job, pappl_device_t *device, void *data);

#endif
