#include "monobj.h"

#include <QTimerEvent>

#include "appglobals.h"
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

bool MonObj::IsIdle() const
{
    return m_pScanState && *m_pScanState == kStateIdle && !g_bPushScanSaving;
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
    // A command is read only when it can be taken: while a job or a push
    // save runs, the button press waits in the device.
    if (!IsIdle())
        return;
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
    // Busy since the pass began: the command is consumed; the user presses again.
    if (!IsIdle())
        return false;
    m_last = job.preset;
    emit PushScan_sig(strModel, job);
    return true;
}
