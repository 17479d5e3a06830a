/* Keep-alive thread: devices of some series must hear from the host while a
 * job is being rendered. A network device gets one SNMP message; a USB device
 * gets a vendor control request every 3.5 s and a closing one at the end. */
#ifndef VELORA_DAMMY_H
#define VELORA_DAMMY_H

#include <atomic>
#include <pthread.h>

#include "usb.h"

/* Set when the job is over or cancelled; the USB loop polls it. */
extern std::atomic<bool> g_dammy_end;
/* The keep-alive thread, 0 when none runs. */
extern pthread_t dammy_thread;

extern const char *const k_dammy_exit_completed;
extern const char *const k_dammy_exit_unable;

/* Starts the thread for the device URI, which must live until the thread ends. */
extern "C" void start_send_dammy_thread(const char *device_uri);
/* Ends the job for the thread and joins it; only sets the flag when no thread runs. */
extern "C" void end_send_dammy_thread(void);
/* Sends the keep-alive message to UDP port 161 of the device. */
extern "C" void send_dammy_to_net_dev(const char *ip_addr);
/* The same to any port; returns true when the datagram went out. */
bool send_dammy_to_net_port(const char *ip_addr, unsigned short port);

/* The USB side: a request with value 0 every 3.5 s (the first after 3.0 s)
 * until g_dammy_end, then one with value 1. */
typedef int (*usb_request_fn)(libusb_device_handle *handle, int request, int value,
                              unsigned char *buffer, int length);
void usb_keepalive_loop(libusb_device_handle *handle, usb_request_fn send);

#endif
