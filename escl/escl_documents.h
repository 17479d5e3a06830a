// The documents kest-escl answers with, written with QXmlStreamWriter:
// ScannerCapabilities from the model's offers, ScannerStatus from the
// scanner's jobs, and ScanImageInfo of a job's last page.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "escl_offers.h"

class EsclJob;

// The eSCL and PWG semantic model name spaces the documents use.
extern const char kEsclNamespace[];
extern const char kPwgNamespace[];

struct EsclIdentity {
    QString strName;         // as users see it
    QString strUuid;         // without braces
    QString strRoot;         // the eSCL root path, "/.../eSCL"
};

QByteArray CapabilitiesDocument(const EsclIdentity &identity, const EsclModelOffers &offers);

// jobs: newest last; the scanner is busy while its newest job runs.
QByteArray StatusDocument(const EsclIdentity &identity, const EsclModelOffers &offers, const QList<EsclJob *> &jobs);

QByteArray ImageInfoDocument(const EsclIdentity &identity, const EsclJob &job);

// The colour modes, largest resolution and largest area (in 1/300 inch) a
// model offers anywhere, for the DNS-SD record.
struct EsclOfferSummary {
    QStringList colorModes;
    bool bFeeder = false;
    bool bDuplex = false;
    bool bPlaten = false;
};
EsclOfferSummary SummariseOffers(const EsclModelOffers &offers);
