// The one transport interface of the message-based families: a USB bulk pipe
// or the TCP stream to the device's scan port.
#include <QElapsedTimer>
#include <QtGlobal>
#include <QTcpSocket>

#include <algorithm>

#include "logging.h"
#include "scanobj.h"

namespace {
constexpr int kNetReadTimeoutMs = 30000;
// A long read gets time for its size on top of the time-out, at this rate.
constexpr qint64 kNetSlowestBytesPerSecond = 64 * 1024;
constexpr int kNetWaitSliceMs = 200;   // waits are cut so that a closed connection is seen
}

qint64 ScanObj::ReadTimeoutMs(qint64 nStandardMs)
{
    bool bOk = false;
    const int nMs = qEnvironmentVariableIntValue("KEST_SCAN_READ_TIMEOUT_MS", &bOk);
    return bOk && nMs > 0 ? nMs : nStandardMs;
}

void ScanObj::ConnectNet()
{
    pSocket->connectToHost(strAddr, nScanPort, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

int ScanObj::Write(const unsigned char *pData, int nLen)
{
    if (bUsb)
        return UsbWrite(pData, nLen);
    const qint64 nRet = pSocket->write(reinterpret_cast<const char *>(pData), nLen);
    pSocket->flush();
    return static_cast<int>(nRet);
}

int ScanObj::Read(QByteArray &buf, int nSize)
{
    if (nSize <= 0)
        return ScanStatus_OK;
    buf.resize(nSize);
    return bUsb ? UsbRead(buf, nSize) : NetRead(buf, nSize);
}

int ScanObj::NetLinkStatus()
{
    // A socket error reported by SocketError ends the job with 31: the
    // status was already shown.
    if (!bConnected)
        return ScanStatus_Error_Socket;
    if (pSocket->state() != QAbstractSocket::ConnectedState) {
        OutputString(QStringLiteral("Read: the scanner closed the connection"));
        return ScanStatus_Error_Interrupt;
    }
    return ScanStatus_OK;
}

int ScanObj::WaitForDevice()
{
    if (bUsb)
        return ScanStatus_OK;
    while (pSocket->bytesAvailable() == 0) {
        if (bCancel)
            return ScanStatus_Error_Cancel;
        const int r = NetLinkStatus();
        if (r != ScanStatus_OK)
            return r;
        pSocket->waitForReadyRead(kNetWaitSliceMs);
    }
    return ScanStatus_OK;
}

int ScanObj::NetRead(QByteArray &buf, int nSize)
{
    // 5, or 31 when a socket error was reported meanwhile.
    auto failed = [this] { return bConnected ? ScanStatus_Error_Interrupt : ScanStatus_Error_Socket; };
    // One deadline for the whole read: a device that sends a byte now and
    // then does not hold the job beyond it.
    QElapsedTimer clock;
    clock.start();
    const qint64 nDeadlineMs = ReadTimeoutMs(kNetReadTimeoutMs) + qint64(nSize) * 1000 / kNetSlowestBytesPerSecond;
    while (pSocket->bytesAvailable() < nSize) {
        const int r = NetLinkStatus();
        if (r != ScanStatus_OK)
            return r;
        if (clock.elapsed() >= nDeadlineMs) {
            OutputString(QStringLiteral("Read TimeOut!"));
            return failed();
        }
        pSocket->waitForReadyRead(static_cast<int>(std::min<qint64>(kNetWaitSliceMs, nDeadlineMs - clock.elapsed())));
    }
    int nGot = 0;
    while (nGot < nSize) {
        const qint64 n = pSocket->read(buf.data() + nGot, nSize - nGot);
        if (n <= 0)
            return failed();
        nGot += static_cast<int>(n);
    }
    return ScanStatus_OK;
}

void ScanObj::CloseScanHandle()
{
    if (!bUsb) {
        if (pSocket)
            pSocket->abort();
        return;
    }
    CloseUsb();
}

void ScanObj::SocketError(QAbstractSocket::SocketError error)
{
    // A wait for data that timed out is reported as an error too; the read
    // that waited decides on its own deadline.
    if (error == QAbstractSocket::SocketTimeoutError)
        return;
    OutputString(QStringLiteral("SocketError:%1").arg(static_cast<int>(error)));
    bNoAnswer = !bConnected && (error == QAbstractSocket::ConnectionRefusedError ||
                                error == QAbstractSocket::SocketTimeoutError);
    bConnected = false;
    switch (error) {
    case QAbstractSocket::HostNotFoundError:
        ReportStatus(ScanStatus_Error_HostName);
        break;
    case QAbstractSocket::NetworkError:
        ReportStatus(ScanStatus_Error_NotConnect);
        break;
    default:
        ReportStatus(ScanStatus_Error_Interrupt);
        break;
    }
    pSocket->abort();
}
