/*
 * Prints, for every row of the scanner table up to its empty row, a model line, and for each
 * offered source with a kest-scan word, other than the one named by text 38, a source line, one
 * resolutions line per offered colour mode and one area line per sized area the source offers. It
 * then lists the supported scanners found on USB. CapabilitiesHelp describes the same lines for
 * --help, so the two must change together.
 */
#include "kestscan_capabilities.h"

#include <cstdio>

#include "appglobals.h"
#include "kestscan_options.h"
#include "presets.h"
#include "scannertable.h"
#include "uitext.h"
#include "usbcontext.h"

namespace {
// Areas whose size in millimetres the unit look-up knows; the others are
// left out rather than guessed.
const int kSizedAreas[] = {22, 23, 29, 129, 24, 25, 26, 27, 28};

void PrintSource(const QByteArray &model, const TScannerAbility &ability, const QString &strSource)
{
    const QByteArray source = KestScanWord(QStringLiteral("source"), strSource).toUtf8();
    std::printf("source\t%s\t%s\n", model.constData(), source.constData());
    for (const QString &strColor : OfferedColors()) {
        QStringList dpis;
        // Each offered resolution text is turned into its number and the numbers are joined by
        // commas, e.g. "150,300,600".
        for (const QString &strDpi : OfferedResolutions(ability, strSource, strColor, GetString(22)))
            dpis << QString::number(GetResolution(strDpi));
        std::printf("resolutions\t%s\t%s\t%s\t%s\n", model.constData(), source.constData(),
                    qPrintable(KestScanWord(QStringLiteral("mode"), strColor)), qPrintable(dpis.join(QLatin1Char(','))));
    }
    const QStringList areas = OfferedAreas(ability, strSource);
    // Areas come out in the order of kSizedAreas, not in the order OfferedAreas gives, and offered
    // areas missing from the list are never printed.
    for (int nText : kSizedAreas) {
        if (!areas.contains(GetString(nText)))
            continue;
        int nWidth = 0;
        int nHeight = 0;
        GetPaperSize(GetString(nText), nWidth, nHeight);
        std::printf("area\t%s\t%s\t%s\t%d\t%d\n", model.constData(), source.constData(),
                    qPrintable(KestScanWord(QStringLiteral("area"), GetString(nText))), nWidth, nHeight);
    }
}
} // namespace

void PrintCapabilities()
{
    const QStringList networkModels = GetManualEntryModels();
    for (const TScannerInfo *pRow = g_ScannerInfo; pRow->szModel[0] != '\0'; ++pRow) {
        const QString strModel = QString::fromUtf8(pRow->szModel);
        // Made once and reused by every line printed for this model.
        const QByteArray model = strModel.toUtf8();
        std::printf("model\t%s\t%d\t%s\n", model.constData(), pRow->nFamily,
                    networkModels.contains(strModel) ? "usb,network" : "usb");
        const TScannerAbility ability = GetScannerAbility(strModel);
        // A source with no kest-scan word is left out, since no word could name it on these lines.
        for (const QString &strSource : OfferedSources(ability)) {
            // Manual duplex needs someone at the device between the passes.
            if (!KestScanWord(QStringLiteral("source"), strSource).isEmpty() && strSource != GetString(38))
                PrintSource(model, ability, strSource);
        }
    }
    for (const QString &strModel : FindUsbScanners())
        std::printf("attached\t%s\n", qPrintable(strModel));
}

QString CapabilitiesHelp()
{
    return QStringLiteral(
        "--capabilities prints tab-separated lines: \"model NAME FAMILY usb|usb,network\", for each\n"
        "of its sources \"source NAME SOURCE\", \"resolutions NAME SOURCE MODE DPI,DPI,...\" and\n"
        "\"area NAME SOURCE AREA WIDTH_MM HEIGHT_MM\", then \"attached NAME\" for each supported\n"
        "scanner found on USB.\n\n");
}
