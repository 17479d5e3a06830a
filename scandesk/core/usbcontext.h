// The process-wide libusb context and USB discovery of supported scanners.
#pragma once

#include <QStringList>

struct libusb_context;

extern libusb_context *g_pUsbContext;

// The shared context, created on first use; null when libusb cannot start.
libusb_context *GetUsbContext();

// Model names of the attached supported scanners that can be opened.
QStringList FindUsbScanners();
