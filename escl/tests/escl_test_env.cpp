/*
 * Builds one eSCL test setup: starts the scanner simulator, launches the kest-escl server against
 * it in a private temporary folder, and reads the server's first output line to get its name and
 * root URL. Tests then talk to the server through Qt network (Http) or a plain TCP socket (Raw).
 * The Wait helpers poll ScannerStatus until a regex group has the wanted value. The free functions
 * build feeder plays and ScanSettings XML, and compare a scanned image with the simulator's chart.
 * The destructor expects the server to exit cleanly when it is terminated.
 */
#include "escl_test_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include "sim_chart.h"

namespace {
// One limit of 120 s covers server start and shutdown, socket connects, HTTP replies and status
// polling.
constexpr int kWaitMs = 120000;
} // namespace

EsclTestEnv::EsclTestEnv(const char *pszModel, int nFamily, const SimPlay &play, bool bUsb, const QStringList &extraArgs)
{
    ScannerSimOptions options = ScannerSimOptions::ForTests();
    options.nFamily = nFamily;
    options.strModel = pszModel;
    options.play = play;
    options.bUsb = bUsb;
    m_pSim = std::make_unique<ScannerSim>(options);
    std::string strError;
    // On failure the test is marked failed and nothing more starts: m_strUrl stays empty, so
    // Started() is false and the destructor returns at once.
    if (!m_pSim->Start(strError)) {
        ADD_FAILURE() << strError;
        return;
    }
    QDir(m_dir.path()).mkpath(QStringLiteral("tmp"));
    // Creates an empty config file; the temporary QFile closes it at the end of the statement.
    QFile(m_dir.path() + QStringLiteral("/escl.conf")).open(QIODevice::WriteOnly);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KEST_SCAN_PROGRAM"), QStringLiteral(KEST_SCAN_BIN));
    // TMPDIR points into the private folder so Leftovers() can inspect what the server and its
    // jobs leave there.
    env.insert(QStringLiteral("TMPDIR"), TempDir());
    const QString strSim = QStringLiteral("127.0.0.1:%1").arg(m_pSim->TcpPort());
    // In USB mode the simulator's address goes through this variable and --scanner gets "usb";
    // otherwise the address is passed directly in --scanner.
    if (bUsb)
        env.insert(QStringLiteral("KEST_SCAN_USB_SOCKET"), strSim);
    m_server.setProcessEnvironment(env);
    // --port 0 leaves the port choice to the server; the real URL comes from its first output
    // line.
    m_server.start(QStringLiteral(KEST_ESCL_BIN),
                   QStringList{QStringLiteral("--config"), m_dir.path() + QStringLiteral("/escl.conf"), QStringLiteral("--port"),
                    QStringLiteral("0"), QStringLiteral("--no-dnssd"), QStringLiteral("--scanner"),
                    QString::fromLatin1(pszModel) + QLatin1Char('=') + (bUsb ? QStringLiteral("usb") : strSim)} +
                       extraArgs);
    QElapsedTimer wait;
    wait.start();
    // Polls in 1 s steps until a whole line is buffered, the process has exited, or 120 s have
    // passed.
    while (!m_server.canReadLine() && m_server.state() != QProcess::NotRunning && wait.elapsed() < kWaitMs)
        m_server.waitForReadyRead(1000);
    // The first line must be "name<TAB>url"; no output or a line without exactly one tab counts as
    // a failed start.
    const QStringList line = QString::fromUtf8(m_server.readLine()).trimmed().split(QLatin1Char('\t'));
    if (line.size() != 2) {
        ADD_FAILURE() << "kest-escl did not start: " << m_server.readAllStandardError().toStdString();
        return;
    }
    m_strName = line[0];
    m_strUrl = line[1];
}

EsclTestEnv::~EsclTestEnv()
{
    // Nothing to stop when the server never started or has already exited.
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.terminate();
    EXPECT_TRUE(m_server.waitForFinished(kWaitMs));
    EXPECT_EQ(m_server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_server.exitCode(), 0) << m_server.readAllStandardError().toStdString();
    // kill is the fallback when terminate's wait timed out, so the process never outlives this
    // object.
    if (m_server.state() != QProcess::NotRunning) {
        m_server.kill();
        m_server.waitForFinished();
    }
}

QString EsclTestEnv::BaseUrl() const
{
    return m_strUrl.section(QLatin1Char('/'), 0, 2);
}

int EsclTestEnv::Port() const
{
    return BaseUrl().section(QLatin1Char(':'), 2).toInt();
}

QStringList EsclTestEnv::Leftovers() const
{
    QStringList left;
    QDir tmp(TempDir());
    // Entries not named kest-escl-* are reported whole; inside a kest-escl-* folder, every
    // non-.log file of each job folder is reported as "job/file".
    for (const QString &strEntry : tmp.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (!strEntry.startsWith(QLatin1String("kest-escl-"))) {
            left << strEntry;
            continue;
        }
        for (const QString &strJob : QDir(tmp.filePath(strEntry)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            for (const QString &strFile : QDir(tmp.filePath(strEntry + QLatin1Char('/') + strJob)).entryList(QDir::Files))
                if (!strFile.endsWith(QLatin1String(".log")))
                    left << strJob + QLatin1Char('/') + strFile;
        }
    }
    return left;
}

HttpAnswer EsclTestEnv::Http(const QByteArray &method, const QString &strPath, const QByteArray &body) const
{
    QNetworkAccessManager manager;
    // A leading '/' makes the path relative to the host root; otherwise it is appended to the root
    // URL, so "ScannerStatus" on ".../eSCL" becomes ".../eSCL/ScannerStatus".
    QNetworkRequest request(QUrl(strPath.startsWith(QLatin1Char('/')) ? BaseUrl() + strPath : m_strUrl + QLatin1Char('/') + strPath));
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml"));
    if (request.url().scheme() == QLatin1String("https")) {
        // The tests' servers have certificates of their own making.
        QSslConfiguration ssl = request.sslConfiguration();
        ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
        request.setSslConfiguration(ssl);
    }
    // sendCustomRequest takes any verb, including ones that QNetworkAccessManager has no named
    // method for.
    QNetworkReply *pReply = manager.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(pReply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The timer also ends the loop, so a server that never answers blocks for at most 120 s.
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    HttpAnswer answer;
    // When the reply has not finished, every field stays empty and nStatus stays 0.
    if (pReply->isFinished()) {
        answer.nStatus = pReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.type = pReply->rawHeader("Content-Type");
        answer.location = pReply->rawHeader("Location");
        answer.body = pReply->readAll();
    }
    delete pReply;
    return answer;
}

QByteArray EsclTestEnv::Raw(const QByteArray &request) const
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(Port()));
    // An empty result means the connection did not open within 120 s.
    if (!socket.waitForConnected(kWaitMs))
        return QByteArray();
    socket.write(request);
    QByteArray reply;
    QElapsedTimer wait;
    wait.start();
    // Reads until the server closes, 30 s pass, or a complete response has arrived according to
    // its Content-Length.
    while (socket.state() == QAbstractSocket::ConnectedState && wait.elapsed() < 30000) {
        if (socket.waitForReadyRead(1000))
            reply += socket.readAll();
        // One answer is enough: a kept-alive connection is not waited out.
        const int nEnd = reply.indexOf("\r\n\r\n");
        // Before the header end is seen, nEnd is -1 and left() returns the whole buffer; the nEnd
        // >= 0 test below keeps that case from ending the loop.
        const QRegularExpressionMatch length =
            QRegularExpression(QStringLiteral("Content-Length: (\\d+)"), QRegularExpression::CaseInsensitiveOption)
                .match(QString::fromLatin1(reply.left(nEnd)));
        // Example: header end at byte 100 and Content-Length 20 means the loop stops once 124
        // bytes are in. A reply without Content-Length is read until the server closes or 30 s
        // pass.
        if (nEnd >= 0 && length.hasMatch() && reply.size() >= nEnd + 4 + length.captured(1).toInt())
            break;
    }
    // Picks up any bytes still buffered after the last read.
    return reply + socket.readAll();
}

bool EsclTestEnv::WaitJobState(const QString &strJobUri, const QString &strState) const
{
    // The lazy .*? with dot-matches-everything takes the first JobState after this job's URI,
    // across line breaks; escaping makes the URI match literally.
    return WaitStatus(QStringLiteral("<pwg:JobUri>%1</pwg:JobUri>.*?<pwg:JobState>(\\w+)</pwg:JobState>")
                          .arg(QRegularExpression::escape(strJobUri)),
                      strState);
}

bool EsclTestEnv::WaitNewestJobState(const QString &strState) const
{
    // Matches the first JobState element in the status document.
    return WaitStatus(QStringLiteral("<pwg:JobState>(\\w+)</pwg:JobState>"), strState);
}

bool EsclTestEnv::WaitIdle() const
{
    return WaitStatus(QStringLiteral("<pwg:State>(\\w+)</pwg:State>"), QStringLiteral("Idle"));
}

bool EsclTestEnv::WaitStatus(const QString &strPattern, const QString &strValue) const
{
    QElapsedTimer wait;
    wait.start();
    const QRegularExpression pattern(strPattern, QRegularExpression::DotMatchesEverythingOption);
    while (wait.elapsed() < kWaitMs) {
        const HttpAnswer status = Http("GET", QStringLiteral("ScannerStatus"));
        // A failed request or a missing element gives an empty capture, so the loop simply polls
        // again.
        if (pattern.match(QString::fromUtf8(status.body)).captured(1) == strValue)
            return true;
        // A 100 ms local event loop spaces out the polls.
        QEventLoop loop;
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return false;
}

SimPlay Sheets(int nSheets, SimFault fault, int nFaultPage)
{
    SimPlay play;
    play.nSheets = nSheets;
    play.fault = fault;
    play.nFaultPage = nFaultPage;
    return play;
}

QByteArray ScanSettingsXml(const char *pszSource, const char *pszMode, int nDpi, const char *pszFormat, bool bDuplex,
                           int nWidth, int nHeight)
{
    QByteArray region;
    // The region is added only for a positive width; its units are 1/300 inch and its offsets are
    // 0.
    if (nWidth > 0) {
        region = QStringLiteral("<pwg:ScanRegions><pwg:ScanRegion><pwg:Height>%1</pwg:Height>"
                                "<pwg:ContentRegionUnits>escl:ThreeHundredthsOfInches</pwg:ContentRegionUnits>"
                                "<pwg:Width>%2</pwg:Width><pwg:XOffset>0</pwg:XOffset><pwg:YOffset>0</pwg:YOffset>"
                                "</pwg:ScanRegion></pwg:ScanRegions>")
                     .arg(nHeight)
                     .arg(nWidth)
                     .toUtf8();
    }
    // %5 appears twice, so the one dpi value fills both resolutions. The first arg() fills %1 to
    // %4, and each later arg() takes the lowest placeholder left.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<scan:ScanSettings xmlns:scan=\"http://schemas.hp.com/imaging/escl/2011/05/03\" "
                          "xmlns:pwg=\"http://www.pwg.org/schemas/2010/12/sm\"><pwg:Version>2.63</pwg:Version>"
                          "<scan:Intent>Document</scan:Intent>%1<pwg:InputSource>%2</pwg:InputSource>"
                          "<scan:Duplex>%3</scan:Duplex><scan:ColorMode>%4</scan:ColorMode>"
                          "<scan:XResolution>%5</scan:XResolution><scan:YResolution>%5</scan:YResolution>"
                          "<pwg:DocumentFormat>%6</pwg:DocumentFormat></scan:ScanSettings>\n")
        .arg(QString::fromUtf8(region), QLatin1String(pszSource), bDuplex ? QStringLiteral("true") : QStringLiteral("false"),
             QLatin1String(pszMode))
        .arg(nDpi)
        .arg(QLatin1String(pszFormat))
        .toUtf8();
}

std::string ChartMismatch(const QImage &image, int nChart, int nDpi, const QString &strMode, int nTolerance)
{
    if (image.isNull())
        return "no image";
    // The cell side is a quarter of the dpi in pixels, e.g. 75 px at 300 dpi. Samples start at 112
    // (the centre of the second cell), step 75, and stay a cell away from the right and bottom
    // edges.
    const int nCell = nDpi / 4;
    int nChecked = 0;
    for (int y = nCell + nCell / 2; y < image.height() - nCell; y += nCell) {
        for (int x = nCell + nCell / 2; x < image.width() - nCell; x += nCell) {
            const SimRgb c = SimChartPixel(nChart, x, y, nDpi);
            const int nGrey = SimChartGrey(c);
            const QRgb p = image.pixel(x, y);
            bool bMatch = true;
            // Color compares each channel and Gray compares qGray with the chart's grey. Any other
            // mode expects pure black or white, split at grey 128.
            if (strMode == QLatin1String("Color"))
                bMatch = std::abs(qRed(p) - c.r) <= nTolerance && std::abs(qGreen(p) - c.g) <= nTolerance &&
                         std::abs(qBlue(p) - c.b) <= nTolerance;
            else if (strMode == QLatin1String("Gray"))
                bMatch = std::abs(qGray(p) - nGrey) <= nTolerance;
            else
                bMatch = qGray(p) == (nGrey >= 128 ? 255 : 0);
            if (!bMatch)
                return QStringLiteral("pixel %1,%2 is %3, the chart's %4 %5 %6 (grey %7)")
                    .arg(x).arg(y).arg(p, 0, 16).arg(c.r).arg(c.g).arg(c.b).arg(nGrey).toStdString();
            ++nChecked;
        }
    }
    // Fewer than five sampled points means the image is too small to judge.
    return nChecked > 4 ? std::string()
                        : QStringLiteral("image too small: %1 x %2").arg(image.width()).arg(image.height()).toStdString();
}
