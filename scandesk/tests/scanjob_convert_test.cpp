// Whole jobs whose pages the converter takes as the engine writes them, as
// in the window: every page handed over becomes a bitmap, and a page the
// device cuts short leaves neither its data nor a begun bitmap behind.
#include <QDir>
#include <QFileInfo>

#include "dataobj.h"
#include "scanjob_fixture.h"

namespace {
class ScanJobConvertTest : public ScanJobFixture {
protected:
    void SetUp() override
    {
        ScanJobFixture::SetUp();
        m_pData = new DataObj;
        m_pData->moveToThread(&m_convThread);
        QObject::connect(&m_convThread, &QThread::finished, m_pData, &QObject::deleteLater);
        QObject::connect(m_pData, &DataObj::AddImage_sig, &m_context,
                         [this](const QVariant &v) { m_images << QFileInfo(v.value<tagTImageInfo>().strPath).fileName(); });
        m_pData->ConnectEngine(m_pScan);
        m_convThread.start();
    }
    void TearDown() override
    {
        m_convThread.quit();
        m_convThread.wait();
        ScanJobFixture::TearDown();
    }
    // Waits until the converter has taken every page sent to it so far.
    void WaitForConverter()
    {
        QMetaObject::invokeMethod(m_pData, [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();
    }

    QThread m_convThread;
    DataObj *m_pData = nullptr;
    QStringList m_images;
};
} // namespace

TEST_F(ScanJobConvertTest, PagesHandedOverBecomeBitmapsAndACutPageLeavesNothing)
{
    // Grey A4 pages at 300 dpi (8 MiB): the cut comes after the converter
    // has begun the page.
    const struct {
        const char *pszModel;
        bool bUsb;
        int nFamily;
        int nSource;   // UI text
        SimFault fault;
        int nStatus;
        int nPages;
    } cases[] = {
        {"Kest MF-312", false, 1, 12, SimFault::None, ScanStatus_OK, 3},
        {"Kest MF-312", false, 1, 12, SimFault::Drop, ScanStatus_Error_Interrupt, 1},
        {"Kest MF-312", false, 1, 12, SimFault::AbsurdLength, ScanStatus_Error_Interrupt, 1},
        {"Kest SC-220", true, 0, 11, SimFault::Drop, ScanStatus_Error_NotConnect, 0},
        {"Kest SC-220", true, 0, 11, SimFault::Truncated, ScanStatus_Error_NotConnect, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.pszModel) + " fault " + std::to_string(static_cast<int>(c.fault)));
        m_codes.clear();
        m_pages.clear();
        m_images.clear();
        m_bUsb = c.bUsb;
        SimPlay play;
        play.nSheets = 3;
        play.fault = c.fault;
        play.nFaultPage = 2;
        if (c.nFamily == 0)
            play.nFaultPage = 1;   // the flatbed's only page
        Run(QString::fromLatin1(c.pszModel), c.nFamily, play, Preset(c.nSource, 15, 19, 22));
        WaitForConverter();
        EXPECT_EQ(FinalStatus(), c.nStatus);
        ASSERT_EQ(m_pages.size(), static_cast<size_t>(c.nPages));
        EXPECT_EQ(m_images.size(), c.nPages);
        m_images.sort();
        // Besides the settings and the log, only the bitmaps.
        QStringList files = QDir(DataFolder()).entryList(QDir::Files, QDir::Name);
        files.removeAll(QStringLiteral("scandesk.conf"));
        files.removeAll(QStringLiteral("scandeskLog.txt"));
        EXPECT_EQ(files, m_images);
        for (const QString &strFile : m_images)
            QFile::remove(DataFolder() + QLatin1Char('/') + strFile);
    }
}
