/*
 * Sets up and runs the whole server. Start reads kest-scan's capabilities once and builds one
 * EsclScanner per configured entry, each with its offers, a stable name-based UUID and a unique
 * root. It then starts the HTTP server, prints each scanner's URL and, if configured, publishes
 * DNS-SD records. Route, given to the HTTP server at construction, passes each request to the
 * scanner whose root prefixes its path. A timer sweeps the scanners for jobs nobody has asked
 * about, and each scanner's Changed wakes the HTTP server's waiting requests.
 */
#include "escl_service.h"

#include <QDir>
#include <QHostInfo>
#include <QUuid>

#include <cstdio>

#include "escl_dnssd.h"
#include "escl_offers.h"
#include "escl_scanner.h"

namespace {
// A running job nobody has asked about for this long has lost its client.
constexpr int kForgottenMs = 120000;
// Root of the stable ids of the scanners (a name-based UUID each).
const QUuid kIdSpace(0x6b657374, 0x6573, 0x636c, 0x8a, 0x1e, 0x53, 0x63, 0x61, 0x6e, 0x6e, 0x65);

QString HostForUrl(const QString &strListen, int nPort, bool bTls)
{
    QString strHost = strListen;
    if (strListen == QLatin1String("*"))
        strHost = QHostInfo::localHostName();
    else if (strListen == QLatin1String("localhost"))
        strHost = QStringLiteral("127.0.0.1");
    else if (strListen.contains(QLatin1Char(':')))
        strHost = QLatin1Char('[') + strListen + QLatin1Char(']');
    return QStringLiteral("%1://%2:%3").arg(bTls ? QStringLiteral("https") : QStringLiteral("http"), strHost).arg(nPort);
}
} // namespace

QString EsclRootOf(const QString &strModel, const QStringList &taken)
{
    QString strSlug;
    // Each run of other characters collapses into one dash. Example: Model X-2 becomes model-x-2;
    // if /model-x-2/eSCL is taken, /model-x-2-2/eSCL is tried next, then -3. A leading or trailing
    // dash is kept, and only an empty model falls back to scanner.
    for (const QChar c : strModel.toLower()) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c.isDigit())
            strSlug += c;
        else if (!strSlug.endsWith(QLatin1Char('-')))
            strSlug += QLatin1Char('-');
    }
    strSlug = strSlug.isEmpty() ? QStringLiteral("scanner") : strSlug;
    QString strRoot = QStringLiteral("/%1/eSCL").arg(strSlug);
    for (int n = 2; taken.contains(strRoot); ++n)
        strRoot = QStringLiteral("/%1-%2/eSCL").arg(strSlug).arg(n);
    return strRoot;
}

EsclService::EsclService(QObject *parent)
    : QObject(parent), m_http([this](const EsclRequest &request) { return Route(request); })
{
    // The scanners' picture, kept in a static library's resources.
    Q_INIT_RESOURCE(escl);
    connect(&m_forgotten, &QTimer::timeout, this, [this] {
        for (EsclScanner *pScanner : m_scanners)
            pScanner->CancelForgottenJobs(kForgottenMs);
    });
}

EsclService::~EsclService()
{
    // The DNS-SD publisher is dropped before the scanners whose identities it was given are
    // deleted.
    m_pDnssd.reset();
    qDeleteAll(m_scanners);
}

bool EsclService::Start(const EsclConfig &config, QString &strError)
{
    if (config.scanners.isEmpty()) {
        strError = QStringLiteral("no scanner to serve: name one with --scanner or in %1").arg(config.strConfigFile);
        return false;
    }
    m_pWork = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kest-escl-XXXXXX"));
    if (!m_pWork->isValid()) {
        strError = QStringLiteral("cannot make a work folder in %1").arg(QDir::tempPath());
        return false;
    }
    // One run of kest-scan serves every entry, and on failure it has already set strError.
    const QString strCapabilities = ReadCapabilitiesText(strError);
    if (strCapabilities.isEmpty())
        return false;
    QStringList roots;
    for (const EsclScannerEntry &entry : config.scanners) {
        EsclModelOffers offers;
        // A model listed without any source is treated as unknown as well.
        if (!ParseModelOffers(strCapabilities, entry.strModel, offers) || offers.sources.isEmpty()) {
            strError = QStringLiteral("unknown model \"%1\" (kest-scan --list names them)").arg(entry.strModel);
            return false;
        }
        const QString strWhere = entry.strAddress == QLatin1String("USB")
                                     ? QStringLiteral("USB")
                                     : entry.strAddress + (entry.nPort ? QStringLiteral(":%1").arg(entry.nPort) : QString());
        EsclIdentity identity;
        identity.strName = QStringLiteral("%1 (%2)").arg(entry.strModel, strWhere);
        // The UUID is name-based, so the same model at the same address keeps its UUID across
        // restarts. Example: model M at address scan1 with port 8000 is named M (scan1:8000), and
        // port 0 leaves the port out.
        identity.strUuid = QUuid::createUuidV5(kIdSpace, identity.strName).toString(QUuid::WithoutBraces);
        identity.strRoot = EsclRootOf(entry.strModel, roots);
        roots.append(identity.strRoot);
        auto *pScanner = new EsclScanner(entry, offers, identity, m_pWork->path());
        // Lets requests held waiting on this scanner's jobs be answered when a job changes.
        connect(pScanner, &EsclScanner::Changed, &m_http, &EsclHttpServer::WakeWaiting);
        m_scanners.append(pScanner);
    }
    if (!m_http.Start(config.strListen, config.nPort, config.strTlsCert, config.strTlsKey, strError))
        return false;
    const bool bTls = !config.strTlsCert.isEmpty();
    // The timer fires every 15 s, so a forgotten job is cancelled between 120 and 135 s after its
    // last request.
    m_forgotten.start(kForgottenMs / 8);
    const QString strBase = HostForUrl(config.strListen, m_http.Port(), bTls);
    for (const EsclScanner *pScanner : m_scanners)
        std::printf("%s\t%s%s\n", qPrintable(pScanner->Identity().strName), qPrintable(strBase),
                    qPrintable(pScanner->Identity().strRoot));
    // Flushed so that a reader on a pipe gets the URLs at once.
    std::fflush(stdout);
    if (config.bDnssd) {
        m_pDnssd = std::make_unique<EsclDnssd>(bTls);
        for (const EsclScanner *pScanner : m_scanners)
            m_pDnssd->Add(pScanner->Identity(), pScanner->Offers(), m_http.Port(), config.strListen);
        m_pDnssd->Publish();
    }
    return true;
}

EsclReply EsclService::Route(const EsclRequest &request)
{
    for (EsclScanner *pScanner : m_scanners) {
        const QString &strRoot = pScanner->Identity().strRoot;
        // The root must end the path or be followed by a slash, so /m/eSCL does not claim
        // /m/eSCL2/ScannerStatus.
        if (request.strPath.startsWith(strRoot) &&
            (request.strPath.size() == strRoot.size() || request.strPath.at(strRoot.size()) == QLatin1Char('/')))
            return pScanner->Handle(request, request.strPath.mid(strRoot.size()));
    }
    EsclReply reply;
    reply.nStatus = 404;
    reply.type = "text/plain";
    reply.body = "no such resource\n";
    return reply;
}
