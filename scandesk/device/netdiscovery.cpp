/*
 * Finds scanners on the local network over UDP. Start opens one socket per route, sends an SLP
 * attribute request and an mDNS query twice each, and starts a timer. Read turns every datagram on
 * those sockets into a model name and emits it with the sender's address. The timer's ticks report
 * progress; after 2 × routes + 1 ticks, updateProgressBar stops the timer, closes the sockets and
 * emits Finished. The sockets and the timer live in members until the next Start replaces them.
 */
#include "netdiscovery.h"

#include <QCoreApplication>
#include <QNetworkInterface>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>

#include "appglobals.h"
#include "logging.h"
#include "scannertable.h"

namespace {
// A reply's text starts at byte 70, so a datagram needs at least 71 bytes to carry one character
// of it.
constexpr int kReplyTextOffset = 70;
constexpr int kMinReplySize = 71;
constexpr int kReceiveBuffer = 16000;

void AppendBe16(QByteArray &out, quint16 v)
{
    char b[2];
    qToBigEndian(v, b);
    out.append(b, 2);
}

// Writes the low 24 bits most significant byte first; SLP length and offset fields are this wide.
void AppendBe24(QByteArray &out, quint32 v)
{
    out.append(static_cast<char>((v >> 16) & 0xff));
    out.append(static_cast<char>((v >> 8) & 0xff));
    out.append(static_cast<char>(v & 0xff));
}

// Writes a DNS name: each label is preceded by its length byte, and a zero byte closes the name.
// For example, {"_udp", "local"} becomes 4 "_udp" 5 "local" 0.
void AppendName(QByteArray &out, std::initializer_list<const char *> labels)
{
    for (const char *label : labels) {
        const QByteArray l(label);
        out.append(static_cast<char>(l.size()));
        out.append(l);
    }
    out.append('\0');
}
} // namespace

// The fixed length 56 is the sum of what follows: a 12-byte header, then 4 for the language, 2 for
// responders, 25 for the 23-character URL, 9 for the 7-character scope, and 2 each for the tag
// list and SPI. Changing the URL or scope means changing that number too.
QByteArray BuildSlpAttrRequest()
{
    const QByteArray url("service:printer:raw-tcp");
    const QByteArray scope("DEFAULT");
    QByteArray msg;
    msg.append('\x02');                 // version 2
    msg.append('\x06');                 // attribute request
    AppendBe24(msg, 56);                // message length
    AppendBe16(msg, 0x2000);            // request multicast
    AppendBe24(msg, 0);                 // next extension offset
    AppendBe16(msg, 0x31CC);            // transaction id
    AppendBe16(msg, 2);
    msg.append("en");
    AppendBe16(msg, 0);                 // previous responders
    AppendBe16(msg, static_cast<quint16>(url.size()));
    msg.append(url);
    AppendBe16(msg, static_cast<quint16>(scope.size()));
    msg.append(scope);
    AppendBe16(msg, 0);                 // tag list
    AppendBe16(msg, 0);                 // SPI
    return msg;
}

// A header with two questions and zero answer, authority and additional counts, then two SRV
// questions of class IN.
QByteArray BuildMdnsQuery()
{
    QByteArray msg;
    AppendBe16(msg, 0);                 // id
    AppendBe16(msg, 0);                 // flags
    AppendBe16(msg, 2);                 // questions
    AppendBe16(msg, 0);
    AppendBe16(msg, 0);
    AppendBe16(msg, 0);
    AppendName(msg, {"_host-config", "_udp", "local"});
    AppendBe16(msg, 33);                // SRV
    AppendBe16(msg, 1);                 // IN
    AppendName(msg, {"_network-scan", "_tcp", "local"});
    AppendBe16(msg, 33);
    AppendBe16(msg, 1);
    return msg;
}

// Takes the text after byte 70 up to its first NUL. For "…MDL:XYZ;…" it returns "XYZ". When there
// is no "MDL:" followed by a ';', the whole line goes to isSuportScanner_L and its result is
// returned as is.
QString ParseDiscoveryReply(const QByteArray &datagram)
{
    if (datagram.size() < kMinReplySize)
        return QString();
    QByteArray text = datagram.mid(kReplyTextOffset);
    const int nNul = text.indexOf('\0');
    if (nNul >= 0)
        text.truncate(nNul);
    const QString strLine = QString::fromUtf8(text);
    OutputString(QStringLiteral("strLine:%1").arg(strLine));
    const int nMdl = strLine.indexOf(QLatin1String("MDL:"));
    if (nMdl >= 0) {
        const int nEnd = strLine.indexOf(QLatin1Char(';'), nMdl + 4);
        if (nEnd >= 0)
            return strLine.mid(nMdl + 4, nEnd - nMdl - 4);
    }
    return isSuportScanner_L(strLine);
}

NetDiscovery::NetDiscovery(QObject *parent) : QObject(parent) {}

// Each interface address except the two loopback literals gets a route: IPv4 to broadcast, others
// to FF02::116, with SLP on 427 and mDNS on 5353.
QList<DiscoveryRoute> NetDiscovery::DefaultRoutes()
{
    QList<DiscoveryRoute> routes;
    for (const QHostAddress &addr : QNetworkInterface::allAddresses()) {
        const QString strAddr = addr.toString();
        if (strAddr == QLatin1String("127.0.0.1") || strAddr == QLatin1String("::1"))
            continue;
        const bool bV4 = addr.protocol() == QAbstractSocket::IPv4Protocol;
        routes.append({addr, bV4 ? QHostAddress(QHostAddress::Broadcast) : QHostAddress(QStringLiteral("FF02::116")),
                       427, 5353});
    }
    return routes;
}

// Stops at the first failed write. The processEvents call afterwards lets queued events, such as
// readyRead, run before the next send.
void NetDiscovery::SendTwice(QUdpSocket *socket, const QByteArray &request, const QHostAddress &dest, quint16 nPort)
{
    for (int i = 0; i < 2; ++i) {
        const qint64 nRet = socket->writeDatagram(request, dest, nPort);
        OutputString(QStringLiteral("ret:%1").arg(nRet));
        if (nRet == -1)
            break;
        Sleep(500);
    }
    QCoreApplication::processEvents();
}

void NetDiscovery::Start(const QList<DiscoveryRoute> &routes)
{
    // Sockets of an earlier run are closed and deleted here, not at its end, so they stay listed
    // until a new run starts.
    for (QUdpSocket *socket : qAsConst(m_sockets)) {
        socket->close();
        delete socket;
    }
    m_sockets.clear();

    delete m_pTimer;
    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(m_nTickMs);
    connect(m_pTimer, &QTimer::timeout, this, &NetDiscovery::updateProgressBar);
    m_pTimer->start();
    m_nTick = 0;
    // Three routes give 7 ticks of m_nTickMs each. Routes whose bind fails below still count.
    m_nTickMax = 2 * routes.size() + 1;
    emit Progress(0, m_nTickMax);

    const QByteArray slp = BuildSlpAttrRequest();
    const QByteArray mdns = BuildMdnsQuery();
    for (const DiscoveryRoute &route : routes) {
        OutputString(QStringLiteral("IP Address:%1").arg(route.local.toString()));
        auto *socket = new QUdpSocket(this);
        // Port 0 lets the system pick a free local port. A socket that cannot bind is dropped and
        // gets no requests.
        if (!socket->bind(route.local, 0)) {
            delete socket;
            continue;
        }
        socket->setReadBufferSize(kReceiveBuffer);
        connect(socket, &QUdpSocket::readyRead, this, &NetDiscovery::Read);
        m_sockets.append(socket);
        SendTwice(socket, slp, route.dest, route.nSlpPort);
        SendTwice(socket, mdns, route.dest, route.nMdnsPort);
    }
}

void NetDiscovery::Read()
{
    for (QUdpSocket *socket : qAsConst(m_sockets)) {
        while (socket->hasPendingDatagrams()) {
            const qint64 nDataSize = socket->pendingDatagramSize();
            // The buffer is cut to the bytes actually read; a failed read (−1) leaves it empty,
            // and parsing then rejects it.
            QByteArray datagram(kReceiveBuffer, '\0');
            QHostAddress sender;
            const qint64 nRead = socket->readDatagram(datagram.data(), datagram.size(), &sender);
            if (nRead != nDataSize)
                OutputString(QStringLiteral("nReadData != nDataSize, read:%1, actualData:%2").arg(nRead).arg(nDataSize));
            datagram.truncate(static_cast<int>(qMax<qint64>(nRead, 0)));
            // An IPv4 sender reached through a dual-stack socket reads as "::ffff:a.b.c.d".
            bool bV4 = false;
            const quint32 nV4 = sender.toIPv4Address(&bV4);
            const QString strAddr = bV4 ? QHostAddress(nV4).toString() : sender.toString();
            OutputString(QStringLiteral("addr:%1").arg(strAddr));
            const QString strModel = ParseDiscoveryReply(datagram);
            if (!strModel.isEmpty())
                emit ScannerFound(strModel, strAddr);
        }
    }
}

void NetDiscovery::updateProgressBar()
{
    ++m_nTick;
    emit Progress(m_nTick, m_nTickMax);
    QCoreApplication::processEvents();
    // The null check stops a tick that arrives after the stop from finishing twice.
    if (m_nTick < m_nTickMax || !m_pTimer)
        return;
    m_pTimer->stop();
    // The slot runs from this timer's own timeout, so the timer is deleted later rather than here.
    m_pTimer->deleteLater();
    m_pTimer = nullptr;
    m_nTick = 0;
    for (QUdpSocket *socket : qAsConst(m_sockets)) {
        // Disconnecting first means no reply arriving after Finished reaches Read.
        disconnect(socket, &QUdpSocket::readyRead, this, &NetDiscovery::Read);
        socket->close();
    }
    emit Finished();
}
