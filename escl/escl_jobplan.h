// A client's scan settings turned into a kest-scan job: the settings are
// checked against what the model offers, and the job is kest-scan's stream
// with the matching source, mode, resolution and the smallest offered area
// that holds the region, cut to the region as the SANE backend does.
#pragma once

#include <QString>
#include <QStringList>

#include "escl_config.h"
#include "escl_offers.h"
#include "escl_settings.h"

// The document formats a job can deliver.
extern const char *const kEsclFormats[3];

struct EsclJobPlan {
    QStringList args;        // kest-scan's arguments
    QString strFormat;       // MIME type of the pages
    QString strModeWord;     // colour, grey or bw
    int nDpi = 0;
    bool bFeeder = false;
};

// eSCL's colour mode for a kest-scan mode word, and back (empty when none).
QString EsclColorModeOf(const QString &strModeWord);
QString ModeWordOf(const QString &strColorMode);

// False with a reason when the model does not offer what is asked.
bool PlanScanJob(const EsclScannerEntry &scanner, const EsclModelOffers &offers, const EsclScanSettings &settings,
                 EsclJobPlan &plan, QString &strError);
