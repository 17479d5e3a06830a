// The process-wide libusb context and USB discovery of supported scanners.
#pragma once

#include <QStringList>

#include <functional>

struct libusb_context;
struct libusb_device;
struct libusb_device_handle;

extern libusb_context *g_pUsbContext;

// The shared context, created on first use; null when libusb cannot start.
libusb_context *GetUsbContext();

// Walks the attached devices that the scanner table supports, that accept
// takes (by vendor and product id, before the device is opened; all when
// empty) and that can be opened, logging the others. For each, visit gets the
// device, an open handle and the model name; when it returns true the walk
// stops and the handle is the caller's, otherwise it is closed. Returns
// whether a visit took a handle.
using UsbScannerVisit = std::function<bool(libusb_device *, libusb_device_handle *, const QString &strModel)>;
using UsbIdFilter = std::function<bool(unsigned short wVid, unsigned short wPid)>;
bool ForEachUsbScanner(const UsbScannerVisit &visit, const UsbIdFilter &accept = nullptr);

// The lower-cased text of string descriptor nIndex of an open device
// (an interface's name); empty when there is none.
QString UsbStringLower(libusb_device_handle *handle, unsigned char nIndex);

// Model names of the attached supported scanners that can be opened (with
// the USB test socket set: the simulated device there).
QStringList FindUsbScanners();
