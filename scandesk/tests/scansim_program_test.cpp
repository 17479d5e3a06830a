// The kest-scansim program: its options, its discovery answers and its scan
// port, as a user starts it.
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUdpSocket>

#include <csignal>

#include <gtest/gtest.h>

#include "netdiscovery.h"

TEST(ScanSimProgram, AnswersDiscoveryAndServesTheScanPort)
{
    QProcess sim;
    // Port 0 leaves the choice to the system; the ports actually used are read back from the
    // banner.
    sim.start(QStringLiteral(SCANSIM_BIN), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--slp-port"),
                                            QStringLiteral("0"), QStringLiteral("--mdns-port"), QStringLiteral("0"),
                                            QStringLiteral("--model"), QStringLiteral("Kest FA-830"),
                                            QStringLiteral("--family"), QStringLiteral("8")});
    // The first line of output is the banner; up to 30 s is allowed for it.
    ASSERT_TRUE(sim.waitForReadyRead(30000));
    const QString strBanner = QString::fromUtf8(sim.readLine());
    // The captures are 1 for the scan port, 2 for SLP and 3 for mDNS, and the loop below uses the
    // last two as indices.
    const auto match = QRegularExpression(QStringLiteral("scan port (\\d+), SLP (\\d+), mDNS (\\d+), family 8"))
                           .match(strBanner);
    ASSERT_TRUE(match.hasMatch()) << strBanner.toStdString();

    for (int nPortIndex : {2, 3}) {
        QUdpSocket udp;
        ASSERT_TRUE(udp.bind(QHostAddress(QHostAddress::LocalHost), 0));
        const QByteArray query = nPortIndex == 2 ? BuildSlpAttrRequest() : BuildMdnsQuery();
        udp.writeDatagram(query, QHostAddress::LocalHost, match.captured(nPortIndex).toUShort());
        ASSERT_TRUE(udp.waitForReadyRead(10000));
        QByteArray reply(16000, '\0');
        // The 16000-byte buffer is cut down to the size of the datagram actually read.
        reply.truncate(static_cast<int>(udp.readDatagram(reply.data(), reply.size())));
        EXPECT_EQ(ParseDiscoveryReply(reply), QStringLiteral("Kest FA-830")) << nPortIndex;
    }

    QTcpSocket tcp;
    tcp.connectToHost(QHostAddress::LocalHost, match.captured(1).toUShort());
    EXPECT_TRUE(tcp.waitForConnected(10000));

    ::kill(static_cast<pid_t>(sim.processId()), SIGTERM);
    ASSERT_TRUE(sim.waitForFinished(30000));
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
}

TEST(ScanSimProgram, RefusesBadOptions)
{
    // A family out of range, a port above 65535, two options with no value, and a host name given
    // for the address.
    const QStringList bad[] = {
        {QStringLiteral("--family"), QStringLiteral("12")},
        {QStringLiteral("--port"), QStringLiteral("70000")},
        {QStringLiteral("--port")},
        {QStringLiteral("--colour")},
        {QStringLiteral("--address"), QStringLiteral("localhost")},
    };
    for (const QStringList &args : bad) {
        QProcess sim;
        // Each bad set gets the same discovery-port options, so the failure has to come from the
        // listed options.
        sim.start(QStringLiteral(SCANSIM_BIN), args + QStringList{QStringLiteral("--slp-port"), QStringLiteral("-1"),
                                                                  QStringLiteral("--mdns-port"), QStringLiteral("-1")});
        ASSERT_TRUE(sim.waitForFinished(30000));
        EXPECT_NE(sim.exitCode(), 0) << args.join(QLatin1Char(' ')).toStdString();
        // A refusal must also explain itself on standard error.
        EXPECT_FALSE(sim.readAllStandardError().isEmpty());
    }
}
