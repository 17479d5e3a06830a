/*
 * Runs one L-family network scan as a chain of asynchronous HTTP replies followed by one blocking
 * TCP receive. Run resets the job flags, works out from the source text whether the feeder and
 * two-sided modes apply, and asks for the scanner's status. OnReply then either ends the job or
 * posts the start request, which carries this host's address and the port of a QTcpServer opened
 * just for this job. Once the start reply arrives, the scanner's connection is accepted and its
 * stream is fed to PxmPages until the stream ends. m_nRequest records which reply is awaited, and
 * m_bDataPhase tells Stop whether the receiver handles the cancel. A stream that closes before its
 * first byte restarts the sequence from the status request, up to kMaxRestarts times.
 */
#include "family_net_l_a4.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

#include "logging.h"
#include "lrgbjob.h"
#include "scanobj.h"
#include "uitext.h"

// The listen call uses this value as given; the scanner is told serverPort(), so with 0 it learns
// the port the system actually chose.
int g_L_A4_nPort = 9201;

namespace {
// Total wait for the scanner's connection, checked between kSliceMs waits, so the real wait can
// run up to one slice longer.
constexpr int kConnectWaitMs = 10000;
constexpr int kReadTimeoutMs = 10000;
// The timeout count is never reset during a stream: a sixth 10 s silence, in any order, ends the
// job, so at most 60 s of silence in total is allowed.
constexpr int kMaxReadTimeouts = 5;
constexpr int kSliceMs = 500;         // waits are cut so that a stop is seen
// Upper bound of one read; a larger backlog is taken over several loop passes, with a Pump between
// each.
constexpr int kReadChunk = 65535;
// Times the job starts again after the scanner closed its stream at once.
constexpr int kMaxRestarts = 3;

// A key's value anywhere in a JSON document: devices nest their status
// flags in objects of their own.
QJsonValue FindKey(const QJsonValue &value, const QString &strKey)
{
    // Depth-first search: an object's own key wins over nested ones, and otherwise members are
    // searched in QJsonObject's key order.
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        if (object.contains(strKey))
            return object.value(strKey);
        for (const QJsonValue &member : object) {
            const QJsonValue found = FindKey(member, strKey);
            if (!found.isUndefined())
                return found;
        }
    } else if (value.isArray()) {
        for (const QJsonValue &element : value.toArray()) {
            const QJsonValue found = FindKey(element, strKey);
            if (!found.isUndefined())
                return found;
        }
    }
    // Undefined means "not found"; a key that is present with a null value still stops the search,
    // because null is not undefined.
    return QJsonValue(QJsonValue::Undefined);
}
} // namespace

ScanFamilyNetLA4::~ScanFamilyNetLA4()
{
    // Frees the listening server when the object is destroyed mid-job; StopListening does nothing
    // if no server exists.
    StopListening();
}

QByteArray ScanFamilyNetLA4::StartJson(ScanObj &scan, const QString &strIp, int nPort)
{
    LStreamTarget target;
    target.strIp = strIp;
    target.nPort = nPort;
    // The port passed in is the one the server really bound, so the scanner connects to the socket
    // that is listening.
    return LStartJson(scan, &target);
}

QString ScanFamilyNetLA4::GetLocalIpAddress(const QString &strScanner)
{
    const QHostAddress scanner(strScanner);
    QList<QHostAddress> locals;
    for (const QHostAddress &addr : QNetworkInterface::allAddresses()) {
        if (addr.protocol() == QAbstractSocket::IPv4Protocol)
            locals << addr;
    }
    for (const int nPrefix : {24, 16, 8}) {
        for (const QHostAddress &addr : locals) {
            if (addr.isInSubnet(scanner, nPrefix)) {
                OutputString(QStringLiteral("GetLocalIpAddress: %1").arg(addr.toString()));
                return addr.toString();
            }
        }
    }
    for (const QHostAddress &addr : locals) {
        if (addr != QHostAddress(QHostAddress::LocalHost)) {
            OutputString(QStringLiteral("GetLocalIpAddress: %1").arg(addr.toString()));
            return addr.toString();
        }
    }
    OutputString(QStringLiteral("GetLocalIpAddress: null"));
    // An empty result makes SendStartScan_L_RGB_A4 listen on every IPv4 interface and send an
    // empty address in the start JSON.
    return QString();
}

int ScanFamilyNetLA4::StatusOfReply(const QByteArray &body, bool bFeeder)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // A reply that does not parse, or is not an object, is treated as an interrupted job rather
    // than a ready one.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        OutputString(QStringLiteral("status reply is no JSON object: %1").arg(error.errorString()));
        return ScanStatus_Error_Interrupt;
    }
    const QJsonValue status(doc.object());
    // A check fires only when the key exists somewhere, holds a bool, and has the tested value; a
    // missing or non-bool key never reports an error.
    auto is = [&status](const char *pszKey, bool bValue) {
        const QJsonValue value = FindKey(status, QLatin1String(pszKey));
        return value.isBool() && value.toBool() == bValue;
    };
    // Feeder checks come first, in a fixed order. Example: a feeder reply with busy true and
    // adfPaperLoaded false returns FeedNoDoc, not Busy.
    if (bFeeder && is("adfCoverOpen", true))
        return ScanStatus_Error_AdfCoverOpen;
    if (bFeeder && is("adfPaperLoaded", false))
        return ScanStatus_Error_FeedNoDoc;
    if (bFeeder && is("jamPresent", true))
        return ScanStatus_Error_AdfJam;
    if (is("busy", true))
        return ScanStatus_Error_Busy;
    if (is("flatbedCoverOpen", true))
        return ScanStatus_Error_FlatbedCoverOpen;
    return ScanStatus_OK;
}

void ScanFamilyNetLA4::Run(ScanObj &scan)
{
    m_bDataPhase = false;
    m_nRestarts = 0;
    scan.bDuplexFiles = false;
    scan.bCancel = false;
    scan.nDataType = 1;
    // Every source other than texts 11 and 141 uses the feeder, including text 13 and a text that
    // matches none of the three.
    const int nSource = FindUiText(scan.strSource, {11, 141, 13});
    m_bFeeder = nSource != 11 && nSource != 141;
    m_bTwoSided = nSource == 13;
    StartNetwork(scan);
    scan.ReportStatus(ScanStatus_Busy_Prepare);
    // The reply arrives in OnReply, which handles it because m_nRequest is Req_Status.
    GetScannerStatus_Net_L_A4();
}

void ScanFamilyNetLA4::Stop(ScanObj &scan)
{
    // A stop before the stream begins ends the job here; during the stream
    // the receiver sees the flag itself.
    if (m_bEnded || m_pScan != &scan || m_bDataPhase)
        return;
    // The flag is cleared because this call ends the job itself; a later job must not start out
    // cancelled.
    scan.bCancel = false;
    StopListening();
    EndJob(ScanStatus_Error_Cancel);
}

void ScanFamilyNetLA4::GetScannerStatus_Net_L_A4()
{
    OutputString(QStringLiteral("GetScannerStatus_Net_L_A4()<------"));
    m_nRequest = Req_Status;
    const QUrl url(QStringLiteral("http://%1:%2/webservices/netscan/v1/info/scannerstatus")
                       .arg(m_pScan->strAddr).arg(m_pScan->WebPort(80)));
    Watch(m_pManager->get(QNetworkRequest(url)), "GetScannerStatus_Net_L_A4");
}

void ScanFamilyNetLA4::SendStartScan_L_RGB_A4()
{
    ScanObj &scan = *m_pScan;
    const QString strIp = GetLocalIpAddress(scan.strAddr);
    m_pServer = new QTcpServer;
    // Listen on the address the scanner is told, only until its stream ends;
    // with none in its network the scanner is told none and every interface
    // listens (the scanner's own address is still the only one accepted).
    const QHostAddress listenOn = strIp.isEmpty() ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(strIp);
    // The listen error has to be read before StopListening deletes the server. A busy fixed port
    // gives PortInUse; any other failure gives Interrupt.
    if (!m_pServer->listen(listenOn, static_cast<quint16>(g_L_A4_nPort))) {
        OutputString(QStringLiteral("cannot listen server socket (%1)").arg(m_pServer->errorString()));
        const bool bInUse = m_pServer->serverError() == QAbstractSocket::AddressInUseError;
        StopListening();
        EndJob(bInUse ? ScanStatus_Error_PortInUse : ScanStatus_Error_Interrupt);
        return;
    }
    // serverPort() rather than g_L_A4_nPort, so that a setting of 0 still tells the scanner a real
    // port.
    const QByteArray json = StartJson(scan, strIp, m_pServer->serverPort());
    LRgbPageGeometry(scan, m_bFeeder);
    OutputString(QStringLiteral("///////////////////////"));
    OutputString(QString::fromUtf8(json));
    OutputString(QStringLiteral("///////////////////////"));

    m_nRequest = Req_Start;
    QNetworkRequest request(QUrl(QStringLiteral("http://%1:%2/webservices/netscan/v1/startScan")
                                     .arg(scan.strAddr).arg(scan.WebPort(80))));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setHeader(QNetworkRequest::ContentLengthHeader, json.size());
    Watch(m_pManager->post(request, json), "SendStartScan_L_RGB_A4");
}

void ScanFamilyNetLA4::OnReply(QNetworkReply *pReply)
{
    OutputString(QStringLiteral("finished_A4 network"));
    if (!pReply) {
        StopListening();
        EndJob(ScanStatus_Error_NotConnect);
        return;
    }
    const QByteArray body = Body(pReply);
    if (Failed(pReply)) {
        const QNetworkReply::NetworkError nError = pReply->error();
        OutputString(QStringLiteral("error = %1").arg(nError));
        OutputString(QString::fromUtf8(body.left(4096)));
        OutputString(QStringLiteral("/////////////////////"));
        StopListening();
        // No failed request counts as success: network failures give 4,
        // anything else (an HTTP error status among them) 5.
        const bool bNetwork = nError != QNetworkReply::NoError && nError < QNetworkReply::ProxyConnectionRefusedError &&
                              nError != QNetworkReply::NetworkSessionFailedError && !TooLarge(pReply);
        // A failed start request always gives Interrupt. A failed status request gives NotConnect
        // only for connection-level errors. Example: status refused (ConnectionRefusedError) gives
        // NotConnect; an HTTP 404 (ContentNotFoundError) gives Interrupt.
        EndJob(m_nRequest == Req_Start || !bNetwork ? ScanStatus_Error_Interrupt : ScanStatus_Error_NotConnect);
        return;
    }
    OutputString(QString::fromUtf8(body.left(4096)));
    // A ready status leads to the start request; any other status ends the job with that status.
    if (m_nRequest == Req_Status) {
        const int r = StatusOfReply(body, m_bFeeder);
        if (r == ScanStatus_OK)
            SendStartScan_L_RGB_A4();
        else
            EndJob(r);
        return;
    }
    // Set before the blocking receive, so that a Stop during the stream leaves the cancel to
    // ReadStream.
    m_bDataPhase = true;
    // This call blocks inside the reply slot until the stream ends, the wait times out, or the
    // user cancels.
    const int r = GetImageData_L_RGB_A4();
    StopListening();
    // m_nRestarts is reset only in Run. With kMaxRestarts 3, a fourth stream that closes at once
    // ends the job with Interrupt.
    if (r == kRestart && m_nRestarts < kMaxRestarts) {
        // The scanner dropped this start: ask its state and start again.
        ++m_nRestarts;
        m_bDataPhase = false;
        GetScannerStatus_Net_L_A4();
        return;
    }
    EndJob(r == kRestart ? ScanStatus_Error_Interrupt : r);
}

void ScanFamilyNetLA4::StopListening()
{
    // Deleting null does nothing, so the many calls to this method in a row are harmless.
    delete m_pServer;
    m_pServer = nullptr;
}

QTcpSocket *ScanFamilyNetLA4::AcceptScanner(bool &bClosedAtOnce)
{
    bClosedAtOnce = false;
    const QHostAddress scanner(m_pScan->strAddr);
    QElapsedTimer clock;
    clock.start();
    // The loop stops on timeout or cancel; continue re-checks both after each empty slice.
    while (clock.elapsed() < kConnectWaitMs && !m_pScan->bCancel) {
        if (!m_pServer->hasPendingConnections() && !m_pServer->waitForNewConnection(kSliceMs))
            continue;
        QTcpSocket *pSocket = m_pServer->nextPendingConnection();
        // A connection with no peer address ends the search at once, whoever sent it, and flags a
        // restart.
        if (pSocket && pSocket->peerAddress().isNull()) {
            // Closed before it was taken: no stream came, from whoever it was.
            OutputString(QStringLiteral("a connection closed before its first byte"));
            delete pSocket;
            bClosedAtOnce = true;
            return nullptr;
        }
        // TolerantConversion makes an IPv4-mapped IPv6 peer equal to the scanner's IPv4 address.
        if (pSocket && pSocket->peerAddress().isEqual(scanner, QHostAddress::TolerantConversion)) {
            // Accepted sockets are children of the server, so the parent is removed to stop
            // StopListening from deleting the socket that the unique_ptr owns.
            pSocket->setParent(nullptr);
            return pSocket;
        }
        // Connections from other hosts are dropped, and the wait goes on within the same 10 s.
        if (pSocket) {
            OutputString(QStringLiteral("refused a connection from %1").arg(pSocket->peerAddress().toString()));
            pSocket->abort();
            delete pSocket;
        }
    }
    OutputString(QStringLiteral("cannot accept client connect request"));
    return nullptr;
}

int ScanFamilyNetLA4::GetImageData_L_RGB_A4()
{
    ScanObj &scan = *m_pScan;
    bool bClosedAtOnce = false;
    std::unique_ptr<QTcpSocket> pSocket(AcceptScanner(bClosedAtOnce));
    // The server closes straight after the accept, so no second stream can connect during this
    // job.
    StopListening();   // one stream per job
    // A cancel takes priority even when a socket was accepted; the unique_ptr then closes that
    // socket.
    if (scan.bCancel) {
        scan.bCancel = false;
        return ScanStatus_Error_Cancel;
    }
    // kRestart only for a connection that closed at once; a connection that never came is
    // Interrupt.
    if (!pSocket)
        return bClosedAtOnce ? kRestart : ScanStatus_Error_Interrupt;
    PxmPages pages(scan, m_bTwoSided);
    int r = pages.Begin();
    if (r == ScanStatus_OK)
        r = ReadStream(pSocket.get(), pages);
    // The socket is closed whatever the result, before the unique_ptr frees it.
    pSocket->abort();
    return r;
}

int ScanFamilyNetLA4::ReadStream(QTcpSocket *pSocket, PxmPages &pages)
{
    ScanObj &scan = *m_pScan;
    int nTimeouts = 0;
    int nWaitedMs = 0;
    bool bAnyData = false;
    // Each pass checks for a cancel first, then lets the pages consume the data so far, then waits
    // or reads.
    for (;;) {
        if (scan.bCancel) {
            scan.bCancel = false;
            return ScanStatus_Error_Cancel;
        }
        bool bEnd = false;
        const int r = pages.Pump(bEnd);
        // Pump decides from the data already appended whether the stream is complete; any status
        // other than OK also ends the read.
        if (bEnd || r != ScanStatus_OK)
            return r;
        if (pSocket->bytesAvailable() == 0 && !pSocket->waitForReadyRead(kSliceMs)) {
            if (pSocket->state() != QAbstractSocket::ConnectedState) {
                OutputString(QStringLiteral("the scanner closed the stream before its end"));
                // A stream that closes after some data is a broken page (Interrupt); one that
                // closes before any data asks OnReply for a restart.
                return bAnyData ? ScanStatus_Error_Interrupt : kRestart;
            }
            // Counts empty 500 ms slices: 20 of them in a row make one timeout.
            nWaitedMs += kSliceMs;
            if (nWaitedMs >= kReadTimeoutMs) {
                nWaitedMs = 0;
                OutputString(QStringLiteral("NETWORK READ TIMEOUT"));
                if (++nTimeouts > kMaxReadTimeouts)
                    return ScanStatus_Error_Interrupt;
            }
            continue;
        }
        // Arriving data resets the silence inside the current window, but not nTimeouts.
        nWaitedMs = 0;
        const QByteArray data = pSocket->read(kReadChunk);
        bAnyData = bAnyData || !data.isEmpty();
        OutputString(QStringLiteral("Read data from socket: nActLen = %1").arg(data.size()));
        pages.Append(data);
    }
}
