// Push commands over libusb: the interrupt endpoint of the scanner interface,
// a read of at most 200 ms per device, nothing claimed.
#include "pushread.h"

#include <libusb.h>

#include <cstring>

#include "logging.h"
#include "pushcommand.h"
#include "scannertable.h"
#include "usbcontext.h"
#include "usbtransport.h"

namespace {

constexpr unsigned char kDefaultPushEndpoint = 0x83;
constexpr unsigned int kPushReadTimeoutMs = 200;

// Only these two names count here, unlike the job transport's three.
bool IsPushInterfaceName(libusb_device_handle *handle, uint8_t nIndex)
{
    const QString strName = UsbStringLower(handle, nIndex);
    return strName == QLatin1String("scan") || strName == QLatin1String("scanner data");
}

// The last interrupt endpoint of the scanner interface; 0 when there is none.
unsigned char PushEndpoint(libusb_device *dev, libusb_device_handle *handle)
{
    OutputString(QStringLiteral("GetUsbEndPoint()<-------"), 0);
    libusb_config_descriptor *config = nullptr;
    if (libusb_get_config_descriptor(dev, 0, &config) != LIBUSB_SUCCESS) {
        OutputString(QStringLiteral("libusb_get_config_descriptor != LIBUSB_SUCCESS"), 0);
        return 0;
    }
    unsigned char ep = 0;
    for (int i = 0; i < config->bNumInterfaces; ++i) {
        const libusb_interface &iface = config->interface[i];
        if (iface.num_altsetting < 1 || !IsPushInterfaceName(handle, iface.altsetting[0].iInterface))
            continue;
        for (int a = 0; a < iface.num_altsetting; ++a) {
            const libusb_interface_descriptor &alt = iface.altsetting[a];
            if (!IsPushInterfaceName(handle, alt.iInterface))
                continue;
            for (int e = 0; e < alt.bNumEndpoints; ++e) {
                if (alt.endpoint[e].bmAttributes != LIBUSB_TRANSFER_TYPE_INTERRUPT)
                    continue;
                ep = alt.endpoint[e].bEndpointAddress;
                OutputString(QStringLiteral("Get interrupt EndPointRead = 0x%1").arg(ep, 2, 16, QLatin1Char('0')), 0);
            }
        }
    }
    libusb_free_config_descriptor(config);
    OutputString(QStringLiteral("GetUsbEndPoint()-------->"), 0);
    return ep;
}

const char *TransferError(int nRet)
{
    switch (nRet) {
    case LIBUSB_ERROR_OVERFLOW:
        return "over flow.";
    case LIBUSB_ERROR_TIMEOUT:
        return "libusb time out.";
    case LIBUSB_ERROR_NO_DEVICE:
        return "disconnect.";
    case LIBUSB_ERROR_IO:
        return "LIBUSB_ERROR_IO";
    default:
        return "nRet != LIBUSB_SUCCESS";
    }
}

// One read of at most a command's length; what arrived goes to visit.
template <typename Transfer>
void ReadOneCommand(const QString &strModel, const PushCommandVisit &visit, Transfer transfer)
{
    // Cleared before each read: bytes that do not arrive are never taken from an older command.
    unsigned char cmd[PUSH_COMMAND_READ];
    std::memset(cmd, 0, sizeof(cmd));
    int nActual = 0;
    const int nRet = transfer(cmd, static_cast<int>(sizeof(cmd)), nActual);
    if (nActual > 0)
        OutputString(QStringLiteral("GetPushCmd(): nRet = %1, actLen = %2 \r\n").arg(nRet).arg(nActual), 3);
    if (nRet != LIBUSB_SUCCESS)
        OutputString(QString::fromLatin1(TransferError(nRet)), 0);
    else if (nActual > 0)
        visit(strModel, cmd, nActual);
}

// The scanner at the transport's test socket, as libusb would show it.
void ReadPushCommandFromSocket(const QString &strHostPort, const PushCommandVisit &visit)
{
    std::unique_ptr<UsbTransport> device = OpenSocketUsbTransport(strHostPort);
    if (!device)
        return;
    const QString strModel = device->ProductName();
    TScannerInfo info;
    if (!GetScannerInfo(strModel, info) || !isSuportPushScan(info.wVid, info.wPid))
        return;
    ReadOneCommand(strModel, visit, [&device](unsigned char *pCmd, int nLen, int &nActual) {
        return device->InterruptTransfer(kDefaultPushEndpoint, pCmd, nLen, nActual, kPushReadTimeoutMs);
    });
}

} // namespace

void ReadPushCommands(const PushCommandVisit &visit)
{
    const QString strSocket = UsbSocketSetting();
    if (!strSocket.isEmpty()) {
        ReadPushCommandFromSocket(strSocket, visit);
        return;
    }
    // Scanners of families without push commands are not even opened.
    ForEachUsbScanner([&visit](libusb_device *dev, libusb_device_handle *handle, const QString &strModel) {
        unsigned char ep = PushEndpoint(dev, handle);
        if (ep == 0)
            ep = kDefaultPushEndpoint;
        ReadOneCommand(strModel, visit, [handle, ep](unsigned char *pCmd, int nLen, int &nActual) {
            return libusb_interrupt_transfer(handle, ep, pCmd, nLen, &nActual, kPushReadTimeoutMs);
        });
        OutputString(QStringLiteral("(push moniter)libusb_close"), 0);
        return false;
    }, isSuportPushScan);
}
