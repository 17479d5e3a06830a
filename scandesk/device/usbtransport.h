// The one interface through which the scan families and the push-scan
// monitor reach an opened USB scanner: bulk and interrupt transfers and the
// device reset, with libusb's result codes. Two implementations: libusb
// (usbtransport_libusb.cpp) and, for tests, the same transfers carried over
// a TCP socket to the scanner simulator (usbtransport_socket.cpp), chosen by
// the environment setting KEST_SCAN_USB_SOCKET=HOST:PORT.
#pragma once

#include <QString>

#include <memory>

class UsbTransport {
public:
    // Gives the device back (releases the claimed interface, closes it).
    virtual ~UsbTransport() = default;

    // libusb_bulk_transfer's contract: one transfer to or from endpoint ep
    // (bit 7 set: IN); a LIBUSB_SUCCESS or LIBUSB_ERROR_* code, the bytes
    // moved in nActual (also after a time-out). An IN transfer ends with
    // what the device delivered in one transfer, at most nLen bytes.
    virtual int BulkTransfer(unsigned char ep, unsigned char *pData, int nLen, int &nActual,
                             unsigned int nTimeoutMs) = 0;
    // The same on an interrupt IN endpoint (the device's push commands).
    virtual int InterruptTransfer(unsigned char ep, unsigned char *pData, int nLen, int &nActual,
                                  unsigned int nTimeoutMs) = 0;
    // libusb_reset_device's contract.
    virtual int ResetDevice() = 0;
    // The device's product string (its model name); empty when it gives none.
    virtual QString ProductName() = 0;
};

// The environment setting that routes every USB device to the simulator.
constexpr const char *kUsbSocketEnv = "KEST_SCAN_USB_SOCKET";

// Opens the first attached scanner of the model, claims its scanner
// interface and updates epIn and epOut from its descriptors (they keep the
// table's values otherwise). With bResetAltOnClose, closing selects
// alternate setting 0 before releasing the interface. Null when no such
// device opens (no device counts as LIBUSB_ERROR_NO_DEVICE to the callers).
std::unique_ptr<UsbTransport> OpenUsbTransport(const QString &strModel, unsigned char &epIn, unsigned char &epOut,
                                               bool bResetAltOnClose);

// The two implementations behind OpenUsbTransport.
std::unique_ptr<UsbTransport> OpenLibUsbTransport(const QString &strModel, unsigned char &epIn,
                                                  unsigned char &epOut, bool bResetAltOnClose);
// strHostPort is "HOST:PORT"; null when the connection fails.
std::unique_ptr<UsbTransport> OpenSocketUsbTransport(const QString &strHostPort);
// The HOST:PORT of the test socket when the environment asks for it, else empty.
QString UsbSocketSetting();
