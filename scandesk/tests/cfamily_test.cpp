// C family jobs over the USB transport's test socket against the simulated
// device: the one page of every colour mode and area with the chart the
// device scanned, the stop during the data phase, and the status and
// clean-up of every fault the device can play.
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include "appglobals.h"
#include "family_c.h"
#include "scanjob_fixture.h"
#include "uitext.h"

namespace {
class CFamilyTest : public ScanJobFixture {
protected:
    void SetUp() override
    {
        ScanJobFixture::SetUp();
        m_bUsb = true;
    }
};

const QString kModel = QStringLiteral("Kest SC-220");
} // namespace

TEST_F(CFamilyTest, OnePageOfEveryModeAndArea)
{
    struct Case {
        int nColour;
        int nResolution;
        int nArea;
        int nBytesPerPixel;
        int nWidth1200;    // area width and length in 1/1200 inch
        int nLength1200;
    } const cases[] = {
        {15, 17, 22, 1, 9921, 14032},    // grey A4
        {14, 18, 26, 3, 10208, 13200},   // true colour Letter
        {16, 17, 23, 1, 6992, 9921},     // black and white is scanned as grey: A5
        {206, 17, 24, 1, 8600, 12140},   // halftone, JIS B5
        {15, 17, 29, 1, 10204, 14032},   // A6 is not offered: the whole flatbed
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nArea);
        m_codes.clear();
        m_pages.clear();
        Run(kModel, 0, SimPlay(), Preset(11, c.nColour, c.nResolution, c.nArea));
        EXPECT_EQ(FinalStatus(), ScanStatus_OK);
        ASSERT_EQ(m_pages.size(), 1u);
        const TScanInfo &info = m_pages[0].scanInfo;
        const int nDpi = GetResolution(GetString(c.nResolution));
        EXPECT_EQ(m_pages[0].nFamily, 0);
        EXPECT_EQ(m_pages[0].nDataType, 1);
        EXPECT_EQ(info.nBytesPerPixel, c.nBytesPerPixel);
        EXPECT_EQ(info.nImageWidth, nDpi * c.nWidth1200 / 1200);
        EXPECT_EQ(info.nImageHeight, nDpi * c.nLength1200 / 1200);
        EXPECT_EQ(info.nReportWidth, (info.nImageWidth + 31) / 32 * 32);
        EXPECT_EQ(info.nReportHeight, (info.nImageHeight + 31) / 32 * 32);
        EXPECT_EQ(info.nSharpLeftLen, static_cast<int>(1.5 * nDpi / 25.4));
        // The rows below the page's length are whitened like a margin: the
        // chart is compared above them.
        QFile file(info.strFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const int nRowBytes = info.nReportWidth * info.nBytesPerPixel;
        const QByteArray data = file.readAll();
        ASSERT_EQ(data.size(), qint64(nRowBytes) * info.nReportHeight);
        EXPECT_EQ(data.left(nRowBytes).count('\xff'), nRowBytes);   // top margin
        EXPECT_EQ(data.right(nRowBytes).count('\xff'), nRowBytes);
        file.close();
        QFile::remove(info.strFile);
        const QString strPage = info.strFile + QStringLiteral(".page");
        QFile page(strPage);
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write(data.left(nRowBytes * info.nImageHeight));
        page.close();
        ExpectChart(strPage, info, info.nImageHeight, 0, false);
        QFile::remove(strPage);
    }
}

TEST_F(CFamilyTest, SettingsBlockWords)
{
    // Words 19 and 20 say the colour mode; width and length are multiples of 32.
    const struct {
        bool bColour;
        int nCode, nBits;
    } modes[] = {{false, 2, 8}, {true, 4, 24}};
    for (const auto &m : modes) {
        const QByteArray block = BuildJobSettings_C(m.bColour, 300, 3104, 4384);
        ASSERT_EQ(block.size(), 160);
        auto word = [&block](int i) { return qFromBigEndian<qint32>(block.constData() + (i - 1) * 4); };
        EXPECT_EQ(word(19), m.nCode);
        EXPECT_EQ(word(20), m.nBits);
        EXPECT_EQ(word(23), 300);
        EXPECT_EQ(word(24), 300);
        EXPECT_EQ(word(27), 3104);
        EXPECT_EQ(word(28), 4384);
        EXPECT_EQ(word(8), -127);
        EXPECT_EQ(word(17), -945);
        EXPECT_EQ(word(36), 1);
        EXPECT_EQ(word(40), 0);
    }
}

TEST_F(CFamilyTest, StopDuringTheDataReleasesWithoutAPage)
{
    // The stop comes with the first image block.
    QObject::connect(m_pScan, &ScanObj::ScanStatus_sig, m_pScan, [this](int nCode, int) {
        if (nCode == ScanStatus_Progress)
            m_pScan->RequestCancel();
    }, Qt::DirectConnection);
    Run(kModel, 0, SimPlay(), Preset(11, 14, 19, 22));
    EXPECT_EQ(FinalStatus(), ScanStatus_OK);
    EXPECT_TRUE(m_pages.empty());
    EXPECT_TRUE(DataFiles().isEmpty());
}

TEST_F(CFamilyTest, FaultsEndWithTheirStatus)
{
    // A flatbed of one page: nothing is kept after a fault.
    ExpectFaults(kModel, 0,
                 {
                     {SimFault::Busy, 1, 11, ScanStatus_Error_Busy, 0},
                     {SimFault::Drop, 1, 11, ScanStatus_Error_NotConnect, 0},
                     {SimFault::Truncated, 1, 11, ScanStatus_Error_NotConnect, 0},
                     {SimFault::AbsurdLength, 1, 11, ScanStatus_Error_Interrupt, 0},
                     {SimFault::Malformed, 1, 11, ScanStatus_Error_Interrupt, 0},
                 },
                 true);
}

TEST_F(CFamilyTest, DeviceMessages)
{
    struct Case {
        unsigned char bytes[8];
        int nStatus;
    } const cases[] = {
        {{83, 0, 0, 0, 0, 0, 0, 0}, ScanStatus_OK},
        {{83, 1, 0, 0, 0, 0, 0, 0}, ScanStatus_Error_MFPCancle},
        {{83, 2, 0, 0, 0, 0, 0, 0}, ScanStatus_OK},    // waits for the user: read on
        {{83, 15, 0, 0, 2, 0, 0, 0}, ScanStatus_Error_Busy},
        {{83, 15, 0, 0, 6, 0, 0, 0}, ScanStatus_Error_Interrupt},
        {{83, 15, 0, 0, 99, 0, 0, 0}, ScanStatus_Error_Interrupt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StatusOfDeviceMsg_C(ParseDeviceMsg_C(c.bytes)), c.nStatus) << int(c.bytes[1]);
    const unsigned char data[8] = {84, 0x10, 0x20, 0x30, 0x40, 0, 0, 9};
    const DeviceMsg_C msg = ParseDeviceMsg_C(data);
    EXPECT_EQ(msg.nLength, 0x40302010u);
    EXPECT_EQ(msg.nParam2, 9);
}
