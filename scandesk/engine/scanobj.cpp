#include "scanobj.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QTcpSocket>

#include "appglobals.h"
#include "familytable.h"
#include "filelocker.h"
#include "logging.h"
#include "scannertable.h"
#include "uitext.h"

int g_nFileIndex = 1;
int g_nHasScanImageIndex = 0;
std::atomic<bool> g_bHasAbortScan{false};
std::atomic<bool> g_bUSBScanning{false};
std::atomic<bool> g_bMonitoring{false};

namespace {
// Family-10 models that keep blank-page removal, and the models whose black
// and white pages take the low gamma.
const char *const kBlankPageModels[] = {"MF-1020"};
const unsigned short kBlankPagePids[] = {0x030c};
constexpr unsigned short kBusyOnTimeoutPid = 0x030f;
} // namespace

ScanObj::ScanObj(QObject *parent) : QObject(parent)
{
    RegisterBuiltinFamilies(*this);
}

ScanObj::~ScanObj()
{
    CloseScanHandle();
}

void ScanObj::RegisterFamily(ScanDriver driver, ScanFamilyFactory factory)
{
    m_families[driver] = std::move(factory);
}

void ScanObj::RequestCancel()
{
    bCancel = true;
    // A job that waits for HTTP replies sees the stop on this object's thread.
    QMetaObject::invokeMethod(this, [this] {
        if (m_pFamily)
            m_pFamily->Stop(*this);
    }, Qt::QueuedConnection);
}

void ScanObj::SetScanParam(const QString &strPrinterNmIn, const QString &strAddrIn, const TPreSetPara &para)
{
    TScannerInfo info;
    GetScannerInfo(strPrinterNmIn, info);
    bUsb = strAddrIn == QLatin1String("USB");
    strPrinterNm = strPrinterNmIn;
    strAddr = strAddrIn;
    strPreSetName = para.strName;
    strSource = para.strSource;
    strColor = para.strColor;
    strResolution = para.strResolution;
    strArea = para.strArea;
    nGamma = para.nGamma;
    nThreshold = para.nThreshold;
    bLandscape = para.bLandscape;
    bSkipBlank = para.bSkipBlank;
    bHalftone = para.bHalftone;
    bFlipBack = para.bFlipBack;

    bool bListed = false;
    for (const char *pszModel : kBlankPageModels)
        bListed = bListed || strPrinterNm.contains(QLatin1String(pszModel));
    bool bListedPid = false;
    for (const unsigned short wPid : kBlankPagePids)
        bListedPid = bListedPid || info.wPid == wPid;
    if (info.nFamily == 10 && !(bListed || bListedPid))
        bSkipBlank = false;
    bLowGammaBw = bListedPid;

    scanInfo.nRotate = 0;
    ComputeImageSize();

    nFamily = static_cast<unsigned char>(info.nFamily);
    epWrite = info.epOut;
    epRead = info.epIn;
    bA3 = info.bA3;
    bBusyOnTimeout = info.wPid == kBusyOnTimeoutPid;
    g_bHasAbortScan = false;
}

void ScanObj::ReportStatus(int nCode, int nValue)
{
    // A job ends with one final report: a stop's 17, reported at once, is
    // not shown again when the job then ends with it.
    if (IsFinalStatus(nCode)) {
        if (nCode == m_nFinalReported)
            return;
        m_nFinalReported = nCode;
    }
    emit ScanStatus_sig(nCode, nValue);
}

void ScanObj::ShowDuplexWaitDlg()
{
    if (bDuplexDlgShown)
        return;
    bDuplexDlgShown = true;
    emit ShowDuplexWaitDlg_sig();
}

void ScanObj::HideDuplexWaitDlg()
{
    if (!bDuplexDlgShown)
        return;
    bDuplexDlgShown = false;
    emit HideDuplexWaitDlg_sig();
}

void ScanObj::Sleep(int ms)
{
    OutputString(QStringLiteral("Sleep()"));
    ::Sleep(ms);
    OutputString(QStringLiteral("Sleep()"));
}

void ScanObj::StartScan()
{
    FileLocker locker(GetScanLockPath());
    locker.trylock();
    if (!pSocket) {
        pSocket = new QTcpSocket(this);
        connect(pSocket, &QTcpSocket::connected, this, &ScanObj::Scan);
        connect(pSocket, &QAbstractSocket::errorOccurred, this,
                &ScanObj::SocketError);
    }
    tStart = QDateTime::currentDateTime();
    strLogScanner = strPrinterNm;
    strLogResult = GetString(181);
    g_strCurPrinterNm = strPrinterNm;
    bCancel = false;
    bManualDuplex = false;   // a family that scans manual duplex sets it
    nManualDuplexPages = 0;
    nJobPages = 0;
    bNetStarted = true;
    m_pFamily.reset();
    m_nFinalReported = -1;

    if (bUsb) {
        StartUsbJob();
        return;
    }
    locker.unlock();
    if (FamilyRoute(nFamily).netTransport == NetTransport::Http) {
        StartNetJob();
        return;
    }
    bConnected = false;
    bNoAnswer = false;
    pSocket->abort();
    ConnectNet();
}

void ScanObj::StartUsbJob()
{
    // Claim the device first, then wait for a polling pass that had already
    // begun: the monitor skips its pass once it sees the claim.
    g_bUSBScanning = true;
    for (int i = 0; i < 15 && g_bMonitoring; ++i)
        Sleep(100);
    CloseScanHandle();
    for (int nTry = 0; nTry < 3 && !hUsb; ++nTry) {
        if (nTry > 0)
            Sleep(500);
        hUsb = OpenUsb(strPrinterNm);
    }
    if (!hUsb) {
        ReportStatus(ScanStatus_Error_NotConnect);
        g_bUSBScanning = false;
        return;
    }
    RunDriver(FamilyRoute(nFamily).usbDriver);
    g_bUSBScanning = false;
}

void ScanObj::StartNetJob()
{
    if (!IsIpAddress(strAddr)) {
        OutputString(strAddr);
        const QHostInfo host = QHostInfo::fromName(strAddr);
        if (host.addresses().isEmpty()) {
            ReportStatus(ScanStatus_Error_HostName);
            return;
        }
        strAddr = host.addresses().first().toString();
        OutputString(strAddr);
    }
    RunDriver(FamilyRoute(nFamily).netDriver);
}

void ScanObj::Scan()
{
    // Runs when the TCP connection is up, or for a USB job on its open pipe.
    if (!bUsb)
        bConnected = true;
    const TFamilyRoute &route = FamilyRoute(nFamily);
    RunDriver(bUsb ? route.usbDriver : route.netDriver);
}

void ScanObj::RunDriver(ScanDriver driver)
{
    m_pFamily.reset();
    m_nFinalReported = -1;
    const auto it = m_families.find(driver);
    if (it == m_families.end() || !it->second) {
        // A build without this family must still end the job visibly.
        OutputString(QStringLiteral("%1: no driver for family %2 in this build")
                         .arg(QLatin1String(ScanDriverName(driver)))
                         .arg(nFamily));
        ReportStatus(ScanStatus_Error_Param);
        CloseScanHandle();
        return;
    }
    m_pFamily = it->second();
    m_pFamily->Run(*this);
    HideDuplexWaitDlg();   // no prompt outlives its job
}

void ScanObj::Scan_M() { RunDriver(ScanDriver::M); }
void ScanObj::Scan_C() { RunDriver(ScanDriver::C); }
void ScanObj::Scan_L() { RunDriver(ScanDriver::L); }
void ScanObj::Scan_Net_L() { RunDriver(ScanDriver::Net_L); }
void ScanObj::Scan_K() { RunDriver(ScanDriver::K); }
void ScanObj::Scan_L_RGB() { RunDriver(ScanDriver::L_RGB); }
void ScanObj::Scan_Net_L_A4() { RunDriver(ScanDriver::Net_L_A4); }
void ScanObj::Scan_FennoA3() { RunDriver(ScanDriver::FennoA3); }
void ScanObj::Scan_jotta() { RunDriver(ScanDriver::jotta); }
