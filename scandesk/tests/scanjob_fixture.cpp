/*
 * Runs the scan engine on m_thread and collects what it reports on the test thread. Both signal
 * connections use m_context, which lives on the test thread, so m_codes and m_pages only grow
 * while the test processes events, as WaitForEnd does. StartSim must come before StartJob, because
 * SimPort reads the simulator's port. Run chains these steps with WaitForEnd, and ExpectFaults
 * repeats Run for each case, clearing the collected results and the data folder between cases. The
 * static helpers build presets from UI text numbers and check page files against the simulated
 * chart.
 */
#include "scanjob_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include "appglobals.h"
#include "sim_chart.h"
#include "uitext.h"

void ScanJobFixture::SetUp()
{
    TempHomeTest::SetUp();
    m_pScan = new ScanObj;
    m_pScan->moveToThread(&m_thread);
    // The engine is deleted on its own thread once TearDown stops the thread.
    QObject::connect(&m_thread, &QThread::finished, m_pScan, &QObject::deleteLater);
    QObject::connect(m_pScan, &ScanObj::ScanStatus_sig, &m_context, [this](int nCode, int) { m_codes.push_back(nCode); });
    QObject::connect(m_pScan, &ScanObj::DataHandle_sig, &m_context,
                     [this](const QVariant &v) { m_pages.push_back(v.value<tagDataHandleInfo>()); });
    m_thread.start();
}

void ScanJobFixture::TearDown()
{
    m_thread.quit();
    m_thread.wait();
    // Cleared so that the next test's USB transport does not point at a simulator that has
    // stopped.
    qunsetenv(kUsbSocketEnv);
    TempHomeTest::TearDown();
}

void ScanJobFixture::StartSim(std::function<std::unique_ptr<SimFamily>()> device, int nFamily, const SimPlay &play)
{
    ScannerSimOptions options = ScannerSimOptions::ForTests();
    options.nFamily = nFamily;
    options.play = play;
    options.bUsb = m_bUsb;
    m_pSim = std::make_unique<ScannerSim>(options);
    // With no device given, the simulator plays the family's own device side.
    if (device)
        m_pSim->SetFamily(std::move(device));
    std::string strError;
    ASSERT_TRUE(m_pSim->Start(strError)) << strError;
    if (m_bUsb)
        qputenv(kUsbSocketEnv, QByteArrayLiteral("127.0.0.1:") + QByteArray::number(m_pSim->TcpPort()));
}

QString ScanJobFixture::JobAddress() const
{
    return m_bUsb ? QStringLiteral("USB") : QStringLiteral("127.0.0.1");
}

void ScanJobFixture::StartJob(const QString &strModel, const QString &strAddr, quint16 nPort, const TPreSetPara &para)
{
    m_pScan->SetScanParam(strModel, strAddr, para);
    m_pScan->SetScanPort(nPort);
    // Queued, so StartScan runs on the worker thread after the parameters have been set from this
    // thread.
    QMetaObject::invokeMethod(m_pScan, &ScanObj::StartScan, Qt::QueuedConnection);
}

bool ScanJobFixture::WaitForEnd(int nTimeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < nTimeoutMs) {
        // Delivers queued statuses to m_codes for up to 50 ms per round.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (std::any_of(m_codes.begin(), m_codes.end(), IsFinalStatus)) {
            // A status may be reported while the driver still runs (a stop,
            // a socket error): wait for it to return and clean up.
            QMetaObject::invokeMethod(m_pScan, [] {}, Qt::BlockingQueuedConnection);
            // Delivers the signals the driver emitted before it returned, such as the last pages.
            QCoreApplication::processEvents();
            return true;
        }
    }
    return false;
}

int ScanJobFixture::FinalStatus() const
{
    // How the job ended: a family may report a status earlier (a stop, a
    // device condition) and end the job with another.
    const auto it = std::find_if(m_codes.rbegin(), m_codes.rend(), IsFinalStatus);
    // Searching from the back picks the later of two final codes; -1 when no final code arrived.
    return it == m_codes.rend() ? -1 : *it;
}

TPreSetPara ScanJobFixture::FlatbedGreyA4()
{
    TPreSetPara para;
    para.strName = GetString(8);
    para.strSource = GetString(11);
    para.strColor = GetString(15);
    para.strResolution = GetString(19);
    para.strArea = GetString(22);
    return para;
}

void ScanJobFixture::Run(const QString &strModel, int nFamily, const SimPlay &play, const TPreSetPara &para)
{
    StartSim(nullptr, nFamily, play);
    StartJob(strModel, JobAddress(), SimPort(), para);
    // Each job gets up to two minutes; on a timeout the ASSERT leaves Run and the test fails.
    ASSERT_TRUE(WaitForEnd(120000));
    QCoreApplication::processEvents();
}

void ScanJobFixture::ExpectFaults(const QString &strModel, int nFamily, const std::vector<FaultCase> &cases,
                                  bool bOneFinal)
{
    for (const FaultCase &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        m_codes.clear();
        m_pages.clear();
        SimPlay play;
        play.nSheets = 3;
        play.fault = c.fault;
        play.nFaultPage = c.nPage;
        Run(strModel, nFamily, play, Preset(c.nSource, 15, 17, 29));
        EXPECT_EQ(FinalStatus(), c.nStatus);
        if (bOneFinal) {
            // A family that reported a status early would show two final codes here.
            EXPECT_EQ(std::count_if(m_codes.begin(), m_codes.end(), IsFinalStatus), 1);
        }
        ASSERT_EQ(m_pages.size(), c.nPagesKept);
        QStringList expected;
        for (const tagDataHandleInfo &page : m_pages)
            expected << QFileInfo(page.scanInfo.strFile).fileName();
        // Compared as ordered lists, so the files present must match the pages handed over, one
        // for one.
        EXPECT_EQ(DataFiles(), expected);   // the pages handed over, no half page
        // Emptied so that the next case's comparison sees only its own pages.
        for (const QString &strFile : DataFiles())
            QFile::remove(DataFolder() + QLatin1Char('/') + strFile);
    }
}

TPreSetPara ScanJobFixture::Preset(int nSource, int nColour, int nResolution, int nArea)
{
    TPreSetPara para;
    para.strName = GetString(8);
    para.strSource = GetString(nSource);
    para.strColor = GetString(nColour);
    para.strResolution = GetString(nResolution);
    para.strArea = GetString(nArea);
    para.nGamma = 10;
    return para;
}

int ScanJobFixture::PageNumber(const QString &strFile)
{
    // "scan_3.jpg" gives 3, and a name without the "_number" ending before .dat or .jpg gives -1.
    const auto match = QRegularExpression(QStringLiteral("_(\\d+)\\.(dat|jpg)$")).match(strFile);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

void ScanJobFixture::ExpectChart(const QString &strFile, const TScanInfo &info, int nRows, int nChartPage, bool bRgb)
{
    QFile file(strFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << strFile.toStdString();
    const QByteArray data = file.readAll();
    const int bpp = info.nBytesPerPixel;
    const int nStride = info.nReportWidth * bpp;
    // The file holds exactly nRows rows of nReportWidth pixels; grey 2480 by 3508 at one byte each
    // must be 8,699,840 bytes.
    ASSERT_EQ(data.size(), qint64(nStride) * nRows);
    const int nDpi = GetResolution(info.strResolution);
    // A cell is a quarter inch: at 300 dpi it is 75 pixels, so samples fall at 112, 187, 262 and
    // so on, and the outer border cell is skipped.
    const int nCell = nDpi / 4;
    for (int y = nCell + nCell / 2; y < nRows - nCell; y += nCell) {
        // Limited by nImageWidth, so any padding between the image width and the report width is
        // never sampled.
        for (int x = nCell + nCell / 2; x < info.nImageWidth - nCell; x += nCell) {
            const SimRgb c = SimChartPixel(nChartPage, x, y, nDpi);
            const auto *p = reinterpret_cast<const unsigned char *>(data.constData()) + qint64(y) * nStride + x * bpp;
            if (bpp == 1) {
                ASSERT_EQ(p[0], SimChartGrey(c)) << x << "," << y;
            } else {
                // With bRgb false, the file is expected to store blue first and red third.
                ASSERT_EQ(p[0], bRgb ? c.r : c.b) << x << "," << y;
                ASSERT_EQ(p[1], c.g);
                ASSERT_EQ(p[2], bRgb ? c.b : c.r);
            }
        }
    }
}

QStringList ScanJobFixture::DataFiles() const
{
    // Only page data files; the settings file and the log do not match these patterns.
    return QDir(DataFolder()).entryList({QStringLiteral("*.dat"), QStringLiteral("*.jpg")}, QDir::Files);
}
