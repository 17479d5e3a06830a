// One scanner served at its eSCL root: its capabilities, its status and
// its jobs (one running at a time; the newest few kept for the status and
// for pages still to fetch). Requests come from the HTTP side already
// split from the root; a job nobody asks about for long is cancelled, as is
// one whose client went away during a page.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "escl_config.h"
#include "escl_documents.h"
#include "escl_http.h"
#include "escl_offers.h"

class EsclJob;

class EsclScanner : public QObject {
    Q_OBJECT
public:
    EsclScanner(const EsclScannerEntry &entry, const EsclModelOffers &offers, const EsclIdentity &identity,
                const QString &strWork, QObject *parent = nullptr);
    ~EsclScanner() override;

    const EsclIdentity &Identity() const { return m_identity; }
    const EsclModelOffers &Offers() const { return m_offers; }
    // strRest: the path after the root ("/ScannerStatus", ...).
    EsclReply Handle(const EsclRequest &request, const QString &strRest);
    // Cancels jobs whose client has gone quiet.
    void CancelForgottenJobs(qint64 nIdleMs);

signals:
    // A job has a new page or has ended: waiting requests may be answered.
    void Changed();

private:
    EsclReply StartJob(const EsclRequest &request);
    // The answer to the job's creation: it waits until the device has
    // begun or refused the job, so that a busy scanner or an empty feeder
    // is told as the job's refusal.
    EsclReply Created(EsclJob *pJob);
    EsclReply NextDocument(EsclJob &job);
    EsclJob *FindJob(const QString &strId) const;

    EsclScannerEntry m_entry;
    EsclModelOffers m_offers;
    EsclIdentity m_identity;
    QString m_strWork;
    QList<EsclJob *> m_jobs;   // oldest first, owned
};
