// The USB transport on libusb: opening the scanner, claiming its scanner
// interface and finding its bulk endpoints, transfers and closing.
#include <libusb.h>

#include "logging.h"
#include "usbcontext.h"
#include "usbtransport.h"

namespace {
// The interface's name string is read lower-cased and must be one of three names. An unnamed
// interface (index 0) or an unreadable string gives an empty name, and that interface is not
// taken.
bool IsScannerInterfaceName(libusb_device_handle *handle, uint8_t nStringIndex)
{
    const QString strName = UsbStringLower(handle, nStringIndex);
    return strName == QLatin1String("scan") || strName == QLatin1String("scanner data") ||
           strName == QLatin1String("cfg1intf0ffs");
}

// Owns the handle it is given, and the destructor closes it, so the handle must not be closed
// anywhere else.
class LibUsbTransport : public UsbTransport {
public:
    LibUsbTransport(libusb_device_handle *handle, bool bResetAltOnClose)
        : m_handle(handle), m_bResetAltOnClose(bResetAltOnClose)
    {
    }
    ~LibUsbTransport() override;

    // Must run once after construction, because it records the claimed interface that the
    // destructor releases.
    void GetUsbEndPoint(libusb_device *dev, unsigned char &epIn, unsigned char &epOut);

    int BulkTransfer(unsigned char ep, unsigned char *pData, int nLen, int &nActual,
                     unsigned int nTimeoutMs) override
    {
        // Zeroed first so the count never carries a value from an earlier call.
        nActual = 0;
        return libusb_bulk_transfer(m_handle, ep, pData, nLen, &nActual, nTimeoutMs);
    }
    int InterruptTransfer(unsigned char ep, unsigned char *pData, int nLen, int &nActual,
                          unsigned int nTimeoutMs) override
    {
        nActual = 0;
        return libusb_interrupt_transfer(m_handle, ep, pData, nLen, &nActual, nTimeoutMs);
    }
    int ResetDevice() override { return libusb_reset_device(m_handle); }
    QString ProductName() override;

private:
    libusb_device_handle *m_handle;
    bool m_bResetAltOnClose;
    // While this is -1 the destructor releases nothing and only closes the handle.
    int nInterface = -1;   // claimed interface number, -1 when none
};

void LibUsbTransport::GetUsbEndPoint(libusb_device *dev, unsigned char &epIn, unsigned char &epOut)
{
    OutputString(QStringLiteral("GetUsbEndPoint()<-------"));
    libusb_config_descriptor *config = nullptr;
    // Only configuration 0 is read. Without its descriptor nothing is claimed, and epIn and epOut
    // keep the values the caller passed in.
    if (libusb_get_config_descriptor(dev, 0, &config) != LIBUSB_SUCCESS) {
        OutputString(QStringLiteral("libusb_get_config_descriptor != LIBUSB_SUCCESS"));
        return;
    }
    nInterface = -1;
    for (int i = 0; i < config->bNumInterfaces; ++i) {
        const libusb_interface &iface = config->interface[i];
        // Whether an interface is the scanner's is decided only by its first alternate setting's
        // name.
        if (iface.num_altsetting < 1 || !IsScannerInterfaceName(m_handle, iface.altsetting[0].iInterface))
            continue;
        // The number is recorded whatever the claim returns; the result of the claim is only
        // logged.
        nInterface = iface.altsetting[0].bInterfaceNumber;
        const int nRet = libusb_claim_interface(m_handle, nInterface);
        OutputString(QStringLiteral("libusb_claim_interface number = %1, nRet = %2").arg(nInterface).arg(nRet));
        // Every scanner-named alternate setting is scanned, so a later bulk endpoint in the same
        // direction overwrites an earlier one.
        for (int a = 0; a < iface.num_altsetting; ++a) {
            const libusb_interface_descriptor &alt = iface.altsetting[a];
            if (!IsScannerInterfaceName(m_handle, alt.iInterface))
                continue;
            for (int e = 0; e < alt.bNumEndpoints; ++e) {
                const libusb_endpoint_descriptor &ep = alt.endpoint[e];
                // The whole attribute byte is compared, not only its transfer-type bits.
                if (ep.bmAttributes != LIBUSB_TRANSFER_TYPE_BULK)
                    continue;
                if (ep.bEndpointAddress & LIBUSB_ENDPOINT_IN) {
                    epIn = ep.bEndpointAddress;
                    OutputString(QStringLiteral("Get EndPointRead = 0x%1").arg(epIn, 2, 16, QLatin1Char('0')));
                } else {
                    epOut = ep.bEndpointAddress;
                    OutputString(QStringLiteral("Get EndPointWrite = 0x%1").arg(epOut, 2, 16, QLatin1Char('0')));
                }
            }
        }
    }
    // epIn and epOut were copied by value, so nothing points into the descriptor once it is freed.
    libusb_free_config_descriptor(config);
    OutputString(QStringLiteral("GetUsbEndPoint()-------->"));
}

QString LibUsbTransport::ProductName()
{
    libusb_device_descriptor desc;
    unsigned char szName[256] = {0};
    // Reads the same string as UsbStringLower would, but keeps its case. A failed descriptor read,
    // a product index of 0 or an unreadable string gives an empty name.
    if (libusb_get_device_descriptor(libusb_get_device(m_handle), &desc) != LIBUSB_SUCCESS || desc.iProduct == 0 ||
        libusb_get_string_descriptor_ascii(m_handle, desc.iProduct, szName, sizeof(szName)) < 0)
        return QString();
    return QString::fromLatin1(reinterpret_cast<const char *>(szName));
}

LibUsbTransport::~LibUsbTransport()
{
    if (nInterface != -1) {
        // The alternate setting is changed while the interface is still claimed, because libusb
        // only changes the setting of a claimed interface.
        if (m_bResetAltOnClose) {
            const int nRet = libusb_set_interface_alt_setting(m_handle, nInterface, 0);
            OutputString(QStringLiteral("libusb_set_interface_alt_setting number = %1, nRet = %2")
                             .arg(nInterface)
                             .arg(nRet));
        }
        const int nRet = libusb_release_interface(m_handle, nInterface);
        OutputString(QStringLiteral("libusb_release_interface number = %1, nRet = %2").arg(nInterface).arg(nRet));
    }
    // The handle is closed whether or not an interface was claimed.
    libusb_close(m_handle);
    OutputString(QStringLiteral("libusb_close"));
}
} // namespace

std::unique_ptr<UsbTransport> OpenLibUsbTransport(const QString &strModel, unsigned char &epIn,
                                                  unsigned char &epOut, bool bResetAltOnClose)
{
    // The first attached device of the model is used.
    std::unique_ptr<LibUsbTransport> found;
    // strName is the model name from the scanner table. Returning true keeps this handle and stops
    // the walk, so only the first matching device is used.
    ForEachUsbScanner([&](libusb_device *dev, libusb_device_handle *handle, const QString &strName) {
        if (strName != strModel)
            return false;
        // The transport takes ownership of the handle at once, so the destructor closes it even
        // when no scanner interface is found.
        found = std::make_unique<LibUsbTransport>(handle, bResetAltOnClose);
        found->GetUsbEndPoint(dev, epIn, epOut);
        return true;
    });
    // Null when no device of the model was found or opened.
    return found;
}

std::unique_ptr<UsbTransport> OpenUsbTransport(const QString &strModel, unsigned char &epIn, unsigned char &epOut,
                                               bool bResetAltOnClose)
{
    const QString strSocket = UsbSocketSetting();
    // With the test socket set, the model and the close option are not used, and epIn and epOut
    // stay as the caller passed them.
    if (!strSocket.isEmpty())
        return OpenSocketUsbTransport(strSocket);
    return OpenLibUsbTransport(strModel, epIn, epOut, bResetAltOnClose);
}
