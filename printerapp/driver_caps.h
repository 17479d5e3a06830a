// PAPPL's capability record of a printer, filled from its model's driver.
#ifndef KEST_DRIVER_CAPS_H
#define KEST_DRIVER_CAPS_H

#include <pappl/pappl.h>

// The document format our filters send to a device of the model.
const char *model_device_format(bool gdi);

// PAPPL's driver callback: the capabilities of `driver_name`, the job
// callbacks, and the attributes PAPPL does not make itself.
bool fill_driver_data(pappl_system_t *system, const char *driver_name, const char *device_uri,
                      const char *device_id, pappl_pr_driver_data_t *data, ipp_t **attrs, void *cbdata);

#endif
