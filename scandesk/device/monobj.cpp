#include "monobj.h"

#include <QTimerEvent>

#include "common.h"
#include "logging.h"
#include "pushread.h"
#include "scannertable.h"
#include "scanobj.h"
#include "usbcontext.h"

namespace {
constexpr int kPollIntervalMs = 3000;
constexpr int kStateIdle = 1;
} // namespace

MonObj::MonObj(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<TPushJob>();
    if (!g_bSDKWeb)
        m_nTimerId = startTimer(kPollIntervalMs, Qt::CoarseTimer);
}

MonObj::~MonObj()
{
    if (m_nTimerId != 0)
        killTimer(m_nTimerId);
}

void MonObj::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_nTimerId)
        Poll();
}

void MonObj::Poll()
{
    if (!GetUsbContext()) {
        OutputString(QStringLiteral("libusb_init() = false"), 3);
        return;
    }
    // Each side raises its own flag before it looks at the other's, so the
    // monitor and a starting job never hold one device at once.
    if (g_bUSBScanning)
        return;
    g_bMonitoring = true;
    if (!g_bUSBScanning) {
        OutputString(QStringLiteral("push scan monitor <--------"), 0);
        ReadPushCommands([this](const QString &strModel, const unsigned char *pCmd, int nLen) {
            HandleCommand(strModel, pCmd, nLen);
        });
        OutputString(QStringLiteral("push scan monitor -------->"), 0);
    }
    g_bMonitoring = false;
}

bool MonObj::HandleCommand(const QString &strModel, const unsigned char *pCmd, int nLen)
{
    TScannerInfo info;
    if (!GetScannerInfo(strModel, info))
        return false;
    TPushJob job;
    if (!TranslatePushCommand(pCmd, nLen, info.nFamily, info.wPid, m_last, job))
        return false;
    // A command that finds the application busy is consumed: the user presses again.
    if (!m_pScanState || *m_pScanState != kStateIdle || g_bPushScanSaving)
        return false;
    m_last = job.preset;
    emit PushScan_sig(strModel, job);
    return true;
}
