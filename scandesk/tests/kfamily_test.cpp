// K family jobs over the USB transport's test socket against the simulated
// device: pages of every colour mode and source, the device's blank-page
// mark, the lock and unlock documents in order (also after a failure or a
// stop), the flatbed-type query, every fault, and the checked decoding of
// the device's replies.
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include "appglobals.h"
#include "kprotocol.h"
#include "scanjob_fixture.h"
#include "sim_chart.h"
#include "sim_family_k.h"
#include "uitext.h"

namespace {
// The model name passed to every job and query in this file.
const QString kModel = QStringLiteral("Kest KB-530");

class KFamilyTest : public ScanJobFixture {
protected:
    void SetUp() override
    {
        ScanJobFixture::SetUp();
        // Counts SendEmpty_sig, which the blank-page test expects once for the page the device
        // marks blank.
        m_bUsb = true;
        QObject::connect(m_pScan, &ScanObj::SendEmpty_sig, &m_context, [this] { ++m_nEmpty; });
    }

    // Runs one job against a device that logs what it is asked.
    void RunLogged(const SimPlay &play, const TPreSetPara &para)
    {
        // Clears the results of the previous case, so the loops can reuse one fixture.
        m_codes.clear();
        m_pages.clear();
        // A fresh log for each run. The simulator factory captures the shared pointer, so the test
        // can still read the log after the job.
        m_pLog = std::make_shared<SimKLog>();
        StartSim([log = m_pLog] { return std::make_unique<SimFamilyK>(log); }, 3, play);
        StartJob(kModel, JobAddress(), SimPort(), para);
        // The ASSERT stops the case if the job never ends, instead of checking half-finished
        // results.
        ASSERT_TRUE(WaitForEnd(120000));
    }

    int m_nEmpty = 0;
    std::shared_ptr<SimKLog> m_pLog;
};
} // namespace

TEST_F(KFamilyTest, PagesOfEveryModeAndSource)
{
    struct Case {
        int nSource, nColour, nResolution, nSheets;
        size_t nPages;
        int nDataType, nBytesPerPixel;
    } const cases[] = {
        {11, 14, 18, 3, 1, 2, 3},   // flatbed, true colour JPEG
        {12, 15, 17, 2, 2, 2, 1},   // feeder, grey JPEG
        {12, 16, 17, 2, 2, 1, 1},   // feeder, black and white as packed bits
        {13, 15, 17, 2, 4, 2, 1},   // feeder two-sided: a page per side
    };
    for (const Case &c : cases) {
        // The trace key is source*1000 + colour, for example 12016 for the feeder in black and
        // white, so the rows can be told apart in the output.
        SCOPED_TRACE(c.nSource * 1000 + c.nColour);
        SimPlay play;
        play.nSheets = c.nSheets;
        RunLogged(play, Preset(c.nSource, c.nColour, c.nResolution, 29));
        EXPECT_EQ(FinalStatus(), ScanStatus_OK);
        ASSERT_EQ(m_pages.size(), c.nPages);
        const int nDpi = GetResolution(GetString(c.nResolution));
        for (size_t i = 0; i < m_pages.size(); ++i) {
            const TScanInfo &info = m_pages[i].scanInfo;
            EXPECT_EQ(m_pages[i].nFamily, 3);
            EXPECT_EQ(m_pages[i].nDataType, c.nDataType);
            EXPECT_EQ(info.nBytesPerPixel, c.nBytesPerPixel);
            // Reported sizes scale a 1200-dpi page size. At 300 dpi this gives 4960*300/1200 =
            // 1240 by 1748. Multiplying before dividing keeps the integer result exact.
            EXPECT_EQ(info.nReportWidth, 4960 * nDpi / 1200);   // A6
            EXPECT_EQ(info.nReportHeight, 6992 * nDpi / 1200);
            EXPECT_EQ(info.nImageWidth, info.nReportWidth);
            QFile file(info.strFile);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray data = file.readAll();
            if (c.nDataType == 1) {
                // Packed bits round each row up to whole bytes. A width of 1240 gives (1240+7)/8 =
                // 155 bytes per row.
                EXPECT_EQ(data.size(), (info.nReportWidth + 7) / 8 * info.nReportHeight);
                continue;
            }
            // The JPEG of chart page i, at a cell centre.
            const QImage image = QImage::fromData(data, "JPG");
            ASSERT_EQ(image.width(), info.nReportWidth);
            // The points 3/8 and 5/8 inch in lie away from the page edge. Chart page i is expected
            // on page i in arrival order.
            const int x = nDpi * 3 / 8, y = nDpi * 5 / 8;
            const SimRgb want = SimChartPixel(static_cast<int>(i), x, y, nDpi);
            const QRgb got = image.pixel(x, y);
            // Colour pages compare red and blue, and grey pages compare qGray with the chart's
            // grey. The tolerance of 12 allows for JPEG loss.
            if (c.nBytesPerPixel == 3) {
                EXPECT_NEAR(qRed(got), want.r, 12);
                EXPECT_NEAR(qBlue(got), want.b, 12);
            } else {
                EXPECT_NEAR(qGray(got), SimChartGrey(want), 12);
            }
        }
        for (const tagDataHandleInfo &page : m_pages)
            QFile::remove(page.scanInfo.strFile);
        // One lock, one unlock with the device's id, the end of the scan before it.
        const std::vector<std::string> events = m_pLog->Events();
        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(events.front(), "lock");
        EXPECT_EQ(events.back(), "unlock LCK-0042");
        // The end-of-scan command must come just before the unlock, after all other traffic.
        EXPECT_EQ(events[events.size() - 2], "cmd 22");
        // There is exactly one lock per job, so the lock is not retried.
        EXPECT_EQ(std::count(events.begin(), events.end(), "lock"), 1);
    }
}

TEST_F(KFamilyTest, PageTheDeviceMarksBlankIsNotHandedOver)
{
    SimPlay play;
    play.nSheets = 3;
    play.nBlankPage = 2;
    RunLogged(play, Preset(12, 15, 17, 29));
    EXPECT_EQ(FinalStatus(), ScanStatus_OK);
    EXPECT_EQ(m_pages.size(), 2u);
    // The counter spans the fixture's life, but only one job runs here, so it must be 1.
    EXPECT_EQ(m_nEmpty, 1);
    EXPECT_EQ(DataFiles().size(), 2);   // no file of the blank page
}

TEST_F(KFamilyTest, UnlockAfterFailureAndStop)
{
    struct Case {
        SimFault fault;
        int nPage;
        bool bStop;
        int nStatus;
        size_t nPages;
    } const cases[] = {
        {SimFault::Jam, 2, false, ScanStatus_Error_AdfJam, 1},
        {SimFault::NoPaper, 1, false, ScanStatus_Error_FeedNoDoc, 0},
        {SimFault::None, 1, true, ScanStatus_OK, 0},   // the stop ends the job as done
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        // A default Connection is invalid, and disconnecting it does nothing, so cases without a
        // stop need no branch.
        QMetaObject::Connection stop;
        if (c.bStop) {
            // DirectConnection runs the lambda in the thread that emits the status, so the cancel
            // is requested as soon as the first progress report is sent.
            stop = QObject::connect(m_pScan, &ScanObj::ScanStatus_sig, m_pScan, [this](int nCode, int) {
                if (nCode == ScanStatus_Progress)
                    m_pScan->RequestCancel();
            }, Qt::DirectConnection);
        }
        SimPlay play;
        play.nSheets = 3;
        play.fault = c.fault;
        play.nFaultPage = c.nPage;
        RunLogged(play, Preset(12, 15, 17, 29));
        QObject::disconnect(stop);
        EXPECT_EQ(FinalStatus(), c.nStatus);
        EXPECT_EQ(m_pages.size(), c.nPages);
        const std::vector<std::string> events = m_pLog->Events();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.front(), "lock");
        // Every case must end with the unlock, whether it failed, stopped or finished.
        EXPECT_EQ(events.back(), "unlock LCK-0042");
        // The files left must match the pages handed over. The loop then removes them, so the next
        // case counts from zero.
        EXPECT_EQ(DataFiles().size(), static_cast<int>(c.nPages));
        for (const QString &strFile : DataFiles())
            QFile::remove(DataFolder() + QLatin1Char('/') + strFile);
    }
}

TEST_F(KFamilyTest, FaultsEndWithTheirStatus)
{
    ExpectFaults(kModel, 3,
                 {
                     {SimFault::Busy, 1, 12, ScanStatus_Error_Busy, 0},
                     {SimFault::NoPaper, 1, 12, ScanStatus_Error_FeedNoDoc, 0},
                     {SimFault::Jam, 3, 12, ScanStatus_Error_AdfJam, 2},
                     {SimFault::Drop, 2, 12, ScanStatus_Error_Communication, 1},
                     {SimFault::Truncated, 1, 12, ScanStatus_Error_Communication, 0},
                     {SimFault::AbsurdLength, 2, 12, ScanStatus_Error_Communication, 1},
                     {SimFault::Malformed, 1, 12, ScanStatus_Error_Communication, 0},
                 },
                 true);
}

TEST_F(KFamilyTest, A3ColourAt600DpiIsRefusedBeforeTheLock)
{
    // The log must stay empty: the refusal comes before anything is sent to the device, including
    // the lock.
    RunLogged(SimPlay(), Preset(11, 14, 20, 129));
    EXPECT_EQ(FinalStatus(), ScanStatus_Error_Size);
    EXPECT_TRUE(m_pLog->Events().empty());
}

TEST_F(KFamilyTest, FlatbedTypeQuery)
{
    m_pLog = std::make_shared<SimKLog>();
    StartSim([log = m_pLog] { return std::make_unique<SimFamilyK>(log); }, 3, SimPlay());
    int nType = -1;
    // BlockingQueuedConnection runs the call in m_pScan's thread and waits for it, so nType is
    // written before the check. This requires m_pScan to live in a thread other than the test's,
    // or the call would deadlock.
    QMetaObject::invokeMethod(m_pScan, [this, &nType] {
        m_pScan->GetFlatbedType_K(nType, QStringLiteral("USB"), kModel);
    }, Qt::BlockingQueuedConnection);
    EXPECT_EQ(nType, 1);
    // The query brackets its two commands between the lock and the unlock.
    EXPECT_EQ(m_pLog->Events(), (std::vector<std::string>{"lock", "cmd 2", "cmd 4", "unlock LCK-0042"}));

    // No device: 0.
    m_pSim.reset();
    // Once the simulator is reset, nothing answers, and the 1 left in nType from the first query
    // must be overwritten with 0.
    QMetaObject::invokeMethod(m_pScan, [this, &nType] {
        m_pScan->GetFlatbedType_K(nType, QStringLiteral("USB"), kModel);
    }, Qt::BlockingQueuedConnection);
    EXPECT_EQ(nType, 0);
}

TEST(KProtocolTest, CommandBlocksAndDocuments)
{
    const QByteArray block = CommandBlock_K(*FindCommand_K(Msg_CheckInterfaceVersion_K), 2);
    // The bytes are compared as hex, so a mismatch prints both byte strings.
    EXPECT_EQ(block.toHex(), QByteArray("434d4400" "00000002" "00000002" "80" "01" "000e00000000"));
    // 16000 appears big-endian as 00003e80, at offset 8 of the block.
    EXPECT_EQ(CommandBlock_K(*FindCommand_K(Msg_RequestImage_K), 16000).mid(8, 6).toHex(), QByteArray("00003e808032"));
    // A message number without an entry in the command table yields nullptr.
    EXPECT_EQ(FindCommand_K(7), nullptr);
    EXPECT_EQ(LockDocument_K().size(), 130);
    WindowSettings_K window;
    EXPECT_EQ(WindowBlock_K(window).size(), 87);
    EXPECT_EQ(CameraBlock_K(1).toHex().left(10), QByteArray("1301000114"));
    EXPECT_EQ(WindowOrderBlock_K(true).toHex(), QByteArray("0001ff00"));

    QByteArray doc;
    ASSERT_TRUE(UnlockDocument_K(QStringLiteral("LCK-0042"), doc));
    // The unlock document has a fixed length: an 8-character id and a 17-character id both give
    // 170 bytes.
    EXPECT_EQ(doc.size(), 170);
    EXPECT_TRUE(doc.contains("<lockid>LCK-0042</lockid>"));
    EXPECT_TRUE(UnlockDocument_K(QString(17, QLatin1Char('a')), doc));
    EXPECT_EQ(doc.size(), 170);
    // Ids that do not fit, or would change the document, are refused.
    for (const QString &strId : {QString(18, QLatin1Char('a')), QStringLiteral("a</lockid>"), QString()})
        EXPECT_FALSE(UnlockDocument_K(strId, doc)) << strId.toStdString();
}

TEST(KProtocolTest, DeviceRepliesAreCheckedBeforeUse)
{
    QString strId;
    EXPECT_EQ(ParseLockReply_K("<status>success</status><lockid>X1</lockid>", strId), ScanStatus_OK);
    EXPECT_EQ(strId, QStringLiteral("X1"));
    EXPECT_EQ(ParseLockReply_K("<status>busy</status>", strId), KResult_LockBusy);
    // A waking reply with a count of 0 means "ask again", while a count of 3 means the device is
    // still waking.
    EXPECT_EQ(ParseLockReply_K("<status>waking</status><wakingcount>0</wakingcount>", strId), KResult_LockAgain);
    EXPECT_EQ(ParseLockReply_K("<status>waking</status><wakingcount>3</wakingcount>", strId), KResult_LockWaking);
    // Cut-off markup is reported as a communication error, not as any lock status.
    EXPECT_EQ(ParseLockReply_K("<sta", strId), ScanStatus_Error_Communication);

    ScanBegin_K begin;
    const struct {
        QByteArray data;
        bool bOk;
    } begins[] = {
        {QByteArray::fromHex("00003e80" "00001000"), true},
        {QByteArray::fromHex("00000000" "00001000"), false},   // chunk 0
        {QByteArray::fromHex("7ffffff0" "00001000"), false},   // chunk beyond the limit
        {QByteArray::fromHex("00003e80"), false},              // short
    };
    // The first word is the chunk size. 16000 is accepted, but 0, a size past the limit and a
    // reply shorter than eight bytes are refused.
    for (const auto &b : begins)
        EXPECT_EQ(ParseScanBegin_K(b.data, begin), b.bOk) << b.data.toHex().toStdString();

    ImageHeader_K header;
    // The header needs at least 213 bytes, so 212 are refused.
    EXPECT_FALSE(ParseImageHeader_K(QByteArray(212, '\0'), header));
    QByteArray data(213, '\0');
    data[190] = 1;
    data[191] = 2;
    // The blank mark depends on the byte at offset 191: 2 marks the page blank, 3 does not.
    ASSERT_TRUE(ParseImageHeader_K(data, header));
    EXPECT_TRUE(header.bBlank);
    data[191] = 3;
    ASSERT_TRUE(ParseImageHeader_K(data, header));
    EXPECT_FALSE(header.bBlank);
    // An inquiry made of 3-bytes gives -1, not a flatbed type.
    EXPECT_EQ(FlatbedTypeOfInquiry_K(QByteArray(235, '\3')), -1);

    const struct {
        int nStatus, nResult;
    } statuses[] = {{0, 2}, {1, 22}, {2, 23}, {3, 8}, {4, 24}, {6, 25}, {7, 9}, {11, 26}, {5, 27}, {200, 27}};
    for (const auto &s : statuses)
        EXPECT_EQ(GetStatus_K(s.nStatus), s.nResult) << s.nStatus;
}
