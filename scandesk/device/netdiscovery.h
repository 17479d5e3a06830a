// Network discovery of scanners: a service-location attribute request and a
// multicast name-service query sent from every local address, and the model
// names read from the replies.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>

class QTimer;
class QUdpSocket;

// One local address to query from, and where its queries go.
struct DiscoveryRoute {
    QHostAddress local;
    QHostAddress dest;
    quint16 nSlpPort;
    quint16 nMdnsPort;
};

QByteArray BuildSlpAttrRequest();
QByteArray BuildMdnsQuery();
// Model name a reply announces (not yet checked against the scanner table);
// empty when the reply carries none.
QString ParseDiscoveryReply(const QByteArray &datagram);

class NetDiscovery : public QObject {
    Q_OBJECT
public:
    explicit NetDiscovery(QObject *parent = nullptr);

    // Every local address except the loopback ones, sending to the link's
    // broadcast (IPv4) or "FF02::116" (IPv6) on ports 427 and 5353.
    static QList<DiscoveryRoute> DefaultRoutes();

    // Runs a query: two requests of each kind per route, 500 ms apart; the
    // query then listens until its ticks (one a second) run out.
    void Start(const QList<DiscoveryRoute> &routes);
    bool IsRunning() const { return m_pTimer != nullptr; }
    void SetTickInterval(int ms) { m_nTickMs = ms; }

signals:
    void ScannerFound(const QString &strModel, const QString &strAddr);
    void Progress(int nTick, int nMaximum);
    void Finished();

private slots:
    void Read();
    void updateProgressBar();

private:
    void SendTwice(QUdpSocket *socket, const QByteArray &request, const QHostAddress &dest, quint16 nPort);

    QList<QUdpSocket *> m_sockets;
    QTimer *m_pTimer = nullptr;
    int m_nTick = 0;
    int m_nTickMax = 0;
    int m_nTickMs = 1000;
};
