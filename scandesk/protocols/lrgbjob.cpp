/*
 * Builds the L family's RGB start request and page geometry from a ScanObj, and stores the
 * device's PXM page stream. PxmPages ties a PxmStream to the ScanObj. Begin opens the first data
 * file and Append buffers the incoming bytes. Each Pump then drains the stream's events: a header
 * sets the page size that ClosePage later checks against, data goes into the open file, and a
 * new-file event closes one page and opens the next. A terminal event ends the job, and the
 * destructor drops any page left open.
 */
#include "lrgbjob.h"

#include <QStringList>

#include "appglobals.h"
#include "logging.h"
#include "mprotocol.h"
#include "scanobj.h"
#include "uitext.h"

namespace {
// Maps the area text to the device's media name. Text 25 becomes A3 or A4 depending on bA3, and
// any text not found falls back to A4.
const char *MediaSize(const ScanObj &scan)
{
    static const struct {
        int nText;
        const char *pszName;
    } kSizes[] = {{22, "A4"}, {23, "A5"}, {29, "A6"}, {129, "A3"}, {24, "B5"},
                  {26, "Letter"}, {27, "Legal"}, {28, "Folio"}};
    if (scan.strArea == GetString(25))
        return scan.bA3 ? "A3" : "A4";
    for (const auto &size : kSizes) {
        if (scan.strArea == GetString(size.nText))
            return size.pszName;
    }
    return "A4";
}
} // namespace

QByteArray LStartJson(ScanObj &scan, const LStreamTarget *pTarget)
{
    const bool bTrueColour = scan.strColor == GetString(14);
    int nDpi = GetResolution(scan.strResolution);
    scan.scanInfo.nDpi = nDpi;
    // Chooses the resolution to ask for. With bBusyOnTimeout, area text 27 and 600 dpi or more, it
    // asks for 300. Otherwise anything above 600 is cut to 600, so 1200 becomes 600.
    if (scan.bBusyOnTimeout && scan.strArea == GetString(27) && nDpi >= 600) {
        nDpi = 300;
        scan.strResolution = GetString(19);
    } else if (nDpi > 600) {
        nDpi = 600;
        scan.strResolution = GetString(20);
    }
    const int nSource = FindUiText(scan.strSource, {141, 11, 12, 13});
    // quoted puts the value in double quotes and number writes it bare; neither changes the
    // value's text.
    auto quoted = [](const char *pszName, const QString &strValue) {
        return QStringLiteral("\"%1\": \"%2\"").arg(QLatin1String(pszName), strValue);
    };
    auto number = [](const char *pszName, const QString &strValue) {
        return QStringLiteral("\"%1\": %2").arg(QLatin1String(pszName), strValue);
    };
    // Members go out in the order they are appended, so moving an append changes the request. The
    // address and port are added only when a target is given.
    QStringList members = {quoted("shortcutId", QStringLiteral("NextAvailable")), quoted("name", QString())};
    if (pTarget)
        members << quoted("ipAddress", pTarget->strIp) << quoted("tcpPort", QString::number(pTarget->nPort));
    members << quoted("fileFormat", QStringLiteral("PXM"));
    if (pTarget)
        members << quoted("autoColor", QStringLiteral("0"));
    members << quoted("imageComposition", QLatin1String(bTrueColour ? "RGB24BIT" : "GRAY8BIT"))
            << number("compression", QStringLiteral("4"))
            << QStringLiteral("\"resolution\": {    \"value\":    {        \"xres\": %1,        \"yres\": %2    }}")
                   .arg(nDpi)
                   .arg(nDpi)
            << number("contentType", QStringLiteral("1")) << number("darkness", QStringLiteral("5"));
    if (nSource == 12)
        members << quoted("ScanDuplex", QStringLiteral("simplex"));
    else if (nSource == 13)
        members << quoted("ScanDuplex", QStringLiteral("longedge"));
    // scanSource is 2 for text 141, 7 for text 11 and 0 for any other source. ScanDuplex is sent
    // only for texts 12 and 13.
    members << number("scanSource", QLatin1String(nSource == 141 ? "2" : nSource == 11 ? "7" : "0"))
            << number("documentSource", QStringLiteral("0"))
            << quoted("mediaSize", QLatin1String(MediaSize(scan)));
    // Only family 5 has its colour balance shifted.
    const bool bShifted = pTarget || scan.nFamily == 5;
    // Blue is -4 and red is 4 when a target is given or the family is 5; otherwise all three
    // balances are 0.
    const char *const kBalance[3][2] = {
        {"colorBalanceBlue", bShifted ? "-4" : "0"}, {"colorBalanceGreen", "0"}, {"colorBalanceRed", bShifted ? "4" : "0"}};
    static const char *const kFixed[][2] = {
        {"orientation", "0"}, {"scanPreview", "false"}, {"offsetX", "0"}, {"offsetY", "0"}, {"contrast", "0"},
        {"backgroundRemoval", "0"}, {"mirrorImage", "0"}, {"negativeImage", "false"}, {"sharpness", "3"}};
    static const char *const kDropout[][2] = {
        {"colorDropoutBlue", "0"}, {"colorDropoutGreen", "0"}, {"colorDropoutRed", "0"},
        {"colorDropoutThreshold", "128"}, {"colorTemperature", "0"}, {"edgetoedge", "true"},
        {"blankpagesuppress", "0"}};
    // The groups are appended as fixed, then balance, then dropout, which differs from the order
    // the tables are declared in.
    for (const auto &fixed : kFixed)
        members << number(fixed[0], QLatin1String(fixed[1]));
    for (const auto &balance : kBalance)
        members << number(balance[0], QLatin1String(balance[1]));
    for (const auto &dropout : kDropout)
        members << number(dropout[0], QLatin1String(dropout[1]));
    return (QStringLiteral("{\n    ") + members.join(QStringLiteral(",\n    ")) + QStringLiteral("\n}\n")).toUtf8();
}

// The area's size in 1/1200 inch is scaled by the dpi read from strResolution, so after LStartJson
// this is the resolution the device was asked for. Example: text 22 (14032 by 9921) at 300 dpi
// gives 2480 by 3508 pixels, swapped when landscape.
void LRgbPageGeometry(ScanObj &scan, bool bFeeder)
{
    int nLength = 0, nWidth = 0;
    JobAreaSize(scan.strArea, nLength, nWidth);
    const int nDpi = GetResolution(scan.strResolution);
    TScanInfo &info = scan.scanInfo;
    info.nImageWidth = static_cast<int>(qint64(scan.bLandscape ? nLength : nWidth) * nDpi / 1200);
    info.nImageHeight = static_cast<int>(qint64(scan.bLandscape ? nWidth : nLength) * nDpi / 1200);
    // The reported size stays 0 until a page header brings the delivered size.
    info.nReportWidth = info.nReportHeight = 0;
    info.nBytesPerPixel = scan.strColor == GetString(14) ? 3 : 1;
    scan.CopyJobTexts();
    // Margins are converted from millimetres to pixels. At 300 dpi, 1.5 mm is 17 pixels, the
    // feeder's 2.5 mm top is 29, and the 2 mm top otherwise is 23.
    info.nSharpLeftLen = info.nSharpRightLen = info.nSharpBottomLen = static_cast<int>(1.5 * nDpi / 25.4);
    info.nSharpTopLen = static_cast<int>((bFeeder ? 2.5 : 2) * nDpi / 25.4);
}

PxmPages::~PxmPages()
{
    m_scan.DiscardDataFiles();   // a page still open at the end is incomplete
}

int PxmPages::Begin()
{
    m_scan.m_nDataSize = 0;
    m_scan.nLastPercent = -1;
    return m_scan.CreateDataFile();
}

int PxmPages::Pump(bool &bEnd)
{
    TScanInfo &info = m_scan.scanInfo;
    bEnd = false;
    // Loops until the stream needs more bytes or the job ends. Any failing step sets bEnd and
    // returns its status.
    for (;;) {
        QByteArray data;
        int r = ScanStatus_OK;
        switch (m_stream.Next(data)) {
        case PxmStream::NeedMore:
            return ScanStatus_OK;
        case PxmStream::Header:
            // A page size that PageSizeFits refuses ends the job before any of the page's data is
            // written.
            if (!m_scan.PageSizeFits(m_stream.nWidth, m_stream.nHeight)) {
                bEnd = true;
                return ScanStatus_Error_Interrupt;
            }
            info.nReportWidth = m_stream.nWidth;
            info.nReportHeight = m_stream.nHeight;
            break;
        case PxmStream::Data:
            r = m_scan.SaveDatatoFile(reinterpret_cast<const unsigned char *>(data.constData()), data.size());
            break;
        // The next file is opened only when the previous page closed without error. The counters
        // reset either way, and a failure ends the job just below.
        case PxmStream::NewFile:
            r = ClosePage();
            if (r == ScanStatus_OK)
                r = m_scan.CreateDataFile();
            m_scan.m_nDataSize = 0;
            m_scan.nLastPercent = -1;
            info.nReportWidth = info.nReportHeight = 0;
            // In a two-sided landscape job, each new file flips the rotation, so consecutive pages
            // alternate.
            if (m_bTwoSided && m_scan.bLandscape)
                info.bRotate180 = !info.bRotate180;
            break;
        case PxmStream::JobDone:
            bEnd = true;
            r = ClosePage();
            if (r == ScanStatus_OK && m_scan.nJobPages == 0)
                r = ScanStatus_Error_Interrupt;   // a job without a page
            return r;
        case PxmStream::JobCancel:
            bEnd = true;
            return ScanStatus_Error_Cancel;
        case PxmStream::Error:
            bEnd = true;
            return ScanStatus_Error_Interrupt;
        }
        if (r != ScanStatus_OK) {
            bEnd = true;
            return r;
        }
    }
}

// When no file is open this does nothing, so calling it after the page was already closed is
// harmless.
int PxmPages::ClosePage()
{
    const TScanInfo &info = m_scan.scanInfo;
    if (!m_scan.m_CurSaveFile.isOpen())
        return ScanStatus_OK;
    // This is the byte count the page header promised. For example, 2480 by 3508 at 3 bytes a
    // pixel is 26 099 520. It is 0 if no header was seen.
    const qint64 nExpected = qint64(info.nReportWidth) * info.nReportHeight * info.nBytesPerPixel;
    // A file that received no data is removed instead of being handed over.
    if (m_scan.m_nDataSize == 0) {
        m_scan.DiscardDataFiles();
        return ScanStatus_OK;
    }
    // The device ends the page (an original shorter than the area): what
    // arrived is the page, white below it.
    if (m_scan.m_nDataSize < nExpected)
        OutputString(QStringLiteral("page ends after %1 of %2 bytes").arg(m_scan.m_nDataSize).arg(nExpected));
    m_scan.CloseDataFile();
    m_scan.DataHandle();
    return ScanStatus_OK;
}
