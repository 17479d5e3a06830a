#include "scanjob_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>

#include "uitext.h"

void ScanJobFixture::SetUp()
{
    TempHomeTest::SetUp();
    m_pScan = new ScanObj;
    m_pScan->moveToThread(&m_thread);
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
    TempHomeTest::TearDown();
}

void ScanJobFixture::StartSim(std::function<std::unique_ptr<SimFamily>()> device, int nFamily, const SimPlay &play)
{
    ScannerSimOptions options;
    options.nTcpPort = 0;
    options.nSlpPort = -1;
    options.nMdnsPort = -1;
    options.nFamily = nFamily;
    options.play = play;
    m_pSim = std::make_unique<ScannerSim>(options);
    if (device)
        m_pSim->SetFamily(std::move(device));
    std::string strError;
    ASSERT_TRUE(m_pSim->Start(strError)) << strError;
}

void ScanJobFixture::StartJob(const QString &strModel, const QString &strAddr, quint16 nPort, const TPreSetPara &para)
{
    m_pScan->SetScanParam(strModel, strAddr, para);
    m_pScan->SetScanPort(nPort);
    QMetaObject::invokeMethod(m_pScan, &ScanObj::StartScan, Qt::QueuedConnection);
}

bool ScanJobFixture::WaitForEnd(int nTimeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < nTimeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (FinalStatus() >= 0) {
            // A socket error is reported while the driver still runs: wait
            // for it to return and clean up.
            QMetaObject::invokeMethod(m_pScan, [] {}, Qt::BlockingQueuedConnection);
            QCoreApplication::processEvents();
            return true;
        }
    }
    return false;
}

int ScanJobFixture::FinalStatus() const
{
    const auto it = std::find_if(m_codes.begin(), m_codes.end(), IsFinalStatus);
    return it == m_codes.end() ? -1 : *it;
}

bool ScanJobFixture::IsFinalStatus(int nCode)
{
    return nCode != ScanStatus_Progress && nCode != ScanStatus_NewPage && nCode != ScanStatus_Start &&
           nCode != ScanStatus_ProgressRange;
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
