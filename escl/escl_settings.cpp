/*
 * Reads a client's ScanSettings XML into EsclScanSettings in one pass over QXmlStreamReader
 * tokens. nDepth and nElements bound the document, and the root element must be ScanSettings.
 * Known number elements go to their fields through a table of ranges, and known text elements go
 * to strings. Other elements are skipped, but their children still count toward the limits.
 * DocumentFormatExt, when present, wins over DocumentFormat.
 */
#include "escl_settings.h"

#include <QXmlStreamReader>

namespace {
// Deeper or longer documents are not a client's scan settings.
constexpr int kMaxDepth = 12;
constexpr int kMaxElements = 512;
// Larger than any scan area or resolution: 20 inches, 9600 dpi.
constexpr int kMaxRegion = 6000;
constexpr int kMaxResolution = 9600;

bool ReadNumber(const QString &strText, int nMax, int &nValue)
{
    bool bOk = false;
    const int n = strText.trimmed().toInt(&bOk);
    // Example: " 300 " reads as 300, while a negative, non-numeric or too large value fails and
    // leaves nValue as it was.
    if (!bOk || n < 0 || n > nMax)
        return false;
    nValue = n;
    return true;
}
} // namespace

bool ParseScanSettings(const QByteArray &document, EsclScanSettings &settings, QString &strError)
{
    settings = EsclScanSettings();
    QXmlStreamReader xml(document);
    int nDepth = 0;
    int nElements = 0;
    int nRegions = 0;
    bool bRoot = false;
    QString strFormat;
    QString strFormatExt;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // Documents with a DTD or an entity reference are refused outright.
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
            strError = QStringLiteral("document type declarations are not taken");
            return false;
        }
        if (token == QXmlStreamReader::EndElement) {
            --nDepth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (++nDepth > kMaxDepth || ++nElements > kMaxElements) {
            strError = QStringLiteral("document too deep or too long");
            return false;
        }
        // Only the local name is compared, so any namespace prefix on the elements is ignored.
        const QStringRef name = xml.name();
        if (nDepth == 1) {
            bRoot = name == QLatin1String("ScanSettings");
            if (!bRoot) {
                strError = QStringLiteral("not a ScanSettings document");
                return false;
            }
            continue;
        }
        if (name == QLatin1String("ScanRegion")) {
            // A second ScanRegion is refused rather than merged into the first.
            if (++nRegions > 1) {
                strError = QStringLiteral("one scan region only");
                return false;
            }
            continue;
        }
        struct Number {
            const char *pszName;
            int *pValue;
            int nMax;
        } const numbers[] = {
            {"XResolution", &settings.nXResolution, kMaxResolution},
            {"YResolution", &settings.nYResolution, kMaxResolution},
            {"XOffset", &settings.nXOffset, kMaxRegion},
            {"YOffset", &settings.nYOffset, kMaxRegion},
            {"Width", &settings.nWidth, kMaxRegion},
            {"Height", &settings.nHeight, kMaxRegion},
        };
        bool bTaken = false;
        for (const Number &n : numbers) {
            if (name != QLatin1String(n.pszName))
                continue;
            bTaken = true;
            const QString strText = xml.readElementText();
            // readElementText has consumed the end element, so the loop never sees it and the
            // depth is lowered here.
            --nDepth;
            if (!ReadNumber(strText, n.nMax, *n.pValue)) {
                // The echoed text is cut to 32 characters.
                strError = QStringLiteral("%1 \"%2\" is out of range").arg(QLatin1String(n.pszName), strText.left(32));
                return false;
            }
        }
        if (bTaken)
            continue;
        QString *pText = nullptr;
        if (name == QLatin1String("InputSource"))
            pText = &settings.strInputSource;
        else if (name == QLatin1String("ColorMode"))
            pText = &settings.strColorMode;
        else if (name == QLatin1String("DocumentFormat"))
            pText = &strFormat;
        else if (name == QLatin1String("DocumentFormatExt"))
            pText = &strFormatExt;
        else if (name == QLatin1String("ContentRegionUnits") || name == QLatin1String("Duplex"))
            pText = nullptr;
        else
            continue;   // Intent, Version, Brightness and the like: not needed
        // Child elements are skipped and the text is cut to 64 characters; a repeated element
        // overwrites the earlier value.
        const QString strText = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed().left(64);
        --nDepth;
        if (pText) {
            *pText = strText;
        } else if (name == QLatin1String("Duplex")) {
            settings.bDuplex = strText == QLatin1String("true") || strText == QLatin1String("1");
        } else if (!strText.endsWith(QLatin1String("ThreeHundredthsOfInches"))) {
            strError = QStringLiteral("the region is taken in ThreeHundredthsOfInches only");
            return false;
        }
    }
    // An empty body has no root element and fails here.
    if (xml.hasError() || !bRoot) {
        strError = QStringLiteral("not well-formed XML: %1").arg(xml.errorString().left(80));
        return false;
    }
    settings.strDocumentFormat = strFormatExt.isEmpty() ? strFormat : strFormatExt;
    return true;
}
