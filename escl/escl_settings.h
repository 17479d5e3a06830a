// The ScanSettings document a client posts to start a job, read with
// QXmlStreamReader by the elements' local names. Only what a job needs is
// kept; sizes, depth and counts are bounded so that a hostile document
// costs little, and every value is checked later against the model's offers.
#pragma once

#include <QByteArray>
#include <QString>

struct EsclScanSettings {
    QString strInputSource;          // Platen, Feeder (empty: Platen)
    bool bDuplex = false;
    QString strColorMode;            // RGB24, Grayscale8, BlackAndWhite1 (empty: RGB24)
    int nXResolution = 0;            // dpi, 0 when not given
    int nYResolution = 0;
    // The scan region in 1/300 inch; nWidth 0 when the document gives none.
    int nXOffset = 0;
    int nYOffset = 0;
    int nWidth = 0;
    int nHeight = 0;
    QString strDocumentFormat;       // MIME type (DocumentFormatExt wins over DocumentFormat)
};

// Parses the document; false with a short reason for the client.
bool ParseScanSettings(const QByteArray &document, EsclScanSettings &settings, QString &strError);
