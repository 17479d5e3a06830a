/*
 * Checks a client's scan settings against what the model offers and builds kest-scan's arguments.
 * Source, colour mode, resolution and format are checked in that order, and the first failure
 * gives the reason. The region is then converted from 1/300 inch to millimetres, matched to the
 * smallest offered area that holds it, and cut to that area. The mode table maps kest-scan's mode
 * words to eSCL colour modes and back.
 */
#include "escl_jobplan.h"

#include <algorithm>
#include <cmath>

// The first entry is used when a client names no format.
const char *const kEsclFormats[3] = {"image/jpeg", "image/png", "application/pdf"};

namespace {
// Each kest-scan mode word with its eSCL colour mode; both lookups below walk this table.
const struct {
    const char *pszWord;
    const char *pszEscl;
} kModes[] = {{"colour", "RGB24"}, {"grey", "Grayscale8"}, {"bw", "BlackAndWhite1"}};

// 1/300 inch in millimetres, written with two decimals whatever the locale.
QString Millimetres(double dMm)
{
    return QString::number(dMm, 'f', 2);
}

// Returns the smallest offered area that reaches the region's right and bottom edges, allowing
// 0.01 mm, or the largest area when none does. Example: a region reaching 210 × 297 mm, with areas
// of 216 × 297 and 216 × 356, gets the first. With no areas the result is null, which PlanScanJob
// rules out first.
const EsclArea *CoveringArea(const EsclSourceOffer &source, double dRight, double dBottom)
{
    const EsclArea *pBest = nullptr;
    const EsclArea *pLargest = nullptr;
    for (const EsclArea &area : source.areas) {
        const long nSize = long(area.nWidthMm) * area.nHeightMm;
        if (!pLargest || nSize > long(pLargest->nWidthMm) * pLargest->nHeightMm)
            pLargest = &area;
        if (area.nWidthMm + 0.01 >= dRight && area.nHeightMm + 0.01 >= dBottom &&
            (!pBest || nSize < long(pBest->nWidthMm) * pBest->nHeightMm))
            pBest = &area;
    }
    return pBest ? pBest : pLargest;
}
} // namespace

QString EsclColorModeOf(const QString &strModeWord)
{
    for (const auto &mode : kModes) {
        if (strModeWord == QLatin1String(mode.pszWord))
            return QLatin1String(mode.pszEscl);
    }
    return QString();
}

QString ModeWordOf(const QString &strColorMode)
{
    for (const auto &mode : kModes) {
        if (strColorMode == QLatin1String(mode.pszEscl))
            return QLatin1String(mode.pszWord);
    }
    return QString();
}

bool PlanScanJob(const EsclScannerEntry &scanner, const EsclModelOffers &offers, const EsclScanSettings &settings,
                 EsclJobPlan &plan, QString &strError)
{
    // The plan is reset first, so a failed call leaves no fields from an earlier one.
    plan = EsclJobPlan();
    QString strSource = QStringLiteral("flatbed");
    // Feeder means duplex or feeder depending on bDuplex, and an empty source or Platen means
    // flatbed. Any other name empties strSource, and the check after refuses it.
    if (settings.strInputSource == QLatin1String("Feeder"))
        strSource = settings.bDuplex ? QStringLiteral("duplex") : QStringLiteral("feeder");
    else if (!settings.strInputSource.isEmpty() && settings.strInputSource != QLatin1String("Platen"))
        strSource.clear();
    const EsclSourceOffer *pSource = strSource.isEmpty() ? nullptr : offers.Source(strSource);
    if (!pSource || pSource->areas.isEmpty()) {
        strError = QStringLiteral("the scanner has no such input source");
        return false;
    }
    plan.bFeeder = strSource != QLatin1String("flatbed");
    // An unset colour mode means RGB24, so colour. An unknown mode gives an empty word, which the
    // check after refuses.
    plan.strModeWord = ModeWordOf(settings.strColorMode.isEmpty() ? QStringLiteral("RGB24") : settings.strColorMode);
    const QList<int> dpis = pSource->resolutions.value(plan.strModeWord);
    if (plan.strModeWord.isEmpty() || dpis.isEmpty()) {
        strError = QStringLiteral("the scanner has no such colour mode");
        return false;
    }
    // Either resolution alone is taken, and both must match when both are given. With neither, 300
    // dpi is used if offered, else the first offered resolution.
    if (settings.nXResolution && settings.nYResolution && settings.nXResolution != settings.nYResolution) {
        strError = QStringLiteral("the resolution is the same across and down the page");
        return false;
    }
    plan.nDpi = settings.nXResolution ? settings.nXResolution : settings.nYResolution;
    if (!plan.nDpi)
        plan.nDpi = dpis.contains(300) ? 300 : dpis.first();
    if (!dpis.contains(plan.nDpi)) {
        strError = QStringLiteral("%1 dpi is not offered in this mode").arg(plan.nDpi);
        return false;
    }
    plan.strFormat = settings.strDocumentFormat.isEmpty() ? QLatin1String(kEsclFormats[0]) : settings.strDocumentFormat;
    bool bFormat = false;
    for (const char *pszFormat : kEsclFormats)
        bFormat = bFormat || plan.strFormat == QLatin1String(pszFormat);
    if (!bFormat) {
        strError = QStringLiteral("the document format is not offered");
        return false;
    }
    // Example: a width of 2550 units at 25.4 / 300 mm each is 215.9 mm.
    const double dUnit = 25.4 / 300;
    double dLeft = settings.nXOffset * dUnit;
    double dTop = settings.nYOffset * dUnit;
    double dWidth = settings.nWidth * dUnit;
    double dHeight = settings.nHeight * dUnit;
    const EsclArea *pArea = CoveringArea(*pSource, dLeft + dWidth, dTop + dHeight);
    // A width or height of 0 means the whole chosen area. That area was picked from the offsets
    // alone, since the region's far edges then equal its near ones.
    if (settings.nWidth == 0 || settings.nHeight == 0) {
        dLeft = dTop = 0;
        dWidth = pArea->nWidthMm;
        dHeight = pArea->nHeightMm;
    }
    // A region beyond the area is cut to it; what is left must hold a pixel.
    dWidth = std::min(dWidth, pArea->nWidthMm - dLeft);
    dHeight = std::min(dHeight, pArea->nHeightMm - dTop);
    // At 300 dpi one pixel is about 0.085 mm. A smaller size, including a negative one left by an
    // offset past the area's edge, is refused.
    if (dWidth < 25.4 / plan.nDpi || dHeight < 25.4 / plan.nDpi) {
        strError = QStringLiteral("the scan region lies outside the scan area");
        return false;
    }
    QString strDevice = QStringLiteral("usb");
    // An IPv6 address gets brackets only when a port follows, so that the port's colon is not read
    // as part of the address.
    if (scanner.strAddress != QLatin1String("USB")) {
        strDevice = scanner.strAddress.contains(QLatin1Char(':')) && scanner.nPort
                        ? QLatin1Char('[') + scanner.strAddress + QLatin1Char(']')
                        : scanner.strAddress;
        if (scanner.nPort)
            strDevice += QLatin1Char(':') + QString::number(scanner.nPort);
    }
    // The crop is left, top, width and height in millimetres, joined by commas.
    plan.args = QStringList{QStringLiteral("--stream"),     QStringLiteral("--model"),  offers.strModel,
                            QStringLiteral("--device"),     strDevice,                  QStringLiteral("--source"),
                            strSource,                      QStringLiteral("--mode"),   plan.strModeWord,
                            QStringLiteral("--resolution"), QString::number(plan.nDpi), QStringLiteral("--area"),
                            pArea->strWord,
                            // Clients get the page as the scanner saw it, as SANE frontends do.
                            QStringLiteral("--gamma"), QStringLiteral("1.0"), QStringLiteral("--threshold"),
                            QStringLiteral("128"), QStringLiteral("--crop"),
                            QStringList{Millimetres(dLeft), Millimetres(dTop), Millimetres(dWidth), Millimetres(dHeight)}
                                .join(QLatin1Char(','))};
    return true;
}
