// The USB transport's test aid: the transfers of one opened scanner carried
// as frames (usbsocketframe.h) over a TCP connection to the scanner
// simulator, with libusb's result codes: a transfer waits for its frame up
// to its time-out (LIBUSB_ERROR_TIMEOUT), a closed connection is a device
// that is gone (LIBUSB_ERROR_NO_DEVICE), and the device may fail an IN
// transfer with a code of its choice (an overflow, a stall).
#include <QElapsedTimer>
#include <QTcpSocket>

#include <libusb.h>

#include <cstring>
#include <deque>
#include <map>

#include "logging.h"
#include "usbsocketframe.h"
#include "usbtransport.h"

namespace {
constexpr int kConnectTimeoutMs = 5000;

uint32_t Get32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return uint32_t(u[0]) << 24 | uint32_t(u[1]) << 16 | uint32_t(u[2]) << 8 | u[3];
}

class SocketUsbTransport : public UsbTransport {
public:
    bool Connect(const QString &strHostPort);

    int BulkTransfer(unsigned char ep, unsigned char *pData, int nLen, int &nActual,
                     unsigned int nTimeoutMs) override
    {
        return Transfer(kUsbFrameBulk, ep, pData, nLen, nActual, nTimeoutMs);
    }
    int InterruptTransfer(unsigned char ep, unsigned char *pData, int nLen, int &nActual,
                          unsigned int nTimeoutMs) override
    {
        return Transfer(kUsbFrameInterrupt, ep, pData, nLen, nActual, nTimeoutMs);
    }
    int ResetDevice() override;
    QString ProductName() override;

private:
    // One IN transfer the device sent: its bytes not yet taken, or an error.
    struct InTransfer {
        QByteArray data;
        int nTaken = 0;
        int nError = 0;
    };

    int Transfer(uint8_t kind, unsigned char ep, unsigned char *pData, int nLen, int &nActual,
                 unsigned int nTimeoutMs);
    int Send(uint8_t kind, unsigned char ep, const unsigned char *pData, int nLen, unsigned int nTimeoutMs);
    // Takes what has arrived into m_in, waiting up to nWaitMs for more
    // (-1: no limit). False once the connection is gone.
    bool Absorb(int nWaitMs);

    QTcpSocket m_socket;
    QByteArray m_pending;                            // bytes of incomplete frames
    std::map<uint8_t, std::deque<InTransfer>> m_in;  // by endpoint
    bool m_bGone = false;
};

bool SocketUsbTransport::Connect(const QString &strHostPort)
{
    const int nColon = strHostPort.lastIndexOf(QLatin1Char(':'));
    bool bPort = false;
    const uint nPort = strHostPort.mid(nColon + 1).toUInt(&bPort);
    if (nColon <= 0 || !bPort || nPort == 0 || nPort > 65535) {
        OutputString(QStringLiteral("USB socket: no HOST:PORT in \"%1\"").arg(strHostPort));
        return false;
    }
    m_socket.connectToHost(strHostPort.left(nColon), static_cast<quint16>(nPort));
    if (!m_socket.waitForConnected(kConnectTimeoutMs)) {
        OutputString(QStringLiteral("USB socket: %1: %2").arg(strHostPort, m_socket.errorString()));
        return false;
    }
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return true;
}

bool SocketUsbTransport::Absorb(int nWaitMs)
{
    if (m_bGone)
        return false;
    if (m_socket.bytesAvailable() == 0)
        m_socket.waitForReadyRead(nWaitMs);
    m_pending += m_socket.readAll();
    while (m_pending.size() >= kUsbFrameHeaderBytes) {
        const uint8_t kind = static_cast<uint8_t>(m_pending[0]);
        const uint8_t ep = static_cast<uint8_t>(m_pending[1]);
        const uint32_t nField = Get32(m_pending.constData() + 2);
        const bool bError = kind == kUsbFrameError;
        const bool bData = kind == kUsbFrameBulk || kind == kUsbFrameInterrupt || kind == kUsbFrameDescribe;
        if ((!bError && !bData) || !(ep & LIBUSB_ENDPOINT_IN) ||
            (!bError && nField > kUsbFrameMaxPayload)) {
            OutputString(QStringLiteral("USB socket: broken frame, kind %1").arg(kind));
            m_socket.abort();
            m_bGone = true;
            return false;
        }
        const int nPayload = bError ? 0 : static_cast<int>(nField);
        if (m_pending.size() < kUsbFrameHeaderBytes + nPayload)
            break;
        InTransfer in;
        if (bError)
            in.nError = static_cast<int32_t>(nField);
        else
            in.data = m_pending.mid(kUsbFrameHeaderBytes, nPayload);
        m_in[ep].push_back(std::move(in));
        m_pending.remove(0, kUsbFrameHeaderBytes + nPayload);
    }
    if (m_socket.state() != QAbstractSocket::ConnectedState)
        m_bGone = true;
    return !m_bGone;
}

int SocketUsbTransport::Send(uint8_t kind, unsigned char ep, const unsigned char *pData, int nLen,
                             unsigned int nTimeoutMs)
{
    Absorb(0);   // notices a device that went away
    if (m_bGone)
        return LIBUSB_ERROR_NO_DEVICE;
    char header[kUsbFrameHeaderBytes] = {static_cast<char>(kind), static_cast<char>(ep),
                                         static_cast<char>(nLen >> 24), static_cast<char>(nLen >> 16),
                                         static_cast<char>(nLen >> 8), static_cast<char>(nLen)};
    m_socket.write(header, sizeof(header));
    if (nLen > 0)
        m_socket.write(reinterpret_cast<const char *>(pData), nLen);
    while (m_socket.bytesToWrite() > 0) {
        if (!m_socket.waitForBytesWritten(nTimeoutMs ? static_cast<int>(nTimeoutMs) : -1)) {
            if (m_socket.state() != QAbstractSocket::ConnectedState) {
                m_bGone = true;
                return LIBUSB_ERROR_NO_DEVICE;
            }
            return LIBUSB_ERROR_TIMEOUT;
        }
    }
    return LIBUSB_SUCCESS;
}

int SocketUsbTransport::Transfer(uint8_t kind, unsigned char ep, unsigned char *pData, int nLen, int &nActual,
                                 unsigned int nTimeoutMs)
{
    nActual = 0;
    if (!(ep & LIBUSB_ENDPOINT_IN)) {
        const int nRet = Send(kind, ep, pData, nLen, nTimeoutMs);
        if (nRet == LIBUSB_SUCCESS)
            nActual = nLen;
        return nRet;
    }
    // libusb's time-out 0 waits for ever.
    QElapsedTimer timer;
    timer.start();
    std::deque<InTransfer> &queue = m_in[ep];
    while (queue.empty()) {
        const qint64 nLeft = nTimeoutMs ? qint64(nTimeoutMs) - timer.elapsed() : -1;
        if (nTimeoutMs && nLeft <= 0)
            return LIBUSB_ERROR_TIMEOUT;
        if (!Absorb(static_cast<int>(nLeft)) && queue.empty())
            return LIBUSB_ERROR_NO_DEVICE;
    }
    InTransfer &in = queue.front();
    if (in.nError) {
        const int nError = in.nError;
        queue.pop_front();
        return nError;
    }
    // A request shorter than the device's transfer takes its start; the
    // rest comes with the next request, as from the device's buffer.
    const int nTake = std::min(std::max(nLen, 0), static_cast<int>(in.data.size()) - in.nTaken);
    if (nTake > 0)
        std::memcpy(pData, in.data.constData() + in.nTaken, static_cast<size_t>(nTake));
    in.nTaken += nTake;
    if (in.nTaken >= in.data.size())
        queue.pop_front();
    nActual = nTake;
    return LIBUSB_SUCCESS;
}

QString SocketUsbTransport::ProductName()
{
    // As a string descriptor read on the control endpoint: a request, one answer.
    unsigned char name[256];
    int nActual = 0;
    if (Send(kUsbFrameDescribe, kUsbDescribeEp, nullptr, 0, kConnectTimeoutMs) != LIBUSB_SUCCESS ||
        Transfer(kUsbFrameDescribe, kUsbDescribeEp, name, sizeof(name), nActual, kConnectTimeoutMs) != LIBUSB_SUCCESS)
        return QString();
    return QString::fromLatin1(reinterpret_cast<const char *>(name), nActual);
}

int SocketUsbTransport::ResetDevice()
{
    // A reset device has forgotten what it had not delivered.
    const int nRet = Send(kUsbFrameReset, 0, nullptr, 0, kConnectTimeoutMs);
    m_in.clear();
    return nRet == LIBUSB_SUCCESS ? LIBUSB_SUCCESS : LIBUSB_ERROR_NOT_FOUND;
}
} // namespace

QString UsbSocketSetting()
{
    return qEnvironmentVariable(kUsbSocketEnv);
}

std::unique_ptr<UsbTransport> OpenSocketUsbTransport(const QString &strHostPort)
{
    auto transport = std::make_unique<SocketUsbTransport>();
    if (!transport->Connect(strHostPort))
        return nullptr;
    OutputString(QStringLiteral("USB over socket %1").arg(strHostPort));
    return transport;
}
