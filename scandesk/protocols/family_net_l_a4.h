// The L family over HTTP (Scan_Net_L_A4): the scanner's status and start
// requests go to its JSON web service, and the scanner pushes the pages as a
// PXM stream to a port this host listens on for the length of the job.
#pragma once

#include <QHostAddress>
#include <QString>

#include "netfamily.h"

class PxmPages;
class QTcpServer;
class QTcpSocket;

// The port the host listens on for the page stream (9201; 0: any free port).
extern int g_L_A4_nPort;

class ScanFamilyNetLA4 : public NetFamily {
    Q_OBJECT
public:
    ~ScanFamilyNetLA4() override;

    void Run(ScanObj &scan) override;
    void Stop(ScanObj &scan) override;

    // The start request's JSON text, members in the device's order.
    static QByteArray StartJson(ScanObj &scan, const QString &strIp, int nPort);
    // This host's address towards the scanner: the first local address in
    // its /24, /16 or /8 network, else the first that is not 127.0.0.1.
    static QString GetLocalIpAddress(const QString &strScanner);
    // The job status of a status reply (2: ready to start).
    static int StatusOfReply(const QByteArray &body, bool bFeeder);

private:
    enum Request { Req_None = 0, Req_Status = 4, Req_Start = 5 };
    // The scanner closed its stream before sending anything: start again.
    static constexpr int kRestart = 45;

    void GetScannerStatus_Net_L_A4();
    void SendStartScan_L_RGB_A4();
    void OnReply(QNetworkReply *pReply) override;
    // Receives the page stream; the job's result.
    int GetImageData_L_RGB_A4();
    // Waits for the scanner's connection; others are closed. Null when none
    // came, or (bClosedAtOnce) one closed before it could be taken.
    QTcpSocket *AcceptScanner(bool &bClosedAtOnce);
    int ReadStream(QTcpSocket *pSocket, PxmPages &pages);
    void StopListening();

    Request m_nRequest = Req_None;
    bool m_bFeeder = false;
    bool m_bTwoSided = false;
    bool m_bDataPhase = false;
    int m_nRestarts = 0;
    QTcpServer *m_pServer = nullptr;
};
