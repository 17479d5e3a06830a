// The device's own state as printer-state-reasons: between jobs the device
// is asked for its PJL status ("@PJL INFO STATUS") through PAPPL's device
// connection, and its code becomes media-empty, media-jam, cover-open,
// toner-low or offline.
#ifndef KEST_DEVICE_STATUS_H
#define KEST_DEVICE_STATUS_H

#include <pappl/pappl.h>

#include <string>

// The reasons a PJL status reply names; false when `reply` holds no code.
bool pjl_status_reasons(const std::string &reply, pappl_preason_t *reasons);

// PAPPL's status callback: asks an idle device, at most every few seconds,
// and longer after a device that did not answer.
bool update_device_status(pappl_printer_t *printer);

#endif
