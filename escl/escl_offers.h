// What a model offers, as `kest-scan --capabilities` lists it (the same
// offers the window, kest-scan and the SANE backend use): its sources, per
// source and colour mode the resolutions, and the named scan areas with
// their sizes.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

struct EsclArea {
    QString strWord;         // kest-scan's --area word
    int nWidthMm = 0;
    int nHeightMm = 0;
};

struct EsclSourceOffer {
    QString strWord;                        // flatbed, feeder or duplex
    QMap<QString, QList<int>> resolutions;  // per mode word (colour, grey, bw), ascending
    QList<EsclArea> areas;
};

struct EsclModelOffers {
    QString strModel;
    int nFamily = 0;
    QList<EsclSourceOffer> sources;

    const EsclSourceOffer *Source(const QString &strWord) const;
};

// The offers of strModel in the text of `kest-scan --capabilities`; false
// when the text does not list the model.
bool ParseModelOffers(const QString &strText, const QString &strModel, EsclModelOffers &offers);

// The kest-scan program: $KEST_SCAN_PROGRAM, or the installed one.
QString KestScanProgram();

// Runs `kest-scan --capabilities` (bounded in time and size); its text, or
// an empty string with a reason.
QString ReadCapabilitiesText(QString &strError);
