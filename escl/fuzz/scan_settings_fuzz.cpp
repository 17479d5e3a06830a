// libFuzzer target: a client's ScanSettings document on any bytes, read and
// planned against a model with a flatbed and a two-sided feeder. A document
// is refused or gives a job whose resolution the mode offers and whose cut
// lies inside the chosen area.
#include <QByteArray>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "escl_jobplan.h"
#include "escl_settings.h"

namespace {
EsclModelOffers Offers()
{
    EsclModelOffers offers;
    offers.strModel = QStringLiteral("Kest MF-318");
    offers.nFamily = 1;
    for (const char *pszSource : {"flatbed", "feeder", "duplex"}) {
        EsclSourceOffer source;
        source.strWord = QLatin1String(pszSource);
        source.resolutions.insert(QStringLiteral("colour"), {75, 150, 300, 600});
        source.resolutions.insert(QStringLiteral("grey"), {75, 150, 300, 600});
        source.resolutions.insert(QStringLiteral("bw"), {75, 150, 300});
        source.areas = {{QStringLiteral("A4"), 210, 297}, {QStringLiteral("A5"), 148, 210}};
        offers.sources.append(source);
    }
    return offers;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const EsclModelOffers offers = Offers();
    const QByteArray document(reinterpret_cast<const char *>(data), static_cast<int>(size));
    EsclScanSettings settings;
    QString strError;
    if (!ParseScanSettings(document, settings, strError))
        return 0;
    EsclScannerEntry scanner;
    scanner.strModel = offers.strModel;
    scanner.strAddress = QStringLiteral("127.0.0.1");
    EsclJobPlan plan;
    if (!PlanScanJob(scanner, offers, settings, plan, strError))
        return 0;
    if (!offers.Source(plan.args.value(6))->resolutions.value(plan.strModeWord).contains(plan.nDpi))
        abort();
    const QStringList cut = plan.args.last().split(QLatin1Char(','));
    if (cut.size() != 4)
        abort();
    const double dLeft = cut[0].toDouble(), dTop = cut[1].toDouble(), dWidth = cut[2].toDouble(), dHeight = cut[3].toDouble();
    if (dLeft < 0 || dTop < 0 || dWidth <= 0 || dHeight <= 0 || dLeft + dWidth > 210.01 || dTop + dHeight > 297.01)
        abort();
    return 0;
}
