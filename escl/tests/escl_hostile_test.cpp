// Clients that do not play by the rules: malformed, oversized and
// unsatisfiable scan settings, unknown job ids, tricks in the path, absurd
// headers, one address holding connections open, and fifty clients polling
// the status at once while a job runs.
// Each gets a clear HTTP error and the server carries on.
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "escl_http.h"
#include "escl_test_env.h"

namespace {

// The status code of a raw reply ("HTTP/1.1 404 ..."), 0 when none came.
int StatusOf(const QByteArray &reply)
{
    return reply.startsWith("HTTP/1.") ? reply.mid(9, 3).toInt() : 0;
}
} // namespace

TEST(EsclHostile, BadRequestsGetClearErrors)
{
    EsclTestEnv env("Kest MF-318", 1, Sheets(1));
    ASSERT_TRUE(env.Started());
    const QString strRoot = env.Url().mid(env.BaseUrl().size());
    const QByteArray good = ScanSettingsXml("Platen", "Grayscale8", 75, "image/png");
    struct Case {
        const char *pszWhat;
        QByteArray method;
        QString strPath;
        QByteArray body;
        int nStatus;
    } const cases[] = {
        {"not XML", "POST", QStringLiteral("ScanJobs"), "<scan:ScanSettings><unclosed>", 400},
        {"another document", "POST", QStringLiteral("ScanJobs"), "<a/>", 400},
        {"entities", "POST", QStringLiteral("ScanJobs"),
         "<!DOCTYPE x [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]><ScanSettings>&b;</ScanSettings>", 400},
        {"deep", "POST", QStringLiteral("ScanJobs"),
         "<ScanSettings>" + QByteArray("<a>").repeated(40) + QByteArray("</a>").repeated(40) + "</ScanSettings>", 400},
        {"huge resolution", "POST", QStringLiteral("ScanJobs"), QByteArray(good).replace("75", "99999999999"), 400},
        {"negative region", "POST", QStringLiteral("ScanJobs"),
         ScanSettingsXml("Platen", "Grayscale8", 75, "image/png", false, 100, 100).replace("<pwg:Width>100", "<pwg:Width>-5"), 400},
        {"unoffered resolution", "POST", QStringLiteral("ScanJobs"), QByteArray(good).replace(">75<", ">4800<"), 409},
        {"unoffered mode", "POST", QStringLiteral("ScanJobs"), QByteArray(good).replace("Grayscale8", "RGB48"), 409},
        {"unoffered source", "POST", QStringLiteral("ScanJobs"), QByteArray(good).replace("Platen", "Camera"), 409},
        {"unoffered format", "POST", QStringLiteral("ScanJobs"), QByteArray(good).replace("image/png", "image/tiff"), 409},
        {"unknown job", "GET", QStringLiteral("ScanJobs/0123456789abcdef0123456789abcdef/NextDocument"), {}, 404},
        {"not a job id", "DELETE", QStringLiteral("ScanJobs/%2e%2e"), {}, 404},
        {"wrong method", "PUT", QStringLiteral("ScannerStatus"), "x", 405},
        {"wrong method on jobs", "GET", QStringLiteral("ScanJobs"), {}, 405},
        {"unknown resource", "GET", QStringLiteral("ScannerSecrets"), {}, 404},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszWhat);
        EXPECT_EQ(env.Http(c.method, c.strPath, c.body).nStatus, c.nStatus);
    }
    // Paths no well-behaved client sends, byte for byte.
    for (const QString &strPath : {strRoot + QStringLiteral("/../../etc/passwd"), strRoot + QStringLiteral("/%2e%2e/ScannerStatus"),
                                   strRoot + QStringLiteral("//ScannerStatus"), QStringLiteral("/../kest-mf-318/eSCL"),
                                   strRoot + QStringLiteral("/ScanJobs/../ScannerStatus"), QStringLiteral("*")}) {
        SCOPED_TRACE(strPath.toStdString());
        const int nStatus = StatusOf(env.Raw("GET " + strPath.toLatin1() + " HTTP/1.1\r\nHost: x\r\n\r\n"));
        EXPECT_TRUE(nStatus == 404 || nStatus == 400) << nStatus;
    }
    // Headers beyond the bound are refused (or the connection is closed
    // while they are still being sent); a body announced beyond its bound
    // is refused before it is read, and one sent in chunks beyond it too.
    const int nBigHeader = StatusOf(env.Raw("GET " + strRoot.toLatin1() + "/ScannerStatus HTTP/1.1\r\nHost: x\r\nX-Big: " +
                                            QByteArray(100000, 'a') + "\r\n\r\n"));
    EXPECT_TRUE(nBigHeader == 0 || nBigHeader >= 400) << nBigHeader;
    QByteArray chunked = "POST " + strRoot.toLatin1() + "/ScanJobs HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 3; ++i)
        chunked += "8000\r\n" + QByteArray(0x8000, ' ') + "\r\n";
    const int nChunked = StatusOf(env.Raw(chunked + "0\r\n\r\n"));
    EXPECT_TRUE(nChunked == 0 || nChunked == 413) << nChunked;
    EXPECT_EQ(StatusOf(env.Raw("POST " + strRoot.toLatin1() + "/ScanJobs HTTP/1.1\r\nHost: x\r\nContent-Length: 5000000000\r\n\r\n")),
              413);
    // The server still answers, and took no job.
    const HttpAnswer status = env.Http("GET", QStringLiteral("ScannerStatus"));
    EXPECT_EQ(status.nStatus, 200);
    EXPECT_FALSE(status.body.contains("JobInfo")) << status.body.toStdString();
    EXPECT_TRUE(env.Running());
}

TEST(EsclHostile, FiftyClientsPollingTheStatusDuringAJob)
{
    EsclTestEnv env("Kest MF-318", 1, Sheets(10));
    ASSERT_TRUE(env.Started());
    const HttpAnswer created = env.Http("POST", QStringLiteral("ScanJobs"), ScanSettingsXml("Feeder", "RGB24", 150, "image/jpeg"));
    ASSERT_EQ(created.nStatus, 201);
    const QString strJob = QString::fromUtf8(created.location);
    // Fifty managers, so fifty connections, each asking five times in turn.
    constexpr int kClients = 50;
    constexpr int kRounds = 5;
    std::vector<std::unique_ptr<QNetworkAccessManager>> managers;
    int nAnswered = 0;
    int nOk = 0;
    QEventLoop loop;
    std::function<void(QNetworkAccessManager *, int)> ask = [&](QNetworkAccessManager *pManager, int nLeft) {
        QNetworkReply *pReply = pManager->get(QNetworkRequest(QUrl(env.Url() + QStringLiteral("/ScannerStatus"))));
        QObject::connect(pReply, &QNetworkReply::finished, [&, pReply, pManager, nLeft] {
            ++nAnswered;
            if (pReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200 &&
                pReply->readAll().contains(strJob.toUtf8()))
                ++nOk;
            pReply->deleteLater();
            if (nLeft > 1)
                ask(pManager, nLeft - 1);
            if (nAnswered == kClients * kRounds)
                loop.quit();
        });
    };
    for (int i = 0; i < kClients; ++i) {
        managers.push_back(std::make_unique<QNetworkAccessManager>());
        ask(managers.back().get(), kRounds);
    }
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(nAnswered, kClients * kRounds);
    EXPECT_EQ(nOk, kClients * kRounds);
    // The job itself went on undisturbed.
    for (int nPage = 0; nPage < 10; ++nPage)
        ASSERT_EQ(env.Http("GET", strJob + QStringLiteral("/NextDocument")).nStatus, 200) << "page " << nPage;
    EXPECT_EQ(env.Http("GET", strJob + QStringLiteral("/NextDocument")).nStatus, 404);
    EXPECT_TRUE(env.WaitJobState(strJob, QStringLiteral("Completed")));
}

TEST(EsclHostile, OneAddressCannotTakeEveryConnection)
{
    EsclTestEnv env("Kest MF-318", 1, Sheets(1));
    ASSERT_TRUE(env.Started());
    // Connections held open and idle up to the address's share ...
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < kEsclMaxConnectionsPerAddress; ++i) {
        held.push_back(std::make_unique<QTcpSocket>());
        held.back()->connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(env.Port()));
        ASSERT_TRUE(held.back()->waitForConnected(30000));
    }
    // ... leave the next one from there unanswered, and once they go the
    // server answers again.
    EXPECT_EQ(env.Http("GET", QStringLiteral("ScannerStatus")).nStatus, 0);
    held.clear();
    bool bAnswered = false;
    for (int nTry = 0; nTry < 100 && !bAnswered; ++nTry)
        bAnswered = env.Http("GET", QStringLiteral("ScannerStatus")).nStatus == 200;
    EXPECT_TRUE(bAnswered);
}
