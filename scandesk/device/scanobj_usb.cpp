// USB side of the scan transport: the bulk reads and writes of the families
// on the opened scanner (usbtransport.h).
#include <QElapsedTimer>
#include <QtGlobal>

#include <libusb.h>

#include <algorithm>

#include "familytable.h"
#include "logging.h"
#include "scanobj.h"
#include "usbtransport.h"

namespace {
constexpr unsigned int kWriteTimeoutMs = 5000;
// Read: how long a whole read may take, and the wait of one transfer, short
// so that a stop is seen at once while the device is silent.
constexpr unsigned int kReadTimeoutMs = 70000;
constexpr unsigned int kTransferWaitMs = 500;
constexpr qint64 kJottaReadLimitMs = 699999;
// A long read gets time for its size on top of its time-out, at this rate.
constexpr qint64 kUsbSlowestBytesPerSecond = 64 * 1024;
constexpr unsigned int kOnceTimeoutMs = 10000;
constexpr int kOnceMaxTransfers = 6;
constexpr int kOnceMaxBytes = 65536;
constexpr int kDrainChunk = 10240;
constexpr unsigned int kDrainTimeoutMs = 20;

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

std::unique_ptr<UsbTransport> ScanObj::OpenUsb(const QString &strName)
{
    return OpenUsbTransport(strName, epRead, epWrite, FamilyRoute(nFamily).bResetAltOnClose);
}

int ScanObj::UsbWrite(const unsigned char *pData, int nLen)
{
    // The drivers compare the count with the message length.
    int nActual = 0;
    hUsb->BulkTransfer(epWrite, const_cast<unsigned char *>(pData), nLen, nActual, kWriteTimeoutMs);
    return nActual;
}

int ScanObj::UsbRead(QByteArray &buf, int nSize)
{
    const TFamilyRoute &route = FamilyRoute(nFamily);
    const bool bJotta = route.bJobClockReads;
    const int nLimit = route.nUsbReadChunk;
    // One deadline for the whole read, not one per transfer: a device that
    // sends a byte now and then does not hold the job beyond it. In manual
    // duplex the device sends nothing while the user turns the stack, for
    // as long as that takes: the deadline starts with the read's first byte
    // there, and until then only a stop ends the wait.
    const qint64 nDeadlineMs =
        ReadTimeoutMs(bJotta ? kJottaReadLimitMs : kReadTimeoutMs) + qint64(nSize) * 1000 / kUsbSlowestBytesPerSecond;
    bool bUserPaced = bManualDuplex;
    QElapsedTimer clock;
    clock.start();
    auto *pDst = reinterpret_cast<unsigned char *>(buf.data());
    int nGot = 0;
    while (nGot < nSize) {
        const qint64 nLeftMs = bUserPaced ? kTransferWaitMs : nDeadlineMs - clock.elapsed();
        if (nLeftMs <= 0) {
            OutputString(QStringLiteral("Read TimeOut! %1 of %2 bytes").arg(nGot).arg(nSize));
            return ScanStatus_Error_Interrupt;
        }
        int nActual = 0;
        const int nRet = hUsb->BulkTransfer(epRead, pDst + nGot, std::min(nSize - nGot, nLimit), nActual,
                                            static_cast<unsigned int>(std::min<qint64>(kTransferWaitMs, nLeftMs)));
        nGot += nActual;
        if (bUserPaced && nActual > 0) {
            bUserPaced = false;
            clock.restart();
        }
        if (nRet == LIBUSB_ERROR_TIMEOUT) {
            if (!bJotta) {
                // A silent device must not hold the job after the user pressed stop.
                if (bCancel)
                    return ScanStatus_Error_Cancel;
                continue;
            }
            if (bCancel && !bAbortSent) {
                if (m_pFamily)
                    m_pFamily->SendCancel(*this);
                bCancel = false;
                bAbortSent = true;
                // The device's answer to the stop is due within the deadline.
                if (bUserPaced) {
                    bUserPaced = false;
                    clock.restart();
                }
            }
            continue;
        }
        if (nRet != LIBUSB_SUCCESS)
            return UsbReadFailure(nRet, "libusb_bulk_transfer,return = %1");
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
        const int nRet = hUsb->BulkTransfer(epRead, reinterpret_cast<unsigned char *>(buf.data()),
                                            std::min(nSize, kOnceMaxBytes), nGot, kOnceTimeoutMs);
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
    nChunk = std::max(nChunk, 1);
    auto *pDst = reinterpret_cast<unsigned char *>(buf.data());
    int nGot = 0;
    while (nGot < nSize) {
        int nThis = 0;
        const int nRet = hUsb->BulkTransfer(epRead, pDst + nGot, std::min(nChunk, nSize - nGot), nThis, kOnceTimeoutMs);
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
        // An empty transfer ends the device's data short of the size asked:
        // waiting on would never end.
        if (nThis <= 0)
            return ScanStatus_Error_Communication;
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
        hUsb->ResetDevice();
        return;
    }
    unsigned char buf[kDrainChunk];
    for (;;) {
        int nActual = 0;
        hUsb->BulkTransfer(epRead, buf, kDrainChunk, nActual, kDrainTimeoutMs);
        OutputString(QStringLiteral("clearRemainData: actLen = %1").arg(nActual));
        if (nActual <= 0)
            break;
    }
}

void ScanObj::CloseUsb()
{
    hUsb.reset();
}
