/* Vendor control requests to a USB printer named by its CUPS device URI. */
#ifndef VELORA_USB_H
#define VELORA_USB_H

#include <libusb.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the USB device whose product and serial strings match the model and
 * serial of the URI (ignoring case); the interface is not claimed, so the
 * CUPS backend keeps using the device. Null when there is no such device. */
libusb_device_handle *open_usb_device(const char *device_uri);

/* Closes the handle and ends the libusb session opened with it. */
void close_usb_device(libusb_device_handle *handle);

/* One vendor control request (device to host, interface recipient), 2 s
 * time-out. Returns the transfer result; 0 for a null handle. */
int send_request_to_usb_device(libusb_device_handle *handle, int request, int value,
                               unsigned char *buffer, int length);

#ifdef __cplusplus
}
#endif

#endif
