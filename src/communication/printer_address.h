/* The device's host address, taken from its CUPS device URI. */
#ifndef VELORA_PRINTER_ADDRESS_H
#define VELORA_PRINTER_ADDRESS_H

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* True for a URI of the "usb:" scheme. */
bool is_usb_device_uri(const char *device_uri);

/* Fills the zeroed buffer `ip_addr` (size bytes) with the host of the device:
 * nothing for a USB device, the first IPv4 address of a DNS-SD service, else
 * the host part of the URI as written. Returns 0, or -1 (buffer empty) when
 * the host cannot be determined or does not fit. */
int get_printer_ip_addr(const char *device_uri, char *ip_addr, size_t size);

#ifdef __cplusplus
}
#endif

#endif
