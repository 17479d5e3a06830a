// kest-escl through its HTTP resources with our own client (Qt network)
// against the simulated M-family scanner: the capabilities and status
// describe the model, a job hands out its pages in the asked format and
// then ends, a DELETE or a client that goes away while it waits for a page
// stops the device job, a second job while one runs is refused as busy,
// and with a certificate it serves HTTPS only.
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <sys/socket.h>

#include <gtest/gtest.h>

#include "escl_test_env.h"

namespace {

// The job's path from a 201 answer.
QString JobPath(const HttpAnswer &answer)
{
    // The Location header is returned byte for byte as UTF-8. The checks below expect a path from
    // the server root, such as /kest-mf-318/eSCL/ScanJobs/ followed by 32 hex digits, which is
    // handed back to env.Http with suffixes like /NextDocument appended.
    return QString::fromUtf8(answer.location);
}
} // namespace

TEST(EsclHttp, CapabilitiesAndStatusDescribeTheModel)
{
    EsclTestEnv env("Kest MF-318", 1, Sheets(1));
    ASSERT_TRUE(env.Started());
    // The port is chosen at start-up, so only the part of the name up to the open parenthesis is
    // fixed.
    EXPECT_TRUE(env.Name().startsWith(QLatin1String("Kest MF-318 (127.0.0.1:"))) << env.Name().toStdString();
    // The path segment is the model name in lower case with its space turned into a hyphen: "Kest
    // MF-318" gives kest-mf-318.
    EXPECT_TRUE(env.Url().endsWith(QLatin1String("/kest-mf-318/eSCL"))) << env.Url().toStdString();
    const HttpAnswer caps = env.Http("GET", QStringLiteral("ScannerCapabilities"));
    ASSERT_EQ(caps.nStatus, 200);
    EXPECT_EQ(caps.type, "text/xml");
    const QString strCaps = QString::fromUtf8(caps.body);
    // Sizes here are in 1/300 inch, like the region in EsclScanSettings: 297 mm / 25.4 × 300 ≈
    // 3507.9, which appears as 3507.
    for (const char *pszPart : {"<pwg:MakeAndModel>Kest MF-318</pwg:MakeAndModel>", "<scan:PlatenInputCaps>",
                                "<scan:AdfSimplexInputCaps>", "<scan:AdfDuplexInputCaps>",
                                "<scan:ColorMode>RGB24</scan:ColorMode>", "<scan:ColorMode>BlackAndWhite1</scan:ColorMode>",
                                "<pwg:DocumentFormat>application/pdf</pwg:DocumentFormat>",
                                "<scan:XResolution>1200</scan:XResolution>",
                                // A4 and Letter on the flatbed: 8.5 inches wide, 297 mm high.
                                "<scan:MaxWidth>2551</scan:MaxWidth>", "<scan:MaxHeight>3507</scan:MaxHeight>"})
        EXPECT_TRUE(strCaps.contains(QLatin1String(pszPart))) << pszPart;
    const HttpAnswer status = env.Http("GET", QStringLiteral("ScannerStatus"));
    ASSERT_EQ(status.nStatus, 200);
    // Sheets(1) leaves one sheet in the simulated feeder, so before any job the scanner is idle
    // and its feeder reports loaded.
    EXPECT_TRUE(status.body.contains("<pwg:State>Idle</pwg:State>")) << status.body.toStdString();
    EXPECT_TRUE(status.body.contains("<scan:AdfState>ScannerAdfLoaded</scan:AdfState>"));
    // The picture the DNS-SD record names.
    const HttpAnswer icon = env.Http("GET", QStringLiteral("icon.png"));
    // The type header is checked, and so is whether the body decodes as an image at all.
    EXPECT_EQ(icon.type, "image/png");
    EXPECT_FALSE(QImage::fromData(icon.body).isNull());
}

TEST(EsclHttp, AJobHandsOutItsPagesInTheAskedFormatThenEnds)
{
    // pszChartMode is the mode name ChartMismatch takes (Gray, Lineart, Color). It is null for
    // PDF, whose pages are checked by their structure instead. nTolerance is the per-pixel
    // difference allowed for lossy coding.
    struct Case {
        const char *pszFormat;
        const char *pszMode;
        const char *pszChartMode;
        int nDpi;
        int nTolerance;
    } const cases[] = {
        {"image/png", "Grayscale8", "Gray", 75, 0},
        {"image/png", "BlackAndWhite1", "Lineart", 75, 0},
        {"image/jpeg", "RGB24", "Color", 150, 32},   // kest-scan's JPEG quality, colours subsampled
        {"application/pdf", "RGB24", nullptr, 75, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pszFormat) + " " + c.pszMode);
        // Each case gets a fresh environment, so the ImagesCompleted count and the feeder's two
        // sheets start anew.
        EsclTestEnv env("Kest MF-318", 1, Sheets(2));
        ASSERT_TRUE(env.Started());
        const HttpAnswer created = env.Http("POST", QStringLiteral("ScanJobs"), ScanSettingsXml("Feeder", c.pszMode, c.nDpi, c.pszFormat));
        ASSERT_EQ(created.nStatus, 201) << created.body.toStdString();
        const QString strJob = JobPath(created);
        // A job id is exactly 32 lower-case hex digits under the scanner's ScanJobs path. Anything
        // else, including upper case, fails here.
        ASSERT_TRUE(QRegularExpression(QStringLiteral("^/kest-mf-318/eSCL/ScanJobs/[0-9a-f]{32}$")).match(strJob).hasMatch())
            << strJob.toStdString();
        for (int nPage = 0; nPage < 2; ++nPage) {
            const HttpAnswer page = env.Http("GET", strJob + QStringLiteral("/NextDocument"));
            ASSERT_EQ(page.nStatus, 200) << "page " << nPage;
            EXPECT_EQ(page.type, c.pszFormat);
            if (c.pszChartMode) {
                const QImage image = QImage::fromData(page.body);
                // The page index is passed through so that ChartMismatch compares each sheet with
                // its own chart.
                EXPECT_EQ(ChartMismatch(image, nPage, c.nDpi, QLatin1String(c.pszChartMode), c.nTolerance), "");
            } else {
                EXPECT_TRUE(page.body.startsWith("%PDF-1.3")) << page.body.left(16).toStdString();
                // Every PDF document must carry exactly one page object, so each NextDocument
                // yields one whole page rather than the batch.
                EXPECT_EQ(page.body.count("/Type/Page/"), 1);
            }
            // ScanImageInfo is read after every page, while the job still runs.
            const HttpAnswer info = env.Http("GET", strJob + QStringLiteral("/ScanImageInfo"));
            EXPECT_TRUE(info.body.contains("<scan:ActualWidth>")) << info.body.toStdString();
        }
        // With both sheets taken, a third request finds the feeder empty and gets 404, which ends
        // the batch for the client.
        EXPECT_EQ(env.Http("GET", strJob + QStringLiteral("/NextDocument")).nStatus, 404);
        const HttpAnswer status = env.Http("GET", QStringLiteral("ScannerStatus"));
        EXPECT_TRUE(status.body.contains("<pwg:ImagesCompleted>2</pwg:ImagesCompleted>")) << status.body.toStdString();
        EXPECT_TRUE(env.WaitJobState(strJob, QStringLiteral("Completed")));
        EXPECT_EQ(env.Leftovers(), QStringList());
    }
}

TEST(EsclHttp, DeleteStopsTheDeviceJob)
{
    // Fifty sheets keep the device job far from done when the DELETE arrives.
    EsclTestEnv env("Kest MF-318", 1, Sheets(50));
    ASSERT_TRUE(env.Started());
    const QByteArray settings = ScanSettingsXml("Feeder", "Grayscale8", 75, "image/png");
    // DELETE after the first page.
    HttpAnswer created = env.Http("POST", QStringLiteral("ScanJobs"), settings);
    ASSERT_EQ(created.nStatus, 201);
    QString strJob = JobPath(created);
    // One page is taken first, so the DELETE reaches a job that is in the middle of its batch.
    ASSERT_EQ(env.Http("GET", strJob + QStringLiteral("/NextDocument")).nStatus, 200);
    // One job at a time: a second one while it runs is refused as busy.
    EXPECT_EQ(env.Http("POST", QStringLiteral("ScanJobs"), settings).nStatus, 503);
    // DELETE goes to the job's own path; 200 only acknowledges it, and the state change is awaited
    // separately.
    EXPECT_EQ(env.Http("DELETE", strJob).nStatus, 200);
    EXPECT_TRUE(env.WaitJobState(strJob, QStringLiteral("Canceled")));
    // A cancelled job hands out no more pages even though sheets remain.
    EXPECT_EQ(env.Http("GET", strJob + QStringLiteral("/NextDocument")).nStatus, 404);

    EXPECT_EQ(env.Leftovers(), QStringList());
}

TEST(EsclHttp, AClientThatGoesAwayWhileItWaitsStopsTheDeviceJob)
{
    // The scan head warms up for 20 s before each job, so the page request
    // surely waits when its client goes.
    SimPlay play = Sheets(1);
    // The 20 s warm-up is longer than the rest of the test needs, so the page request cannot have
    // been answered before the client leaves.
    play.nWarmUpMs = 20000;
    EsclTestEnv env("Kest MF-318", 1, play);
    ASSERT_TRUE(env.Started());
    const HttpAnswer job = env.Http("POST", QStringLiteral("ScanJobs"), ScanSettingsXml("Platen", "RGB24", 300, "image/png"));
    ASSERT_EQ(job.nStatus, 201) << job.body.toStdString();
    {
        // A raw socket is used so the test decides exactly when the client goes, which a Qt
        // network reply would not allow.
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(env.Port()));
        ASSERT_TRUE(socket.waitForConnected(30000));
        socket.write(QStringLiteral("GET %1/NextDocument HTTP/1.1\r\nHost: x\r\n\r\n")
                         .arg(JobPath(job))
                         .toLatin1());
        ASSERT_TRUE(socket.waitForBytesWritten(30000));
        ::shutdown(static_cast<int>(socket.socketDescriptor()), SHUT_WR);
        EXPECT_TRUE(env.WaitJobState(JobPath(job), QStringLiteral("Canceled")));
    }
    // Once the job has ended the scanner takes a new one.
    EXPECT_TRUE(env.WaitIdle());
    // A second POST while a job ran was refused with 503 earlier; once idle, the same request must
    // be accepted.
    const HttpAnswer created = env.Http("POST", QStringLiteral("ScanJobs"), ScanSettingsXml("Platen", "Grayscale8", 75, "image/png"));
    ASSERT_EQ(created.nStatus, 201) << created.body.toStdString();
    EXPECT_EQ(env.Http("GET", JobPath(created) + QStringLiteral("/NextDocument")).nStatus, 200);
    EXPECT_TRUE(env.WaitJobState(JobPath(created), QStringLiteral("Completed")));
    EXPECT_EQ(env.Leftovers(), QStringList());
}

TEST(EsclHttp, WithACertificateItServesHttpsOnly)
{
    QTemporaryDir keys;
    const QString strCert = keys.path() + QStringLiteral("/cert.pem");
    const QString strKey = keys.path() + QStringLiteral("/key.pem");
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                                              QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                                              strKey, QStringLiteral("-out"), strCert, QStringLiteral("-days"),
                                              QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")});
    // Failing to start is taken to mean the binary is absent, so the test is skipped rather than
    // failed.
    if (!openssl.waitForStarted(30000))
        GTEST_SKIP() << "openssl is not installed";
    ASSERT_TRUE(openssl.waitForFinished(120000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();

    {
        // The extra arguments are appended to the server's command line; the false leaves the
        // scanner on the network rather than on USB.
        EsclTestEnv env("Kest MF-318", 1, Sheets(1), false,
                        {QStringLiteral("--tls-cert"), strCert, QStringLiteral("--tls-key"), strKey});
        ASSERT_TRUE(env.Started());
        // With a certificate the advertised URL switches scheme to https on the same loopback
        // address.
        EXPECT_TRUE(env.Url().startsWith(QLatin1String("https://127.0.0.1:"))) << env.Url().toStdString();
        const HttpAnswer caps = env.Http("GET", QStringLiteral("ScannerCapabilities"));
        EXPECT_EQ(caps.nStatus, 200);
        EXPECT_TRUE(caps.body.contains("ScannerCapabilities"));
        const HttpAnswer job = env.Http("POST", QStringLiteral("ScanJobs"), ScanSettingsXml("Platen", "Grayscale8", 75, "image/png"));
        ASSERT_EQ(job.nStatus, 201) << job.body.toStdString();
        const HttpAnswer page = env.Http("GET", JobPath(job) + QStringLiteral("/NextDocument"));
        EXPECT_EQ(page.nStatus, 200);
        EXPECT_FALSE(QImage::fromData(page.body).isNull());
        // Plain HTTP on the same port gets no HTTP answer.
        EXPECT_FALSE(env.Raw("GET / HTTP/1.1\r\nHost: x\r\n\r\n").startsWith("HTTP/1."));
        EXPECT_TRUE(env.WaitJobState(JobPath(job), QStringLiteral("Completed")));
    }

    // A certificate without its key, or a file that is not PEM, is refused
    // with one line before anything listens.
    QFile notPem(keys.path() + QStringLiteral("/not.pem"));
    ASSERT_TRUE(notPem.open(QIODevice::WriteOnly));
    notPem.write("hello\n");
    notPem.close();
    // An empty configuration file keeps any installed configuration out of these runs.
    QFile(keys.path() + QStringLiteral("/none.conf")).open(QIODevice::WriteOnly);
    const struct {
        QStringList args;
        int nExit;
        const char *pszSays;
    } refusals[] = {
        {{QStringLiteral("--tls-cert"), strCert}, 2, "both a certificate and its key"},
        {{QStringLiteral("--tls-cert"), notPem.fileName(), QStringLiteral("--tls-key"), strKey}, 1, "is not a PEM file"},
    };
    for (const auto &r : refusals) {
        QProcess server;
        // The server is started directly with port 0, DNS-SD off and one scanner named on the
        // command line, so only the TLS arguments decide whether it refuses.
        server.start(QStringLiteral(KEST_ESCL_BIN), QStringList{QStringLiteral("--config"), keys.path() + QStringLiteral("/none.conf"),
                                                               QStringLiteral("--port"), QStringLiteral("0"),
                                                               QStringLiteral("--no-dnssd"), QStringLiteral("--scanner"),
                                                               QStringLiteral("Kest MF-318=127.0.0.1:1")} + r.args);
        ASSERT_TRUE(server.waitForFinished(60000));
        EXPECT_EQ(server.exitCode(), r.nExit);
        const QByteArray err = server.readAllStandardError();
        EXPECT_TRUE(err.contains(r.pszSays)) << err.toStdString();
        // The refusal must be exactly one line on standard error, with nothing else printed before
        // the exit.
        EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    }
}
