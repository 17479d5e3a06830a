/*
 * Serves one scanner's eSCL resources and its scan jobs. Handle dispatches on the method and on
 * the path after the root: capabilities and status come from the document builders, a POST to
 * /ScanJobs goes through StartJob, and job paths either reach NextDocument or cancel the job. Jobs
 * are kept in m_jobs oldest first, and a new job is refused while the newest is unfinished. A
 * reply that cannot be given yet sets bWait, with onLost to cancel the job if the client goes
 * away; QPointer copies guard those callbacks against the job being deleted in the meantime.
 */
#include "escl_scanner.h"

#include <QFile>
#include <QPointer>
#include <QUuid>

#include <cstdio>

#include "escl_job.h"
#include "escl_settings.h"

namespace {
// Jobs kept for the status and for their pages.
constexpr int kKeptJobs = 8;
// How long the creation of a job waits for the device to begin it.
constexpr qint64 kStartWaitMs = 10000;
const QByteArray kXml = "text/xml";

EsclReply Plain(int nStatus, const QString &strText = QString())
{
    EsclReply reply;
    reply.nStatus = nStatus;
    reply.type = "text/plain";
    // An empty text gives an empty body; any other text gets a trailing newline.
    reply.body = (strText.isEmpty() ? QByteArray() : strText.toUtf8() + '\n');
    return reply;
}

EsclReply Xml(const QByteArray &document)
{
    EsclReply reply;
    reply.type = kXml;
    reply.body = document;
    return reply;
}

// What a client is told of a device condition that stopped a job: busy
// 503, a feeder or cover to see to 409 (the status says which), else 500.
EsclReply Refusal(EsclCondition condition)
{
    switch (condition) {
    case EsclCondition::Busy:
        return Plain(503, QStringLiteral("the scanner is busy"));
    case EsclCondition::FeederEmpty:
        return Plain(409, QStringLiteral("no document in the feeder"));
    case EsclCondition::Jam:
        return Plain(409, QStringLiteral("paper jam"));
    case EsclCondition::CoverOpen:
        return Plain(409, QStringLiteral("a cover is open"));
    default:
        return Plain(500, QStringLiteral("the scan failed"));
    }
}

// A job id is 32 hex digits: anything else names no job.
bool IsJobId(const QString &strId)
{
    // Only lower-case hex passes, matching the QUuid Id128 form made in StartJob, so an upper-case
    // id names no job.
    if (strId.size() != 32)
        return false;
    for (const QChar c : strId) {
        if (!c.isDigit() && (c < QLatin1Char('a') || c > QLatin1Char('f')))
            return false;
    }
    return true;
}
} // namespace

EsclScanner::EsclScanner(const EsclScannerEntry &entry, const EsclModelOffers &offers, const EsclIdentity &identity,
                         const QString &strWork, QObject *parent)
    : QObject(parent), m_entry(entry), m_offers(offers), m_identity(identity), m_strWork(strWork)
{
}

EsclScanner::~EsclScanner()
{
    qDeleteAll(m_jobs);
}

EsclJob *EsclScanner::FindJob(const QString &strId) const
{
    for (EsclJob *pJob : m_jobs) {
        if (pJob->Id() == strId)
            return pJob;
    }
    return nullptr;
}

EsclReply EsclScanner::Handle(const EsclRequest &request, const QString &strRest)
{
    const bool bGet = request.method == "GET";
    if (strRest == QLatin1String("/ScannerCapabilities"))
        return bGet ? Xml(CapabilitiesDocument(m_identity, m_offers)) : Plain(405);
    if (strRest == QLatin1String("/ScannerStatus"))
        return bGet ? Xml(StatusDocument(m_identity, m_offers, m_jobs)) : Plain(405);
    if (strRest == QLatin1String("/icon.png")) {
        // The picture DNS-SD's "representation" names.
        QFile icon(QStringLiteral(":/escl/icon.png"));
        EsclReply reply;
        reply.type = "image/png";
        // A missing resource yields an empty body rather than an error status.
        reply.body = icon.open(QIODevice::ReadOnly) ? icon.readAll() : QByteArray();
        return bGet ? reply : Plain(405);
    }
    if (strRest == QLatin1String("/ScanJobs"))
        return request.method == "POST" ? StartJob(request) : Plain(405);
    const QString strJobs = QStringLiteral("/ScanJobs/");
    if (!strRest.startsWith(strJobs))
        return Plain(404, QStringLiteral("no such resource"));
    // Example: /ScanJobs/<id>/NextDocument splits into the id and NextDocument; a trailing slash
    // leaves an empty second part, which ends in 404 for a GET.
    const QStringList parts = strRest.mid(strJobs.size()).split(QLatin1Char('/'));
    EsclJob *pJob = IsJobId(parts[0]) ? FindJob(parts[0]) : nullptr;
    if (!pJob || parts.size() > 2)
        return Plain(404, QStringLiteral("no such job"));
    // Any request naming the job counts as a client asking, even one refused below, and this keeps
    // CancelForgottenJobs off the job.
    pJob->Touch();
    if (parts.size() == 1) {
        if (request.method != "DELETE")
            return Plain(405);
        pJob->Cancel();
        return Plain(200);
    }
    if (!bGet)
        return Plain(405);
    if (parts[1] == QLatin1String("NextDocument"))
        return NextDocument(*pJob);
    if (parts[1] == QLatin1String("ScanImageInfo"))
        return Xml(ImageInfoDocument(m_identity, *pJob));
    return Plain(404, QStringLiteral("no such resource"));
}

EsclReply EsclScanner::StartJob(const EsclRequest &request)
{
    // The checks run in the order size, syntax, plan and then busy, so a bad request is told its
    // own error even while another job runs.
    if (request.bBodyTooLarge)
        return Plain(413, QStringLiteral("scan settings larger than %1 bytes").arg(kEsclMaxBody));
    EsclScanSettings settings;
    QString strError;
    if (!ParseScanSettings(request.body, settings, strError))
        return Plain(400, strError);
    EsclJobPlan plan;
    if (!PlanScanJob(m_entry, m_offers, settings, plan, strError))
        return Plain(409, strError);
    // Only the newest job is checked, since a job is started only after the one before it has
    // ended.
    if (!m_jobs.isEmpty() && !m_jobs.last()->Ended())
        return Plain(503, QStringLiteral("the scanner is busy with another job"));
    auto *pJob = new EsclJob(QUuid::createUuid().toString(QUuid::Id128), plan, this);
    if (!pJob->Start(m_strWork)) {
        delete pJob;
        return Plain(500, QStringLiteral("cannot make the job's folder"));
    }
    connect(pJob, &EsclJob::Changed, this, &EsclScanner::Changed);
    m_jobs.append(pJob);
    // Deleting the oldest jobs keeps at most eight, and the ids of deleted jobs then answer 404.
    while (m_jobs.size() > kKeptJobs)
        delete m_jobs.takeFirst();
    std::fprintf(stderr, "kest-escl: %s: job %s: %s\n", qPrintable(m_identity.strName), qPrintable(pJob->Id()),
                 qPrintable(plan.args.mid(5).join(QLatin1Char(' '))));
    return Created(pJob);
}

EsclReply EsclScanner::Created(EsclJob *pJob)
{
    const QPointer<EsclJob> pKept(pJob);
    if (!pJob->Ended() && !pJob->Delivering() && pJob->RunningMs() < kStartWaitMs) {
        EsclReply reply;
        reply.bWait = true;
        // The job may be deleted before the retry, so the QPointer is tested first.
        reply.again = [this, pKept] {
            return pKept ? Created(pKept) : Plain(500, QStringLiteral("the job is gone"));
        };
        reply.onLost = [pKept] {
            if (pKept)
                pKept->Cancel();
        };
        return reply;
    }
    // A job the device refused outright, with no page done and a condition other than none or
    // cancelled, is reported as the POST's failure; a job that is delivering, or still running
    // after 10 s, gets its 201 anyway.
    if (pJob->Ended() && pJob->PagesDone() == 0 && pJob->Condition() != EsclCondition::None &&
        pJob->Condition() != EsclCondition::Cancelled)
        return Refusal(pJob->Condition());
    EsclReply reply = Plain(201);
    // Example: a root of /model-x/eSCL gives a Location of /model-x/eSCL/ScanJobs/ followed by the
    // id.
    reply.location = (m_identity.strRoot + QStringLiteral("/ScanJobs/") + pJob->Id()).toUtf8();
    return reply;
}

EsclReply EsclScanner::NextDocument(EsclJob &job)
{
    QPointer<EsclJob> pJob(&job);
    QString strFile;
    if (job.TakePage(strFile)) {
        EsclReply reply;
        reply.type = job.Plan().strFormat.toLatin1();
        reply.strFile = strFile;
        // A client that drops the page mid-way will not fetch the rest.
        reply.onLost = [pJob] {
            if (pJob)
                pJob->Cancel();
        };
        return reply;
    }
    // The job is still running but has no page ready, so the request is held.
    if (!job.Ended()) {
        EsclReply reply;
        reply.bWait = true;
        reply.onLost = [pJob] {
            if (pJob)
                pJob->Cancel();
        };
        return reply;
    }
    // The feeder running empty after pages is the end of the batch.
    const EsclCondition condition = job.Condition();
    // A cancelled or normally finished job ends with 404, as does an empty feeder once a page has
    // gone out; an empty feeder before any page is a 409.
    if (condition == EsclCondition::None || condition == EsclCondition::Cancelled ||
        (condition == EsclCondition::FeederEmpty && job.PagesHandedOut() > 0))
        return Plain(404, QStringLiteral("no more pages"));
    return Refusal(condition);
}

void EsclScanner::CancelForgottenJobs(qint64 nIdleMs)
{
    for (EsclJob *pJob : m_jobs) {
        // Ended jobs are left alone; only running jobs idle past nIdleMs are cancelled.
        if (!pJob->Ended() && pJob->IdleMs() > nIdleMs) {
            std::fprintf(stderr, "kest-escl: job %s: no client asked for it, cancelled\n", qPrintable(pJob->Id()));
            pJob->Cancel();
        }
    }
}
