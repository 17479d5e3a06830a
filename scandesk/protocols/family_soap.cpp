/*
 * Runs one scan job over the device's SOAP web service. A blocking status check is repeated while
 * the device reports busy, then a CreateScanJob request is sent, then RetrieveImage requests that
 * each bring one page, and CancelJob when the user stops. Envelopes are built from fixed templates
 * by replacing placeholder words. After the status check, every request goes through Post and
 * comes back in OnReply or OnError. m_nRequest tells which request that was, and the flags
 * m_bFirstPending, m_bNoImages, m_bLostImage and m_bStopPending decide the final status. Pages
 * arrive as JPEG or as one uncompressed TIFF strip, chosen by m_bJpeg; they are checked against
 * the job's geometry and written by StorePage.
 */
#include "family_soap.h"

#include <QBasicTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimerEvent>
#include <QXmlStreamReader>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <vector>

#include "appglobals.h"
#include "jpegdecode.h"
#include "logging.h"
#include "mprotocol.h"
#include "scanobj.h"
#include "uitext.h"

namespace {
constexpr int kStatusTimeoutMs = 6000;
// Up to five status attempts of at most 6 s each, with 2 s sleeps between them.
constexpr int kStatusAttempts = 5;

// The XXXX words are replaced in Envelope; lines end in \n here and are turned into CRLF
// afterwards.
const char kEnvelope[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
    "xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
    "xmlns:UNS1=\"http://schemas.kest-printer.org/scan/2012/service\" "
    "xmlns:sca=\"http://schemas.microsoft.com/windows/2006/08/wdp/scan\">\n"
    "<soap:Header>\n"
    "<wsa:To>http://IPXXXX/Scanner1/WebServices</wsa:To>\n"
    "<wsa:Action>http://schemas.microsoft.com/windows/2006/08/wdp/scan/ACTIONXXXX</wsa:Action>\n"
    "<wsa:MessageID>urn:uuid:MESSAGEXXXX</wsa:MessageID>\n"
    "<wsa:ReplyTo><wsa:Address>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</wsa:Address>"
    "</wsa:ReplyTo>\n"
    "<wsa:From><wsa:Address>urn:uuid:FROMXXXX</wsa:Address></wsa:From>\n"
    "<UNS1:ServiceIdentifier>uri:scn</UNS1:ServiceIdentifier>\n"
    "</soap:Header>\n"
    "<soap:Body>\n"
    "BODYXXXX"
    "</soap:Body>\n"
    "</soap:Envelope>\n";

// Contrast, brightness, scaling, rotation and offsets are fixed; CreateJobEnvelope fills in the
// XXXX words.
const char kTicket[] =
    "<sca:CreateScanJobRequest>\n"
    "<sca:ScanTicket>\n"
    "<sca:JobDescription>\n"
    "<sca:JobName>Validating scan ticket for current WIA item properties</sca:JobName>\n"
    "<sca:JobOriginatingUserName>scandesk</sca:JobOriginatingUserName>\n"
    "<sca:JobInformation>Scanning from platen..</sca:JobInformation>\n"
    "</sca:JobDescription>\n"
    "<sca:DocumentParameters>\n"
    "<sca:Format sca:MustHonor=\"true\">BMPFORMATXXXX</sca:Format>\n"
    "<sca:ImagesToTransfer sca:MustHonor=\"true\">IMAGEFROMXXXX</sca:ImagesToTransfer>\n"
    "<sca:InputSource sca:MustHonor=\"true\">SOURCEXXXX</sca:InputSource>\n"
    "<sca:InputSize sca:MustHonor=\"true\">\n"
    "<sca:InputMediaSize>\n"
    "<sca:Width>MAXWIDTHXXXX</sca:Width>\n"
    "<sca:Height>MAXHEIGHTXXXX</sca:Height>\n"
    "</sca:InputMediaSize>\n"
    "</sca:InputSize>\n"
    "<sca:Exposure sca:MustHonor=\"true\">\n"
    "<sca:ExposureSettings>\n"
    "<sca:Contrast>0</sca:Contrast>\n"
    "<sca:Brightness>0</sca:Brightness>\n"
    "</sca:ExposureSettings>\n"
    "</sca:Exposure>\n"
    "<sca:Scaling sca:MustHonor=\"true\">\n"
    "<sca:ScalingWidth>100</sca:ScalingWidth>\n"
    "<sca:ScalingHeight>100</sca:ScalingHeight>\n"
    "</sca:Scaling>\n"
    "<sca:Rotation sca:MustHonor=\"true\">0</sca:Rotation>\n"
    "<sca:MediaSides>\n"
    "<sca:MediaFront>\n"
    "<sca:ScanRegion>\n"
    "<sca:ScanRegionXOffset sca:MustHonor=\"true\">0</sca:ScanRegionXOffset>\n"
    "<sca:ScanRegionYOffset sca:MustHonor=\"true\">0</sca:ScanRegionYOffset>\n"
    "<sca:ScanRegionWidth>SCANWIDTHXXXX</sca:ScanRegionWidth>\n"
    "<sca:ScanRegionHeight>SCANHEIGHTXXXX</sca:ScanRegionHeight>\n"
    "</sca:ScanRegion>\n"
    "<sca:ColorProcessing sca:MustHonor=\"true\">COLORXXXX</sca:ColorProcessing>\n"
    "<sca:Resolution sca:MustHonor=\"true\">\n"
    "<sca:Width>RESWXXXX</sca:Width>\n"
    "<sca:Height>RESHXXXX</sca:Height>\n"
    "</sca:Resolution>\n"
    "</sca:MediaFront>\n"
    "</sca:MediaSides>\n"
    "</sca:DocumentParameters>\n"
    "</sca:ScanTicket>\n"
    "</sca:CreateScanJobRequest>\n";

// The header values that change with the action: the action name, the message id, and the sender
// id.
struct TEnvelope {
    const char *pszAction;
    const char *pszMessageId;
    const char *pszFrom;
};
const TEnvelope kCreateJob = {"CreateScanJob", "7d81e2ed-8ccf-4068-b846-e7cabcb06269",
                              "6608645d-b3d2-4821-9f64-a017a74e2491"};
const TEnvelope kRetrieve = {"RetrieveImage", "4a534264-1ab0-49f3-869a-fa4af8f3f566",
                             "6608645d-b3d2-4821-9f64-a017a74e2491"};
const TEnvelope kCancel = {"CancelJob", "1a1a81e6-3a94-4983-b711-41fd5bc4a3ca",
                           "9513292b-2408-4693-ae21-e3b9ecd905d7"};
const TEnvelope kStatus = {"GetScannerElements", "1a1a81e6-3a94-4983-b711-41fd5bc4a3ca",
                           "9513292b-2408-4693-ae21-e3b9ecd905d7"};

// Width and length of an area in 1/1000 inch, by UI text.
struct TSoapArea {
    int nText;
    int nWidth, nLength;
};
// Example: text 22 gives 8265 × 11690 thousandths of an inch, which is 8.265 × 11.69 inches.
const TSoapArea kSoapAreas[] = {
    {22, 8265, 11690}, {23, 5845, 8265}, {29, 4132, 5845}, {129, 11692, 16535}, {24, 7166, 10116},
    {27, 8490, 13990},
};

QString Envelope(const TEnvelope &e, const QString &strAddress, const QString &strBody)
{
    QString s = QString::fromLatin1(kEnvelope);
    // The To address always uses nSoapPort, while the request URL takes its port from
    // WebPort(nSoapPort).
    s.replace(QLatin1String("IPXXXX"), QStringLiteral("%1:%2").arg(strAddress).arg(ScanFamilySoap::nSoapPort));
    s.replace(QLatin1String("ACTIONXXXX"), QLatin1String(e.pszAction));
    s.replace(QLatin1String("MESSAGEXXXX"), QLatin1String(e.pszMessageId));
    s.replace(QLatin1String("FROMXXXX"), QLatin1String(e.pszFrom));
    // The body goes in after the header words are replaced, so header replacements never touch
    // body text.
    s.replace(QLatin1String("BODYXXXX"), strBody);
    // Every line break, the body's included, becomes CRLF.
    s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return s;
}

QByteArray RetrieveEnvelope(const QString &strAddress, const QString &strJobId, const QString &strToken)
{
    // Job id and token are HTML-escaped before they go into the XML; the token gets back the
    // urn:uuid: prefix that ParseReply removed.
    const QString strBody = QStringLiteral("<sca:RetrieveImageRequest>\n"
                                           "<sca:JobId>%1</sca:JobId>\n"
                                           "<sca:JobToken>urn:uuid:%2</sca:JobToken>\n"
                                           "<sca:DocumentDescription>\n"
                                           "<sca:DocumentName>Scanned image file for the WSD Scan Driver"
                                           "</sca:DocumentName>\n"
                                           "</sca:DocumentDescription>\n"
                                           "</sca:RetrieveImageRequest>\n")
                                .arg(strJobId.toHtmlEscaped(), strToken.toHtmlEscaped());
    return Envelope(kRetrieve, strAddress, strBody).toUtf8();
}

QByteArray CancelEnvelope(const QString &strAddress, const QString &strJobId)
{
    const QString strBody =
        QStringLiteral("<sca:CancelJobRequest>\n<sca:JobId>%1</sca:JobId>\n</sca:CancelJobRequest>\n")
            .arg(strJobId.toHtmlEscaped());
    return Envelope(kCancel, strAddress, strBody).toUtf8();
}

QByteArray StatusEnvelope(const QString &strAddress)
{
    // Only the ScannerStatus element is asked for; ParseReply reads its state and reason.
    const QString strBody = QStringLiteral("<sca:GetScannerElementsRequest>\n"
                                           "<sca:RequestedElements>\n"
                                           "<sca:Name>sca:ScannerStatus</sca:Name>\n"
                                           "</sca:RequestedElements>\n"
                                           "</sca:GetScannerElementsRequest>\n");
    return Envelope(kStatus, strAddress, strBody).toUtf8();
}

// Aborts a synchronous request that takes longer than its time-out.
class NetworkReplyTimeout : public QObject {
public:
    // The timer object is a child of the reply, so it is deleted together with the reply.
    NetworkReplyTimeout(QNetworkReply *pReply, int nMs) : QObject(pReply), m_nMs(nMs)
    {
        m_timer.start(nMs, this);
    }

protected:
    void timerEvent(QTimerEvent *event) override
    {
        auto *pReply = static_cast<QNetworkReply *>(parent());
        // Timer events from other timers, and replies that have already finished, are ignored.
        if (event->timerId() != m_timer.timerId() || !pReply->isRunning())
            return;
        qDebug("Error: Network Reply Timeout Event with %d ms", m_nMs);
        m_timer.stop();
        // abort() makes the reply emit finished with an error, which ends the caller's event loop.
        pReply->abort();
    }

private:
    QBasicTimer m_timer;
    int m_nMs;
};

int StatusOfState(const ScanFamilySoap::Reply &reply)
{
    // The state is checked before the reason. Example: state Stopped with reason CoverOpen gives
    // AdfCoverOpen; an unknown state with no known reason gives Interrupt.
    if (reply.strState == QLatin1String("Idle"))
        return ScanStatus_OK;
    if (reply.strState == QLatin1String("Processing"))
        return ScanStatus_Error_Busy;
    if (reply.strReason == QLatin1String("MediaJam"))
        return ScanStatus_Error_AdfJam;
    if (reply.strReason == QLatin1String("CoverOpen"))
        return ScanStatus_Error_AdfCoverOpen;
    return ScanStatus_Error_Interrupt;
}
} // namespace

ScanFamilySoap::Reply ScanFamilySoap::ParseReply(const QByteArray &body)
{
    Reply reply;
    QXmlStreamReader xml(body);
    while (!xml.atEnd()) {
        // Only start elements are examined. name() is the local name, so any namespace prefix is
        // ignored.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = xml.name();
        if (name == QLatin1String("ScannerState") || name == QLatin1String("ScannerStateReason") ||
            name == QLatin1String("JobId") || name == QLatin1String("JobToken") || name == QLatin1String("Detail") ||
            name == QLatin1String("Name") || name == QLatin1String("Value")) {
            const QString strName = name.toString();
            // Only the element's own text is taken, with surrounding whitespace trimmed.
            const QString strText = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            // State and reason keep their first occurrence. JobId and Detail keep their last. A
            // token is used only with its urn:uuid: prefix and is stored without those 9
            // characters.
            if (strName == QLatin1String("ScannerState") && reply.strState.isEmpty())
                reply.strState = strText;
            else if (strName == QLatin1String("ScannerStateReason") && reply.strReason.isEmpty())
                reply.strReason = strText;
            else if (strName == QLatin1String("JobId"))
                reply.strJobId = strText;
            else if (strName == QLatin1String("JobToken") && strText.startsWith(QLatin1String("urn:uuid:")))
                reply.strJobToken = strText.mid(9);
            else if (strName == QLatin1String("Detail"))
                reply.strDetail = strText;
            else if (strName == QLatin1String("Name") && strText == QLatin1String("InputTrayEmpty"))
                reply.bTrayEmptyName = true;
            else if (strName == QLatin1String("Value") && strText.endsWith(QLatin1String("ClientErrorNoImagesAvailable")))
                reply.bNoImages = true;
        }
    }
    // Any XML error makes the reply invalid, but fields read before the error stay set.
    reply.bValid = !xml.hasError();
    if (!reply.bValid)
        OutputString(QStringLiteral("XML error: %1").arg(xml.errorString()));
    return reply;
}

QByteArray ScanFamilySoap::CreateJobEnvelope(ScanObj &scan, bool bJpeg)
{
    const int nSourceText = FindUiText(scan.strSource, {11, 141, 12, 13});
    const bool bPlaten = nSourceText == 11 || nSourceText == 141;
    const bool bTrueColour = scan.strColor == GetString(14);

    int nDpi = GetResolution(scan.strResolution);
    // The requested dpi is recorded before the limits below lower the dpi sent in the ticket.
    scan.scanInfo.nDpi = nDpi;
    // Example: family 6 at 600 dpi is sent as 400, and the resolution text becomes text 128.
    if (scan.nFamily == 2 || scan.nFamily == 6) {
        if (nDpi > 400) {
            nDpi = 400;
            scan.strResolution = GetString(128);
        }
    } else if (scan.bBusyOnTimeout && scan.strArea == GetString(27) && nDpi >= 600) {
        nDpi = 300;
        scan.strResolution = GetString(19);
    } else if (nDpi > 600) {
        nDpi = 600;
        scan.strResolution = GetString(20);
    }

    // Used when the area text matches none of the cases below.
    int nWidth = 11690, nLength = 16530;
    const int nArea = FindUiText(scan.strArea, {25, 26, 28});
    if (nArea == 25) {
        nWidth = scan.bA3 ? 11690 : 8265;
        nLength = scan.bA3 ? 16530 : 11690;
    } else if (nArea == 26 || nArea == 28) {
        // Example: area 28 without bA3 gives 8500 × 12993.
        nWidth = scan.bA3 ? (nArea == 26 ? 8506 : 8503) : 8500;
        nLength = nArea == 26 ? 11000 : 12993;
    } else {
        // The loop has no break, so a later matching entry would override an earlier one.
        for (const TSoapArea &area : kSoapAreas) {
            if (scan.strArea == GetString(area.nText)) {
                nWidth = area.nWidth;
                nLength = area.nLength;
            }
        }
    }
    int nImageLength = 0, nImageWidth = 0;
    JobAreaSize(scan.strArea, nImageLength, nImageWidth);
    if (scan.bLandscape) {
        std::swap(nWidth, nLength);
        std::swap(nImageWidth, nImageLength);
    }
    TScanInfo &info = scan.scanInfo;
    // The qint64 product avoids int overflow. Example: 10200 at 300 dpi gives 10200 × 300 / 1200 =
    // 2550.
    info.nImageWidth = info.nReportWidth = static_cast<int>(qint64(nImageWidth) * nDpi / 1200);
    info.nImageHeight = info.nReportHeight = static_cast<int>(qint64(nImageLength) * nDpi / 1200);
    info.nBytesPerPixel = bTrueColour ? 3 : 1;
    scan.CopyJobTexts();
    // Millimetres are turned into pixels: 1.5 mm at 300 dpi is 1.5 × 300 / 25.4 = 17.7, truncated
    // to 17.
    info.nSharpLeftLen = info.nSharpRightLen = info.nSharpBottomLen = static_cast<int>(1.5 * nDpi / 25.4);
    // The top margin is 2 mm only for source text 11; text 141 and the feeder sources get 2.5 mm
    // (29 at 300 dpi).
    info.nSharpTopLen = static_cast<int>((nSourceText == 11 ? 2 : 2.5) * nDpi / 25.4);

    QString strTicket = QString::fromLatin1(kTicket);
    const struct {
        const char *pszKey;
        QString strValue;
    } values[] = {
        {"BMPFORMATXXXX", QLatin1String(bJpeg ? "jfif" : "tiff-single-uncompressed")},
        {"IMAGEFROMXXXX", QLatin1String(bPlaten ? "1" : "0")},
        {"SOURCEXXXX", QLatin1String(bPlaten ? "Platen" : nSourceText == 13 ? "ADFDuplex" : "ADF")},
        {"MAXWIDTHXXXX", QString::number(nWidth)},
        {"MAXHEIGHTXXXX", QString::number(nLength)},
        {"SCANWIDTHXXXX", QString::number(nWidth)},
        {"SCANHEIGHTXXXX", QString::number(nLength)},
        {"COLORXXXX", QLatin1String(bTrueColour ? "RGB24" : "Grayscale8")},
        {"RESWXXXX", QString::number(nDpi)},
        {"RESHXXXX", QString::number(nDpi)},
    };
    for (const auto &v : values)
        strTicket.replace(QLatin1String(v.pszKey), v.strValue);
    return Envelope(kCreateJob, scan.strAddr, strTicket).toUtf8();
}

bool ScanFamilySoap::FindJPGFlag(const QByteArray &body, int &nStart, int &nEnd)
{
    // The JPEG runs from its first SOI marker to its last EOI marker, both included. Example: SOI
    // at 100 and last EOI at 5000 give nStart 100 and nEnd 5002.
    nStart = body.indexOf(QByteArrayLiteral("\xFF\xD8"));
    const int nLast = body.lastIndexOf(QByteArrayLiteral("\xFF\xD9"));
    if (nStart < 0 || nLast < nStart + 2)
        return false;
    nEnd = nLast + 2;
    return true;
}

void ScanFamilySoap::Run(ScanObj &scan)
{
    // Every source other than text 11 counts as the feeder here, text 141 included.
    m_bFeeder = FindUiText(scan.strSource, {11}) != 11;
    m_bFirstPending = true;
    m_bNoImages = false;
    m_bLostImage = false;
    // bNetStarted selects JPEG transfer and is cleared, so it applies to this job only.
    m_bJpeg = scan.bNetStarted;
    scan.bNetStarted = false;
    scan.bDuplexFiles = false;
    scan.bCancel = false;
    scan.nDataType = 1;
    m_strJobId.clear();
    m_strJobToken.clear();
    m_nRequest = Req_None;
    m_bStopPending = false;
    StartNetwork(scan);
    scan.ReportStatus(ScanStatus_Busy);

    for (int nRemain = kStatusAttempts; nRemain > 0; --nRemain) {
        OutputString(QStringLiteral("lock remain times = %1").arg(nRemain));
        const int r = GetScannerStatus_Net_L_Sync();
        // A stop while the state was asked leaves the device without a job.
        if (m_bEnded)
            return;
        if (scan.bCancel) {
            EndJob(ScanStatus_Error_Cancel);
            return;
        }
        // Only an Idle state leads to the job request; any non-busy error ends the job at once.
        if (r == ScanStatus_OK) {
            if (Post(Req_CreateJob, CreateJobEnvelope(scan, m_bJpeg)) != ScanStatus_OK)
                EndJob(ScanStatus_Error_Interrupt);
            return;
        }
        if (r != ScanStatus_Error_Busy) {
            EndJob(r);
            return;
        }
        // There is no sleep after the last attempt; five busy replies end the job with Busy.
        if (nRemain > 1)
            scan.Sleep(2000);
    }
    EndJob(ScanStatus_Error_Busy);
}

QNetworkRequest ScanFamilySoap::MakeRequest(int nLength) const
{
    QNetworkRequest request(QUrl(QStringLiteral("http://%1:%2/Scanner1/WebServices")
                                     .arg(m_pScan->strAddr).arg(m_pScan->WebPort(nSoapPort))));
    request.setRawHeader("Cache-Control", "no-cache");
    // Connection: Close makes every request open a fresh connection.
    request.setRawHeader("Connection", "Close");
    request.setRawHeader("Pragma", "no-cache");
    request.setRawHeader("Content-Type", "application/soap+xml");
    request.setRawHeader("User-Agent", "WSDAPI");
    request.setRawHeader("Content-Length", QByteArray::number(nLength));
    return request;
}

int ScanFamilySoap::GetScannerStatus_Net_L_Sync()
{
    OutputString(QStringLiteral("GetScannerStatus_Net_L_Sync()<------"));
    const QByteArray envelope = StatusEnvelope(m_pScan->strAddr);
    // A manager of its own, so that this reply does not reach OnReply.
    QNetworkAccessManager manager;
    QNetworkReply *pReply = manager.post(MakeRequest(envelope.size()), envelope);
    // The time-out belongs to the reply and is deleted with it below.
    new NetworkReplyTimeout(pReply, kStatusTimeoutMs);
    LimitReply(pReply, kMaxAnswerBytes);
    QEventLoop loop;
    connect(&manager, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
    // The loop runs only while the reply is still running; the manager's finished signal, also
    // sent after the time-out's abort, ends it.
    if (pReply->isRunning())
        loop.exec();
    // Interrupt also covers a failed request and a reply that is not valid XML.
    int r = ScanStatus_Error_Interrupt;
    if (Failed(pReply)) {
        OutputString(QStringLiteral("Error: %1").arg(pReply->errorString()));
    } else {
        const Reply reply = ParseReply(Body(pReply));
        if (reply.bValid)
            r = StatusOfState(reply);
    }
    delete pReply;
    OutputString(QStringLiteral("GetScannerStatus_Net_L_Sync()------>"));
    return r;
}

int ScanFamilySoap::Post(Request nKind, const QByteArray &envelope)
{
    // Indexed by nKind, so each Request value needs an entry at its own position in this list.
    static const char *const kNames[] = {"", "CreateScanJob", "GetImageRequest", "CancelJobRequest",
                                         "GetScannerStatus_Net_L"};
    OutputString(QLatin1String(kNames[nKind]) + QStringLiteral("()<------"));
    if (!m_pManager)
        return ScanStatus_Error_Interrupt;
    // Set before posting, so that OnReply and OnError know which request this reply belongs to.
    m_nRequest = nKind;
    QNetworkReply *pReply = m_pManager->post(MakeRequest(envelope.size()), envelope);
    // A page may come uncompressed (a TIFF strip), with room for the envelope.
    Watch(pReply, kNames[nKind], nKind == Req_RetrieveImage ? m_pScan->PageDataLimit() : kMaxAnswerBytes);
    // This catches only errors already set by the post itself; later failures come through
    // OnError.
    return pReply->error() == QNetworkReply::NoError ? ScanStatus_OK : ScanStatus_Error_Interrupt;
}

void ScanFamilySoap::Stop(ScanObj &scan)
{
    if (m_bEnded || m_pScan != &scan)
        return;
    scan.bCancel = false;
    if (m_nRequest == Req_CreateJob) {
        // The job the device is creating is cancelled once its id is known.
        m_bStopPending = true;
        return;
    }
    CancelJob();
}

void ScanFamilySoap::CancelJob()
{
    // Without a job id, or if the post fails, the job ends at once as cancelled; otherwise it ends
    // when the cancel reply arrives.
    if (m_strJobId.isEmpty() || Post(Req_Cancel, CancelEnvelope(m_pScan->strAddr, m_strJobId)) != ScanStatus_OK)
        EndJob(ScanStatus_Error_Cancel);
}

void ScanFamilySoap::OnReply(QNetworkReply *pReply)
{
    OutputString(QStringLiteral("finished network: %1").arg(m_nRequest));
    if (!pReply) {
        EndJob(ScanStatus_Error_NotConnect);
        return;
    }
    const QByteArray body = Body(pReply);
    if (Failed(pReply)) {
        OnError(pReply, body);
        return;
    }
    OutputString(QString::fromUtf8(body.left(4096)));
    OutputString(QStringLiteral("/////////////////////"));
    switch (m_nRequest) {
    case Req_CreateJob: {
        const Reply reply = ParseReply(body);
        // The ids are stored even when a stop is pending, so that CancelJob can name the new job.
        m_strJobId = reply.strJobId;
        m_strJobToken = reply.strJobToken;
        OutputString(m_strJobId.isEmpty() ? QStringLiteral("GetJobId == NULL") : m_strJobId);
        OutputString(m_strJobToken.isEmpty() ? QStringLiteral("Getuuid == NULL") : m_strJobToken);
        if (m_bStopPending)
            CancelJob();
        else if (m_strJobId.isEmpty() || m_strJobToken.isEmpty())
            EndJob(ScanStatus_Error_Busy);   // also a reply that is no XML
        else if (Post(Req_RetrieveImage, RetrieveEnvelope(m_pScan->strAddr, m_strJobId, m_strJobToken)) != ScanStatus_OK)
            EndJob(ScanStatus_Error_Interrupt);
        break;
    }
    case Req_RetrieveImage:
        OnImage(body);
        break;
    // A cancel that succeeds ends the job as OK.
    case Req_Cancel:
        EndJob(ScanStatus_OK);
        break;
    case Req_Status:
        OnStatus(ParseReply(body));
        break;
    default:
        break;
    }
}

void ScanFamilySoap::OnError(QNetworkReply *pReply, const QByteArray &body)
{
    const QNetworkReply::NetworkError nError = pReply->error();
    OutputString(QStringLiteral("error = %1").arg(nError));
    OutputString(QString::fromUtf8(body.left(4096)));
    OutputString(QStringLiteral("/////////////////////"));
    // UnknownNetworkError gives NotConnect and NetworkSessionFailedError gives Interrupt, whatever
    // the request.
    if (nError == QNetworkReply::UnknownNetworkError) {
        EndJob(ScanStatus_Error_NotConnect);
        return;
    }
    if (nError == QNetworkReply::NetworkSessionFailedError) {
        EndJob(ScanStatus_Error_Interrupt);
        return;
    }
    // No answer at all (refused, dropped, timed out), as opposed to the
    // device's fault reply.
    const bool bNoAnswer = nError != QNetworkReply::NoError && nError < QNetworkReply::ProxyConnectionRefusedError;
    const Reply reply = ParseReply(body);
    switch (m_nRequest) {
    case Req_CreateJob:
        if (m_bStopPending)
            EndJob(ScanStatus_Error_Cancel);
        else if (!bNoAnswer && reply.strDetail == QLatin1String("None"))
            EndJob(ScanStatus_Error_Interrupt);
        else
            Post(Req_Status, StatusEnvelope(m_pScan->strAddr));   // the state tells what became of it
        break;
    case Req_Cancel:
        EndJob(ScanStatus_OK);   // the user's stop ends the job either way
        break;
    case Req_RetrieveImage:
        // Example: on a feeder job the first RetrieveImage fails with a Value ending in
        // ClientErrorNoImagesAvailable. The status is Idle with no reason, so EndOfImages sees no
        // pages and returns FeedNoDoc.
        if (bNoAnswer) {
            // The image under way is lost; the state tells why.
            m_bLostImage = true;
            Post(Req_Status, StatusEnvelope(m_pScan->strAddr));
        } else if (m_bFeeder && m_bFirstPending) {
            if (reply.bNoImages)
                m_bNoImages = true;
            Post(Req_Status, StatusEnvelope(m_pScan->strAddr));
        } else {
            // The device ends the job after its first image (a jam, the end
            // of the originals): the pages so far are the job.
            EndJobAfterFailure();
        }
        break;
    default:
        EndJobAfterFailure();
        break;
    }
}

void ScanFamilySoap::EndJobAfterFailure()
{
    // A failed request is no sign that the job went well: it did only when
    // every image that came was kept.
    EndJob(m_pScan->nJobPages > 0 && !m_bLostImage ? ScanStatus_OK : ScanStatus_Error_Interrupt);
}

void ScanFamilySoap::OnStatus(const Reply &reply)
{
    // The order is fixed: an invalid reply, then a feeder jam, then an open feeder cover, then an
    // empty tray before the first page.
    if (!reply.bValid) {
        EndJob(ScanStatus_Error_Interrupt);
        return;
    }
    if (m_bFeeder && reply.strReason == QLatin1String("MediaJam")) {
        EndJob(ScanStatus_Error_AdfJam);
        return;
    }
    if (m_bFeeder && reply.strReason == QLatin1String("CoverOpen")) {
        EndJob(ScanStatus_Error_AdfCoverOpen);
        return;
    }
    // An empty tray counts only before the first page is stored; after that the job ends through
    // EndOfImages.
    if (m_bFirstPending && (reply.strReason == QLatin1String("InputTrayEmpty") || reply.bTrayEmptyName)) {
        EndJob(ScanStatus_Error_FeedNoDoc);
        return;
    }
    EndOfImages();
}

void ScanFamilySoap::EndOfImages()
{
    // A lost page wins over the pages that were kept.
    if (m_bLostImage)
        EndJob(ScanStatus_Error_Interrupt);   // a page was lost on the way
    else if (m_pScan->nJobPages > 0)
        EndJob(ScanStatus_OK);
    else
        EndJob(m_bNoImages ? ScanStatus_Error_FeedNoDoc : ScanStatus_Error_Interrupt);
}

void ScanFamilySoap::OnImage(const QByteArray &body)
{
    // A store failure ends the job inside StorePage, so m_bEnded tells that case apart from data
    // that could not be read.
    const bool bStored = m_bJpeg ? JpegPage(body) : TiffPage(body);
    if (m_bEnded)
        return;   // the page could not be stored (reported)
    if (!bStored) {
        // Data that could not be read counts as a lost page, and the state is asked so the job can
        // end with the right status.
        m_bLostImage = true;
        Post(Req_Status, StatusEnvelope(m_pScan->strAddr));
        return;
    }
    NextAfterImage();
}

void ScanFamilySoap::NextAfterImage()
{
    // The platen gives one image per job; the feeder keeps asking until the device answers with a
    // fault.
    if (!m_bFeeder) {
        EndJob(ScanStatus_OK);
        return;
    }
    if (Post(Req_RetrieveImage, RetrieveEnvelope(m_pScan->strAddr, m_strJobId, m_strJobToken)) != ScanStatus_OK)
        EndJob(ScanStatus_Error_Interrupt);
}

bool ScanFamilySoap::JpegPage(const QByteArray &body)
{
    int nStart = 0, nEnd = 0;
    if (!FindJPGFlag(body, nStart, nEnd)) {
        OutputString(QStringLiteral("FindJPGFlag() == false"));
        return false;
    }
    // Decoded in memory; a picture cut short or damaged is no page.
    const bool bColour = m_pScan->scanInfo.nBytesPerPixel == 3;
    std::vector<unsigned char> pixels;
    int w = 0, h = 0;
    // MaxPageSide limits the decode, and the decoded size must also pass PageSizeFits.
    if (!DecodeJpeg(reinterpret_cast<const unsigned char *>(body.constData()) + nStart,
                    static_cast<size_t>(nEnd - nStart), bColour ? JpegPixels::Rgb : JpegPixels::Grey,
                    m_pScan->MaxPageSide(), pixels, w, h) ||
        !m_pScan->PageSizeFits(w, h)) {
        OutputString(QStringLiteral("JpegToRawData() == false"));
        return false;
    }
    const QByteArray rows(reinterpret_cast<const char *>(pixels.data()), static_cast<int>(pixels.size()));
    OutputString(QStringLiteral("nWidth = %1, nHeight = %2, nDepth = %3").arg(w).arg(h).arg(bColour ? 3 : 1));
    return StorePage(rows, w, h);
}

bool ScanFamilySoap::TiffPage(const QByteArray &body)
{
    const qint64 nMarker = body.indexOf(QByteArrayLiteral("II*"));
    if (nMarker < 0) {
        OutputString(QStringLiteral("str.indexOf(\"II*\") == -1"));
        return false;
    }
    if (nMarker < 4) {
        OutputString(QStringLiteral("TIFF size missing"));
        return false;
    }
    const auto *p = reinterpret_cast<const unsigned char *>(body.constData());
    // The 4 little-endian bytes before the II* marker give n, the length of the 8-byte header plus
    // the strip.
    const qint64 n = qFromLittleEndian<quint32>(p + nMarker - 4);
    // The strip follows the 8-byte TIFF header; the directory after it
    // holds the width and the height in its first two entries.
    const qint64 nRemain = body.size() - nMarker;
    // n + 26 guarantees that the two value fields read below, which end at n + 25, lie inside the
    // body.
    if (n < 8 || nRemain < n + 26) {
        OutputString(QStringLiteral("nBytesRemain < (nRawDataLen + 10 + 12 + 4)"));
        return false;
    }
    // After the strip come a 2-byte entry count and 12-byte entries, each made of tag, type, count
    // and value; so the first value is at n + 10 and the second at n + 22.
    const qint64 nWidth = qFromLittleEndian<quint32>(p + nMarker + n + 10);
    const qint64 nHeight = qFromLittleEndian<quint32>(p + nMarker + n + 22);
    const int bpp = m_pScan->scanInfo.nBytesPerPixel;
    // The strip must hold exactly width × height × bytes per pixel. Example: 2550 × 3300 grey
    // needs n − 8 = 8415000.
    if (!m_pScan->PageSizeFits(nWidth, nHeight) || nWidth * nHeight * bpp != n - 8) {
        OutputString(QStringLiteral("TIFF size %1 x %2 does not match %3 bytes").arg(nWidth).arg(nHeight).arg(n - 8));
        return false;
    }
    return StorePage(body.mid(static_cast<int>(nMarker + 8), static_cast<int>(n - 8)), static_cast<int>(nWidth),
                     static_cast<int>(nHeight));
}

bool ScanFamilySoap::StorePage(const QByteArray &rows, int nWidth, int nHeight)
{
    ScanObj &scan = *m_pScan;
    // Both flags are cleared before writing, so even a failed write counts as past the first page.
    m_bFirstPending = false;
    m_bNoImages = false;
    int r = scan.CreateDataFile();
    if (r == ScanStatus_OK)
        r = scan.WriteToDataFile(scan.m_CurSaveFile, rows.constData(), rows.size());
    if (r != ScanStatus_OK) {
        // On a write failure the page files are discarded and the job ends with the write status.
        scan.DiscardDataFiles();
        EndJob(r);
        return false;
    }
    scan.m_nDataSize = rows.size();
    // The reported size comes from the image that was received, not from the ticket.
    scan.scanInfo.nReportWidth = nWidth;
    scan.scanInfo.nReportHeight = nHeight;
    scan.CloseDataFile();
    scan.DataHandle();
    OutputString(QStringLiteral("nRawDataLen = %1, nReportWidth = %2, nReportHeight = %3 \r\n")
                     .arg(rows.size()).arg(nWidth).arg(nHeight));
    return true;
}
