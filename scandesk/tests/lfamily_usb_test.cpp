// The L family's USB records as the device reads them: the compact job
// settings and the page geometry they imply, the RGB variant's start
// request, and the status texts of the RGB variant.
#include "appglobals.h"
#include "family_l.h"
#include "family_l_rgb.h"
#include "lrgbjob.h"
#include "scanjob_fixture.h"
#include "scanobj.h"
#include "uitext.h"

namespace {
// The preset is taken by value, so only the returned copy has bLandscape set and the caller's
// preset is left as it was.
TPreSetPara Landscape(TPreSetPara para)
{
    para.bLandscape = true;
    return para;
}

// Each byte is cast to quint8 before shifting, so a byte of 0x80 or more in the signed-char
// QByteArray does not sign-extend into the upper bits. For example, bytes B0 09 00 00 give 0x09B0,
// which is 2480.
quint32 Le32(const QByteArray &b, int nAt)
{
    return quint8(b[nAt]) | quint32(quint8(b[nAt + 1])) << 8 | quint32(quint8(b[nAt + 2])) << 16 |
           quint32(quint8(b[nAt + 3])) << 24;
}

class LFamilyUsbTest : public ScanJobFixture {};
} // namespace

TEST_F(LFamilyUsbTest, CompactSettingsAndPageGeometry)
{
    // nSentDpi is the resolution written into the record, while nDpi is the one kept in scanInfo.
    // The two differ only where the device is sent a lower value, as with 600 going out as 400.
    struct Case {
        const char *pszModel;
        TPreSetPara para;
        int nColorMode, nSource, nDuplex, nSentDpi;
        quint32 nWidth, nHeight;
        int nImageWidth, nImageHeight, nReportWidth, nDpi;
        const char *pszResolution;
    } const cases[] = {
        // A4 grey on the flatbed at 300 dpi.
        {"Kest LX-420", Preset(11, 15, 19, 22), 2, 1, 0, 300, 2480, 3508, 2480, 3508, 2480, 300, "300 dpi"},
        // 600 dpi goes out as 400; the user's resolution stays in nDpi.
        {"Kest LX-420", Preset(12, 14, 20, 26), 3, 3, 0, 400, 3400, 4400, 3402, 4400, 3400, 600, "400 dpi"},
        // Two-sided feeder, Legal on a model without A3.
        {"Kest LX-420", Preset(13, 16, 18, 27), 2, 3, 2, 150, 1275, 2102, 1275, 2102, 1275, 150, "150 dpi"},
        // Landscape: width and length exchanged, the image as wide as the page is long.
        {"Kest LX-420", Landscape(Preset(141, 15, 18, 23)), 2, 0, 0, 150, 1240, 874, 1240, 874, 1240, 150, "150 dpi"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.para.strArea.toStdString());
        ScanObj scan;
        scan.SetScanParam(QLatin1String(c.pszModel), QStringLiteral("USB"), c.para);
        const ScanJobSettings_L s = ScanFamilyL::JobSettings(scan);
        const QByteArray wire = s.Encode();
        // The record is a fixed 36 bytes. ASSERT ends the case before the byte reads below could
        // run past a shorter array.
        ASSERT_EQ(wire.size(), 36);
        EXPECT_EQ(quint8(wire[0]), c.nColorMode);
        EXPECT_EQ(quint8(wire[3]), 3);
        EXPECT_EQ(Le32(wire, 4), c.nWidth);
        EXPECT_EQ(Le32(wire, 8), c.nHeight);
        // Bytes 20-21 and 22-23 are two little-endian 16-bit resolution fields, and both carry the
        // sent value. For example, 0x90 0x01 is 400 in the 600 dpi case.
        EXPECT_EQ(quint8(wire[20]) | quint8(wire[21]) << 8, c.nSentDpi);
        EXPECT_EQ(quint8(wire[22]) | quint8(wire[23]) << 8, c.nSentDpi);
        EXPECT_EQ(quint8(wire[24]), c.nSource);
        EXPECT_EQ(quint8(wire[25]), c.nDuplex);
        // The last four bytes are the same in every case, so they are compared as a whole.
        EXPECT_EQ(wire.mid(32), QByteArray("\x80\x01\x00\x01", 4));
        const TScanInfo &info = scan.scanInfo;
        // The image width can differ from the width sent on the wire: in the 600 dpi case 3402 is
        // expected against 3400.
        EXPECT_EQ(info.nImageWidth, c.nImageWidth);
        EXPECT_EQ(info.nImageHeight, c.nImageHeight);
        EXPECT_EQ(info.nReportWidth, c.nReportWidth);
        EXPECT_EQ(info.nDpi, c.nDpi);
        EXPECT_EQ(info.strResolution, QLatin1String(c.pszResolution));
        // Only colour mode 3 gives three bytes per pixel; every case with mode 2 expects one.
        EXPECT_EQ(info.nBytesPerPixel, c.nColorMode == 3 ? 3 : 1);
    }
}

TEST_F(LFamilyUsbTest, RgbStartRequestOverUsb)
{
    ScanObj scan;
    scan.SetScanParam(QStringLiteral("Kest LX-440C"), QStringLiteral("USB"), Preset(12, 15, 21, 24));
    // The request is compared as text, so its spacing and newlines matter as much as its values.
    const QByteArray json = LStartJson(scan, nullptr);
    EXPECT_TRUE(json.startsWith("{\n    \"shortcutId\": \"NextAvailable\",\n    \"name\": \"\",\n"
                                "    \"fileFormat\": \"PXM\",\n    \"imageComposition\": \"GRAY8BIT\",\n"
                                "    \"compression\": 4,\n    \"resolution\": {    \"value\":    {        "
                                "\"xres\": 600,        \"yres\": 600    }},\n"))
        << json.constData();
    EXPECT_TRUE(json.contains("\"ScanDuplex\": \"simplex\",\n    \"scanSource\": 0,\n    \"documentSource\": 0,\n"
                              "    \"mediaSize\": \"B5\",\n"));
    EXPECT_TRUE(json.contains("\"colorBalanceBlue\": 0,\n    \"colorBalanceGreen\": 0,\n    \"colorBalanceRed\": 0,"));
    EXPECT_TRUE(json.endsWith("\"edgetoedge\": true,\n    \"blankpagesuppress\": 0\n}\n"));
    // The user's 1200 dpi stays in scanInfo, while xres and yres are sent as 600 and the
    // resolution text is string 20.
    EXPECT_EQ(scan.scanInfo.nDpi, 1200);
    EXPECT_EQ(scan.strResolution, GetString(20));

    // Family 5 shifts its colour balance; the flatbed omits ScanDuplex.
    scan.SetScanParam(QStringLiteral("Kest LX-450C"), QStringLiteral("USB"), Preset(11, 14, 19, 22));
    // The same ScanObj is reused; SetScanParam replaces the model and preset before the second
    // request is built.
    const QByteArray json5 = LStartJson(scan, nullptr);
    EXPECT_TRUE(json5.contains("\"colorBalanceBlue\": -4,\n    \"colorBalanceGreen\": 0,\n    \"colorBalanceRed\": 4,"));
    EXPECT_FALSE(json5.contains("ScanDuplex"));
    // On this model, source 11 is sent as scanSource 7, whereas source 12 on the LX-440C went out
    // as 0.
    EXPECT_TRUE(json5.contains("\"scanSource\": 7,"));
}

TEST_F(LFamilyUsbTest, RgbStatusTextsAreComparedLowerCased)
{
    struct Case {
        const char *pszText;
        bool bFeeder;
        int nStatus;
    } const cases[] = {
        {"{\"Busy\":false,\"Ready\":true}", false, ScanStatus_OK},
        {"{\"BUSY\":True}", false, ScanStatus_Error_Busy},
        {"{\"ready\":false}", false, ScanStatus_Error_Busy},
        {"{\"FlatbedCoverOpen\":true}", false, ScanStatus_Error_Busy},
        {"{\"AdfPaperLoaded\":false}", true, ScanStatus_Error_FeedNoDoc},
        {"{\"AdfPaperLoaded\":false}", false, ScanStatus_OK},   // the feeder does not matter on the flatbed
        {"{\"JamPresent\":true,\"busy\":true}", true, ScanStatus_Error_AdfJam},
        {"{\"AdfCoverOpen\":true,\"adfpaperloaded\":false}", true, ScanStatus_Error_AdfCoverOpen},
    };
    // Key names match in any letter case ("BUSY", "busy", "adfpaperloaded"). A jam or an open
    // feeder cover outranks busy or paper-loaded keys in the same text, and feeder faults are
    // reported only when bFeeder is true.
    for (const Case &c : cases)
        EXPECT_EQ(ScanFamilyLRgb::StatusOfText(QByteArray(c.pszText), c.bFeeder), c.nStatus) << c.pszText;
}
