/*
 * Holds the one libusb context shared by the process and walks the attached devices through it.
 * GetUsbContext creates the context lazily under a lock, and every other function here gets it
 * from there. ForEachUsbScanner lists the devices, keeps those in the scanner table and the
 * optional id filter, opens each one and hands it to a visitor that may keep the handle.
 * FindUsbScanners gathers model names either from the test socket or from that walk.
 * UsbStringLower reads one string descriptor from a handle that is already open.
 */
#include "usbcontext.h"

#include <libusb.h>

#include <mutex>

#include "logging.h"
#include "scannertable.h"
#include "usbtransport.h"

// Stays null until libusb_init succeeds, so GetUsbContext keeps retrying after a failure.
libusb_context *g_pUsbContext = nullptr;

libusb_context *GetUsbContext()
{
    // Discovery, the scan worker and the push-scan monitor may ask at once.
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    // On failure the pointer is put back to null, so the next caller tries libusb_init again
    // instead of getting a context that did not start.
    if (!g_pUsbContext && libusb_init(&g_pUsbContext) != LIBUSB_SUCCESS)
        g_pUsbContext = nullptr;
    return g_pUsbContext;
}

QString UsbStringLower(libusb_device_handle *handle, unsigned char nIndex)
{
    unsigned char szName[256] = {0};
    // Index 0 means the device has no such string, so no request is sent.
    if (nIndex == 0 || libusb_get_string_descriptor_ascii(handle, nIndex, szName, sizeof(szName)) < 0)
        return QString();
    return QString::fromLatin1(reinterpret_cast<const char *>(szName)).toLower();
}

bool ForEachUsbScanner(const UsbScannerVisit &visit, const UsbIdFilter &accept)
{
    libusb_context *ctx = GetUsbContext();
    if (!ctx)
        return false;
    libusb_device **list = nullptr;
    const ssize_t nCount = libusb_get_device_list(ctx, &list);
    OutputString(QStringLiteral("USB Number:%1").arg(nCount));
    // bTaken both ends the loop and is the result, so once a visit keeps a handle no later device
    // is opened.
    bool bTaken = false;
    for (ssize_t i = 0; i < nCount && !bTaken; ++i) {
        libusb_device_descriptor desc;
        int nRet = libusb_get_device_descriptor(list[i], &desc);
        if (nRet != LIBUSB_SUCCESS) {
            OutputString(QStringLiteral("%1: libusb_get_device_descriptor != LIBUSB_SUCCESS, nRet = %2").arg(i).arg(nRet));
            continue;
        }
        if (!isSuportScanner(desc.idVendor, desc.idProduct)) {
            OutputString(QStringLiteral("Not suport: vid = 0x%1, pid = 0x%2")
                             .arg(desc.idVendor, 4, 16, QLatin1Char('0'))
                             .arg(desc.idProduct, 4, 16, QLatin1Char('0')));
            continue;
        }
        // The filter runs before libusb_open, so a rejected device is never opened.
        if (accept && !accept(desc.idVendor, desc.idProduct))
            continue;
        libusb_device_handle *handle = nullptr;
        nRet = libusb_open(list[i], &handle);
        if (nRet != LIBUSB_SUCCESS) {
            OutputString(QStringLiteral("%1: libusb_open  != LIBUSB_SUCCESS, nRet = %2").arg(i).arg(nRet));
            continue;
        }
        bTaken = visit(list[i], handle, GetScannerName(desc.idVendor, desc.idProduct));
        // A handle the visitor declined is closed here; one it took stays open for the caller.
        if (!bTaken)
            libusb_close(handle);
    }
    // A failed listing gives a negative count and a null list, so the loop does not run and there
    // is nothing to free.
    if (list)
        libusb_free_device_list(list, 1);
    return bTaken;
}

QStringList FindUsbScanners()
{
    QStringList names;
    // The test socket stands for the one device attached.
    const QString strSocket = UsbSocketSetting();
    if (!strSocket.isEmpty()) {
        std::unique_ptr<UsbTransport> device = OpenSocketUsbTransport(strSocket);
        const QString strModel = device ? device->ProductName() : QString();
        // An unreachable socket or a product string missing from the table gives an empty list,
        // and real USB is not tried.
        if (isSuportScanner(strModel))
            names << strModel;
        return names;
    }
    ForEachUsbScanner([&names](libusb_device *, libusb_device_handle *, const QString &strModel) {
        names << strModel;
        // Returning false closes each handle again and lets the walk reach every supported device
        // that opens.
        return false;
    });
    return names;
}
