// USB side of the scan transport: opening the scanner, finding its bulk
// endpoints and the bulk reads and writes of the families.
#include <QDateTime>

#include <libusb.h>

#include <algorithm>

#include "familytable.h"
#include "logging.h"
#include "scanobj.h"
#include "usbcontext.h"

namespace {
constexpr unsigned int kWriteTimeoutMs = 5000;
constexpr unsigned int kReadTimeoutMs = 70000;
constexpr unsigned int kJottaReadTimeoutMs = 3000;
constexpr qint64 kJottaReadLimitMs = 699999;
constexpr unsigned int kOnceTimeoutMs = 10000;
constexpr int kOnceMaxTransfers = 6;
constexpr int kOnceMaxBytes = 65536;
constexpr int kDrainChunk = 10240;
constexpr unsigned int kDrainTimeoutMs = 20;

bool IsScannerInterfaceName(libusb_device_handle *handle, uint8_t nStringIndex)
{
    unsigned char szName[256] = {0};
    if (nStringIndex == 0 ||
        libusb_get_string_descriptor_ascii(handle, nStringIndex, szName, sizeof(szName)) < 0)
        return false;
    const QString strName = QString::fromLatin1(reinterpret_cast<const char *>(szName)).toLower();
    return strName == QLatin1String("scan") || strName == QLatin1String("scanner data") ||
           strName == QLatin1String("cfg1intf0ffs");
}

// Status of a bulk read that failed other than by a time-out, shared by Read
// and Read_Once; pszOther is the log line of the remaining errors.
int UsbReadFailure(int nRet, const char *pszOther)
{
    if (nRet == LIBUSB_ERROR_OVERFLOW) {
        OutputString(QStringLiteral("over flow"));
        return ScanStatus_Error_Interrupt;
    }
    if (nRet == LIBUSB_ERROR_NO_DEVICE) {
        OutputString(QStringLiteral("disconnect"));
        return ScanStatus_Error_NotConnect;
    }
    OutputString(QString::fromLatin1(pszOther).arg(nRet));
    return ScanStatus_Error_Interrupt;
}
} // namespace

libusb_device_handle *ScanObj::OpenUsb(const QString &strName)
{
    // The first attached device of the model is used.
    libusb_device_handle *found = nullptr;
    ForEachUsbScanner([&](libusb_device *dev, libusb_device_handle *handle, const QString &strModel) {
        if (strModel != strName)
            return false;
        GetUsbEndPoint(dev, handle, epRead, epWrite);
        found = handle;
        return true;
    });
    return found;
}

void ScanObj::GetUsbEndPoint(libusb_device *dev, libusb_device_handle *handle, unsigned char &epIn,
                             unsigned char &epOut)
{
    OutputString(QStringLiteral("GetUsbEndPoint()<-------"));
    libusb_config_descriptor *config = nullptr;
    if (libusb_get_config_descriptor(dev, 0, &config) != LIBUSB_SUCCESS) {
        OutputString(QStringLiteral("libusb_get_config_descriptor != LIBUSB_SUCCESS"));
        return;
    }
    nInterface = -1;
    for (int i = 0; i < config->bNumInterfaces; ++i) {
        const libusb_interface &iface = config->interface[i];
        if (iface.num_altsetting < 1 || !IsScannerInterfaceName(handle, iface.altsetting[0].iInterface))
            continue;
        nInterface = iface.altsetting[0].bInterfaceNumber;
        const int nRet = libusb_claim_interface(handle, nInterface);
        OutputString(QStringLiteral("libusb_claim_interface number = %1, nRet = %2").arg(nInterface).arg(nRet));
        for (int a = 0; a < iface.num_altsetting; ++a) {
            const libusb_interface_descriptor &alt = iface.altsetting[a];
            if (!IsScannerInterfaceName(handle, alt.iInterface))
                continue;
            for (int e = 0; e < alt.bNumEndpoints; ++e) {
                const libusb_endpoint_descriptor &ep = alt.endpoint[e];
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
    libusb_free_config_descriptor(config);
    OutputString(QStringLiteral("GetUsbEndPoint()-------->"));
}

int ScanObj::UsbWrite(const unsigned char *pData, int nLen)
{
    // The drivers compare the count with the message length.
    int nActual = 0;
    libusb_bulk_transfer(hUsb, epWrite, const_cast<unsigned char *>(pData), nLen, &nActual, kWriteTimeoutMs);
    return nActual;
}

int ScanObj::UsbRead(QByteArray &buf, int nSize)
{
    const TFamilyRoute &route = FamilyRoute(nFamily);
    const bool bJotta = route.bJobClockReads;
    const int nLimit = route.nUsbReadChunk;
    const unsigned int nTimeout = bJotta ? kJottaReadTimeoutMs : kReadTimeoutMs;
    if (bJotta)
        tJobStart = QDateTime::currentMSecsSinceEpoch();
    auto *pDst = reinterpret_cast<unsigned char *>(buf.data());
    int nGot = 0;
    while (nGot < nSize) {
        int nActual = 0;
        const int nRet = libusb_bulk_transfer(hUsb, epRead, pDst + nGot, std::min(nSize - nGot, nLimit),
                                              &nActual, nTimeout);
        if (nRet == LIBUSB_ERROR_TIMEOUT) {
            nGot += nActual;
            if (!bJotta) {
                // A silent device must not hold the job after the user pressed stop.
                if (bCancel)
                    return ScanStatus_Error_Cancel;
                continue;
            }
            if (QDateTime::currentMSecsSinceEpoch() - tJobStart > kJottaReadLimitMs)
                return ScanStatus_Error_Interrupt;
            if (bCancel && !bAbortSent) {
                if (m_pFamily)
                    m_pFamily->SendCancel(*this);
                bCancel = false;
                bAbortSent = true;
            }
            continue;
        }
        if (nRet != LIBUSB_SUCCESS)
            return UsbReadFailure(nRet, "libusb_bulk_transfer,return = %1");
        nGot += nActual;
        OutputString(QStringLiteral("actlen = %1").arg(nActual));
    }
    return ScanStatus_OK;
}

int ScanObj::Read_Once(QByteArray &buf, int nSize, int &nActual)
{
    buf.resize(std::max(nSize, 0));
    if (!bUsb)
        return ScanStatus_OK;
    int nTimeouts = 0;
    for (int nTransfer = 0; nTransfer < kOnceMaxTransfers; ++nTransfer) {
        int nGot = 0;
        const int nRet = libusb_bulk_transfer(hUsb, epRead, reinterpret_cast<unsigned char *>(buf.data()),
                                              std::min(nSize, kOnceMaxBytes), &nGot, kOnceTimeoutMs);
        if (nRet == LIBUSB_SUCCESS) {
            OutputString(QStringLiteral("actlen = %1").arg(nGot));
            nActual = nGot;
            return ScanStatus_OK;
        }
        if (nRet != LIBUSB_ERROR_TIMEOUT)
            return UsbReadFailure(nRet, "nRet = %1");
        OutputString(QStringLiteral("LIBUSB_ERROR_TIMEOUT"));
        if (bBusyOnTimeout && ++nTimeouts == 2)
            return ScanStatus_Error_Busy;
    }
    return ScanStatus_Error_Interrupt;
}

int ScanObj::Read_K(QByteArray &buf, int nSize, int &nActual, int nChunk)
{
    buf.resize(std::max(nSize, 0));
    if (!bUsb)
        return ScanStatus_OK;
    auto *pDst = reinterpret_cast<unsigned char *>(buf.data());
    int nGot = 0;
    while (nGot < nSize) {
        int nThis = 0;
        const int nRet = libusb_bulk_transfer(hUsb, epRead, pDst + nGot, std::min(nChunk, nSize - nGot), &nThis,
                                              kOnceTimeoutMs);
        if (nRet != LIBUSB_SUCCESS) {
            if (nRet == LIBUSB_ERROR_OVERFLOW)
                OutputString(QStringLiteral("over flow."));
            else if (nRet == LIBUSB_ERROR_NO_DEVICE)
                OutputString(QStringLiteral("disconnect."));
            else if (nRet == LIBUSB_ERROR_TIMEOUT)
                OutputString(QStringLiteral("libusb time out."));
            return ScanStatus_Error_Communication;
        }
        OutputString(QStringLiteral("actlen = %1").arg(nThis));
        if (nChunk >= nSize) {
            nActual = nThis;
            return ScanStatus_OK;
        }
        nGot += nThis;
    }
    nActual = nGot;
    return ScanStatus_OK;
}

void ScanObj::clearRemainData()
{
    if (!bUsb || !hUsb)
        return;
    if (FamilyRoute(nFamily).drain == UsbDrain::Reset) {
        libusb_reset_device(hUsb);
        return;
    }
    unsigned char buf[kDrainChunk];
    for (;;) {
        int nActual = 0;
        libusb_bulk_transfer(hUsb, epRead, buf, kDrainChunk, &nActual, kDrainTimeoutMs);
        OutputString(QStringLiteral("clearRemainData: actLen = %1").arg(nActual));
        if (nActual <= 0)
            break;
    }
}

void ScanObj::CloseUsb()
{
    if (!hUsb)
        return;
    if (nInterface != -1) {
        if (FamilyRoute(nFamily).bResetAltOnClose) {
            const int nRet = libusb_set_interface_alt_setting(hUsb, nInterface, 0);
            OutputString(QStringLiteral("libusb_set_interface_alt_setting number = %1, nRet = %2")
                             .arg(nInterface)
                             .arg(nRet));
        }
        const int nRet = libusb_release_interface(hUsb, nInterface);
        OutputString(QStringLiteral("libusb_release_interface number = %1, nRet = %2").arg(nInterface).arg(nRet));
    }
    libusb_close(hUsb);
    OutputString(QStringLiteral("libusb_close"));
    hUsb = nullptr;
    nInterface = -1;
}
