/*
 * Writes the eSCL XML answers. Doc wraps a QXmlStreamWriter that writes into a QByteArray. It
 * declares the scan and pwg prefixes, opens the root element and writes pwg:Version first. Callers
 * pair each Open or OpenPwg with Close and call Finish once. CapabilitiesDocument writes one
 * InputCaps block per source through WriteInputCaps. StatusDocument writes the scanner and feeder
 * states, then one JobInfo per job through WriteJobInfo, newest first. ImageInfoDocument reports
 * the geometry of a job's last page. SummariseOffers condenses the offers for the DNS-SD TXT
 * record.
 */
#include "escl_documents.h"

#include <QXmlStreamWriter>

#include <algorithm>

#include "escl_job.h"
#include "escl_jobplan.h"

const char kEsclNamespace[] = "http://schemas.hp.com/imaging/escl/2011/05/03";
const char kPwgNamespace[] = "http://www.pwg.org/schemas/2010/12/sm";

namespace {
const char kVersion[] = "2.63";
// kest-scan's modes, in the order clients list them.
const char *const kModeWords[] = {"colour", "grey", "bw"};
// Millimetres in 1/300 inch, rounded down so that a region never leaves the area.
int Units(int nMm)
{
    // For example, 210 mm gives 630000 / 254 = 2480.3, which is written as 2480.
    return nMm * 300 * 10 / 254;
}

class Doc {
public:
    explicit Doc(const char *pszRoot) : m_xml(&m_text)
    {
        m_xml.setAutoFormatting(true);
        m_xml.writeStartDocument();
        // Both prefixes are declared before the root element, so every later element uses scan: or
        // pwg: rather than repeating the namespace.
        m_xml.writeNamespace(QLatin1String(kEsclNamespace), QStringLiteral("scan"));
        m_xml.writeNamespace(QLatin1String(kPwgNamespace), QStringLiteral("pwg"));
        m_xml.writeStartElement(QLatin1String(kEsclNamespace), QLatin1String(pszRoot));
        Pwg("Version", QLatin1String(kVersion));
    }
    void Open(const char *pszName) { m_xml.writeStartElement(QLatin1String(kEsclNamespace), QLatin1String(pszName)); }
    void OpenPwg(const char *pszName) { m_xml.writeStartElement(QLatin1String(kPwgNamespace), QLatin1String(pszName)); }
    void Close() { m_xml.writeEndElement(); }
    void Scan(const char *pszName, const QString &strText)
    {
        m_xml.writeTextElement(QLatin1String(kEsclNamespace), QLatin1String(pszName), strText);
    }
    void Scan(const char *pszName, qint64 n) { Scan(pszName, QString::number(n)); }
    void Pwg(const char *pszName, const QString &strText)
    {
        m_xml.writeTextElement(QLatin1String(kPwgNamespace), QLatin1String(pszName), strText);
    }
    void Pwg(const char *pszName, qint64 n) { Pwg(pszName, QString::number(n)); }
    QByteArray Finish()
    {
        // writeEndDocument closes any element still open, including the root.
        m_xml.writeEndDocument();
        return m_text;
    }

private:
    // This member must stay declared before m_xml, because the writer is constructed pointing at
    // it.
    QByteArray m_text;
    QXmlStreamWriter m_xml;
};

void WriteInputCaps(Doc &doc, const char *pszName, const EsclSourceOffer &source)
{
    // The width and height maxima are taken separately and may come from different areas; with no
    // areas both stay 0.
    int nWidth = 0, nHeight = 0;
    for (const EsclArea &area : source.areas) {
        nWidth = std::max(nWidth, area.nWidthMm);
        nHeight = std::max(nHeight, area.nHeightMm);
    }
    doc.Open(pszName);
    // 75 units is a quarter inch at 1/300 inch per unit.
    doc.Scan("MinWidth", 75);
    doc.Scan("MaxWidth", Units(nWidth));
    doc.Scan("MinHeight", 75);
    doc.Scan("MaxHeight", Units(nHeight));
    doc.Scan("MaxScanRegions", 1);
    doc.Open("SettingProfiles");
    doc.Open("SettingProfile");
    doc.Open("ColorModes");
    QList<int> dpis;
    // A mode appears only if it has resolutions, in kModeWords order. Its resolutions join one
    // shared list without duplicates.
    for (const char *pszWord : kModeWords) {
        const QList<int> offered = source.resolutions.value(QLatin1String(pszWord));
        if (!offered.isEmpty())
            doc.Scan("ColorMode", EsclColorModeOf(QLatin1String(pszWord)));
        for (int nDpi : offered) {
            if (!dpis.contains(nDpi))
                dpis.append(nDpi);
        }
    }
    doc.Close();
    doc.Open("DocumentFormats");
    for (const char *pszFormat : kEsclFormats)
        doc.Pwg("DocumentFormat", QLatin1String(pszFormat));
    for (const char *pszFormat : kEsclFormats)
        doc.Scan("DocumentFormatExt", QLatin1String(pszFormat));
    doc.Close();
    // Every resolution of any mode; a job asks kest-scan only for one its
    // mode offers and is refused otherwise.
    std::sort(dpis.begin(), dpis.end());
    doc.Open("SupportedResolutions");
    doc.Open("DiscreteResolutions");
    for (int nDpi : dpis) {
        doc.Open("DiscreteResolution");
        doc.Scan("XResolution", nDpi);
        doc.Scan("YResolution", nDpi);
        doc.Close();
    }
    // This closes DiscreteResolutions, and the next line closes SupportedResolutions.
    doc.Close();
    doc.Close();
    doc.Open("ColorSpaces");
    doc.Scan("ColorSpace", QStringLiteral("RGB"));
    doc.Close();
    doc.Close();   // SettingProfile
    doc.Close();   // SettingProfiles
    doc.Open("SupportedIntents");
    for (const char *pszIntent : {"Document", "TextAndGraphic", "Photo", "Preview"})
        doc.Scan("Intent", QLatin1String(pszIntent));
    doc.Close();
    doc.Scan("MaxOpticalXResolution", dpis.isEmpty() ? 0 : dpis.last());
    doc.Scan("MaxOpticalYResolution", dpis.isEmpty() ? 0 : dpis.last());
    // This closes the pszName element opened at the start.
    doc.Close();
}

void WriteJobInfo(Doc &doc, const EsclIdentity &identity, const EsclJob &job)
{
    doc.Open("JobInfo");
    doc.Pwg("JobUri", identity.strRoot + QStringLiteral("/ScanJobs/") + job.Id());
    doc.Pwg("JobUuid", job.Id());
    doc.Scan("Age", job.AgeSeconds());
    doc.Pwg("ImagesCompleted", job.PagesDone());
    doc.Pwg("ImagesToTransfer", job.PagesReady());
    QString strState = QStringLiteral("Processing");
    QString strReason = QStringLiteral("JobScanning");
    // A job that has ended with no pages left to fetch gets a final state from its condition, and
    // any condition other than None or Cancelled counts as Aborted. A job that has ended but still
    // holds pages, or a running job with pages ready, stays Processing with JobTransferring.
    if (job.Ended() && job.PagesReady() == 0) {
        switch (job.Condition()) {
        case EsclCondition::None:
            strState = QStringLiteral("Completed");
            strReason = QStringLiteral("JobCompletedSuccessfully");
            break;
        case EsclCondition::Cancelled:
            strState = QStringLiteral("Canceled");
            strReason = QStringLiteral("JobCanceledByUser");
            break;
        default:
            strState = QStringLiteral("Aborted");
            strReason = QStringLiteral("AbortedBySystem");
            break;
        }
    } else if (job.Ended() || job.PagesReady() > 0) {
        strReason = QStringLiteral("JobTransferring");
    }
    doc.Pwg("JobState", strState);
    doc.OpenPwg("JobStateReasons");
    doc.Pwg("JobStateReason", strReason);
    doc.Close();
    doc.Close();
}
} // namespace

EsclOfferSummary SummariseOffers(const EsclModelOffers &offers)
{
    EsclOfferSummary summary;
    for (const EsclSourceOffer &source : offers.sources) {
        // Each flag is an OR over all sources, and the colour modes keep kModeWords order without
        // duplicates.
        summary.bPlaten = summary.bPlaten || source.strWord == QLatin1String("flatbed");
        summary.bFeeder = summary.bFeeder || source.strWord == QLatin1String("feeder");
        summary.bDuplex = summary.bDuplex || source.strWord == QLatin1String("duplex");
        for (const char *pszWord : kModeWords) {
            const QString strMode = EsclColorModeOf(QLatin1String(pszWord));
            if (!source.resolutions.value(QLatin1String(pszWord)).isEmpty() && !summary.colorModes.contains(strMode))
                summary.colorModes.append(strMode);
        }
    }
    return summary;
}

QByteArray CapabilitiesDocument(const EsclIdentity &identity, const EsclModelOffers &offers)
{
    Doc doc("ScannerCapabilities");
    doc.Pwg("MakeAndModel", offers.strModel);
    doc.Scan("UUID", identity.strUuid);
    if (const EsclSourceOffer *pFlatbed = offers.Source(QStringLiteral("flatbed"))) {
        doc.Open("Platen");
        WriteInputCaps(doc, "PlatenInputCaps", *pFlatbed);
        doc.Close();
    }
    // Duplex caps are written only inside Adf, so a duplex source without a feeder source does not
    // appear. AdfOptions is written even when it is empty.
    if (const EsclSourceOffer *pFeeder = offers.Source(QStringLiteral("feeder"))) {
        doc.Open("Adf");
        WriteInputCaps(doc, "AdfSimplexInputCaps", *pFeeder);
        const EsclSourceOffer *pDuplex = offers.Source(QStringLiteral("duplex"));
        if (pDuplex)
            WriteInputCaps(doc, "AdfDuplexInputCaps", *pDuplex);
        doc.Open("AdfOptions");
        if (pDuplex)
            doc.Scan("AdfOption", QStringLiteral("Duplex"));
        doc.Close();
        doc.Close();
    }
    return doc.Finish();
}

QByteArray StatusDocument(const EsclIdentity &identity, const EsclModelOffers &offers, const QList<EsclJob *> &jobs)
{
    Doc doc("ScannerStatus");
    const EsclJob *pNewest = jobs.isEmpty() ? nullptr : jobs.last();
    // The scanner is Processing only while its newest job has not ended.
    doc.Pwg("State", pNewest && !pNewest->Ended() ? QStringLiteral("Processing") : QStringLiteral("Idle"));
    if (offers.Source(QStringLiteral("feeder"))) {
        // What the newest job met in the feeder stays the feeder's state
        // until the next job starts.
        QString strAdf = QStringLiteral("ScannerAdfLoaded");
        const EsclCondition condition = pNewest ? pNewest->Condition() : EsclCondition::None;
        // Only a job that used the feeder can change the feeder state; otherwise it reads as
        // loaded.
        if (pNewest && pNewest->Plan().bFeeder) {
            if (condition == EsclCondition::FeederEmpty)
                strAdf = QStringLiteral("ScannerAdfEmpty");
            else if (condition == EsclCondition::Jam)
                strAdf = QStringLiteral("ScannerAdfJam");
            else if (condition == EsclCondition::CoverOpen)
                strAdf = QStringLiteral("ScannerAdfDoorOpen");
        }
        doc.Scan("AdfState", strAdf);
    }
    doc.Open("Jobs");
    // Jobs are written in reverse, newest first.
    for (auto it = jobs.crbegin(); it != jobs.crend(); ++it)
        WriteJobInfo(doc, identity, **it);
    doc.Close();
    return doc.Finish();
}

QByteArray ImageInfoDocument(const EsclIdentity &identity, const EsclJob &job)
{
    Doc doc("ScanImageInfo");
    doc.Pwg("JobUri", identity.strRoot + QStringLiteral("/ScanJobs/") + job.Id());
    doc.Pwg("JobUuid", job.Id());
    // The last page's geometry as the job recorded it.
    doc.Scan("ActualWidth", job.LastWidth());
    doc.Scan("ActualHeight", job.LastHeight());
    doc.Scan("ActualBytesPerLine", job.LastBytesPerLine());
    return doc.Finish();
}
