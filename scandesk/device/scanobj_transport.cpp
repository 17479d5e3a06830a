// The one transport interface of the message-based families: a USB bulk pipe
// or the TCP stream to the device's scan port.
#include <QTcpSocket>

#include "logging.h"
#include "scanobj.h"

namespace {
constexpr int kNetReadTimeoutMs = 30000;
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

int ScanObj::NetRead(QByteArray &buf, int nSize)
{
    // A socket error reported by SocketError ends the read with 31: the
    // status was already shown.
    auto failed = [this] { return bConnected ? ScanStatus_Error_Interrupt : ScanStatus_Error_Socket; };
    while (pSocket->bytesAvailable() < nSize) {
        if (!bConnected)
            return ScanStatus_Error_Socket;
        if (!pSocket->waitForReadyRead(kNetReadTimeoutMs)) {
            OutputString(QStringLiteral("Read TimeOut!"));
            return failed();
        }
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
