/*
 * Reads what kest-scan reports it can do and turns the lines for one model into an
 * EsclModelOffers. ReadCapabilitiesText runs the program named by KestScanProgram with
 * --capabilities and returns its standard output. ParseModelOffers then keeps only the
 * tab-separated lines whose second field is the model, building the sources first and attaching
 * resolutions and areas to them by source word. A resolution or area line takes effect only after
 * its source's line has been read, since the source is looked up through FindSource.
 */
#include "escl_offers.h"

#include <QProcess>
#include <QStringList>

#include <algorithm>

namespace {
constexpr int kCapabilitiesWaitMs = 60000;
constexpr int kMaxCapabilitiesBytes = 4 * 1024 * 1024;

// A linear search by word that returns a pointer into offers.sources; the pointer stays valid only
// until that list is next appended to.
EsclSourceOffer *FindSource(EsclModelOffers &offers, const QString &strWord)
{
    for (EsclSourceOffer &source : offers.sources) {
        if (source.strWord == strWord)
            return &source;
    }
    return nullptr;
}
} // namespace

const EsclSourceOffer *EsclModelOffers::Source(const QString &strWord) const
{
    // Shares the non-const search, and the result is handed back as const, so nothing is written
    // through it.
    return FindSource(const_cast<EsclModelOffers &>(*this), strWord);
}

bool ParseModelOffers(const QString &strText, const QString &strModel, EsclModelOffers &offers)
{
    // Cleared first, so a false result never leaves offers from an earlier call.
    offers = EsclModelOffers();
    bool bFound = false;
    for (const QString &strLine : strText.split(QLatin1Char('\n'))) {
        const QStringList f = strLine.split(QLatin1Char('\t'));
        if (f.size() < 3 || f[1] != strModel)
            continue;
        if (f[0] == QLatin1String("model") && f.size() == 4) {
            bFound = true;
            offers.strModel = strModel;
            offers.nFamily = f[2].toInt();
        } else if (f[0] == QLatin1String("source") && !FindSource(offers, f[2])) {
            EsclSourceOffer source;
            source.strWord = f[2];
            offers.sources.append(source);
        } else if (f[0] == QLatin1String("resolutions") && f.size() == 5) {
            EsclSourceOffer *pSource = FindSource(offers, f[2]);
            if (!pSource)
                continue;
            QList<int> dpis;
            // Example: the fields resolutions, M, flatbed, colour and 600,,150,x keep 150 and 600,
            // sorted; the empty part is skipped and x reads as 0 and is dropped.
            for (const QString &strDpi : f[4].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const int nDpi = strDpi.toInt();
                if (nDpi > 0)
                    dpis.append(nDpi);
            }
            std::sort(dpis.begin(), dpis.end());
            // A second line for the same mode replaces the first.
            pSource->resolutions.insert(f[3], dpis);
        } else if (f[0] == QLatin1String("area") && f.size() == 6) {
            EsclSourceOffer *pSource = FindSource(offers, f[2]);
            const int nWidth = f[4].toInt();
            const int nHeight = f[5].toInt();
            // Areas of an unknown source, or with a zero or unreadable size, are skipped.
            if (pSource && nWidth > 0 && nHeight > 0)
                pSource->areas.append({f[3], nWidth, nHeight});
        }
    }
    return bFound;
}

QString KestScanProgram()
{
    const QString strProgram = qEnvironmentVariable("KEST_SCAN_PROGRAM");
    // An unset variable and an empty one both fall back to the built-in path.
    return strProgram.isEmpty() ? QStringLiteral(KEST_SCAN_INSTALLED) : strProgram;
}

QString ReadCapabilitiesText(QString &strError)
{
    QProcess scan;
    // Only standard output is captured; the child's error output goes to this process's stderr.
    scan.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    scan.start(KestScanProgram(), {QStringLiteral("--capabilities")});
    if (!scan.waitForFinished(kCapabilitiesWaitMs) || scan.exitStatus() != QProcess::NormalExit ||
        scan.exitCode() != 0) {
        // Stops a child still running after the 60 s wait before giving up.
        scan.kill();
        scan.waitForFinished();
        strError = QStringLiteral("%1 --capabilities failed").arg(KestScanProgram());
        return QString();
    }
    const QByteArray text = scan.readAllStandardOutput();
    // Output above 4 MiB is refused as a whole rather than parsed in part.
    if (text.size() > kMaxCapabilitiesBytes) {
        strError = QStringLiteral("%1 --capabilities says too much").arg(KestScanProgram());
        return QString();
    }
    return QString::fromUtf8(text);
}
