// The network SOAP family (Scan_Net_L): WS-Scan requests posted over HTTP to
// the scanner's web service. The state is polled until the scanner is idle,
// then a job is created and its images retrieved one request at a time, as
// JPEG (or single-strip uncompressed TIFF), each stored as raw rows.
#pragma once

#include <QByteArray>
#include <QString>

#include "netfamily.h"

class QNetworkRequest;

class ScanFamilySoap : public NetFamily {
    Q_OBJECT
public:
    static constexpr quint16 nSoapPort = 0xFDEC;

    void Run(ScanObj &scan) override;
    void Stop(ScanObj &scan) override;

    // Elements of a SOAP reply by local name, read with the XML reader.
    struct Reply {
        bool bValid = false;      // well-formed XML
        QString strState;         // ScannerState
        QString strReason;        // ScannerStateReason
        QString strJobId;         // JobId
        QString strJobToken;      // JobToken without "urn:uuid:"
        QString strDetail;        // Detail of a fault
        bool bNoImages = false;   // a fault says ClientErrorNoImagesAvailable
        bool bTrayEmptyName = false;   // a Name element says InputTrayEmpty
    };
    static Reply ParseReply(const QByteArray &body);
    // The ticket's create-job envelope for the job of `scan` (placeholders
    // replaced), and the geometry it sets on the job.
    static QByteArray CreateJobEnvelope(ScanObj &scan, bool bJpeg);
    // The JPEG data of a body: the first start marker, the last end marker.
    static bool FindJPGFlag(const QByteArray &body, int &nStart, int &nEnd);

private:
    enum Request { Req_None = 0, Req_CreateJob = 1, Req_RetrieveImage = 2, Req_Cancel = 3, Req_Status = 4 };

    int GetScannerStatus_Net_L_Sync();
    int Post(Request nKind, const QByteArray &envelope);
    QNetworkRequest MakeRequest(int nLength) const;
    void OnReply(QNetworkReply *pReply) override;
    void OnError(QNetworkReply *pReply, const QByteArray &body);
    void OnStatus(const Reply &reply);
    void OnImage(const QByteArray &body);
    // Stores one decoded page; false when it cannot be stored (reported).
    bool StorePage(const QByteArray &rows, int nWidth, int nHeight);
    bool JpegPage(const QByteArray &body);
    bool TiffPage(const QByteArray &body);
    void NextAfterImage();
    // Cancels the device's job, or ends the job stopped when it has none.
    void CancelJob();
    // Ends the job after a request failed: 2 when it kept every image that came.
    void EndJobAfterFailure();
    // Ends the job once the device has nothing more: 2 with pages, else an error.
    void EndOfImages();

    Request m_nRequest = Req_None;
    QString m_strJobId;
    QString m_strJobToken;
    bool m_bFeeder = false;
    bool m_bFirstPending = true;
    bool m_bNoImages = false;
    bool m_bLostImage = false;   // an image arrived that could not be decoded
    bool m_bJpeg = true;
    bool m_bStopPending = false;   // stopped while the job was being created
};
