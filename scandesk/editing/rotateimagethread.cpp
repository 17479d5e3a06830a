// Rotation workers and their admission.
#include "rotateimagethread.h"

#include "logging.h"
#include "pageedit.h"

// Shared by all workers of every batch. Each successful WaitForTurn adds one and run() takes it
// back.
std::atomic<int> g_nRotateImgThreadNum{0};

namespace {
enum { kMaxWorking = 4, kWaitMs = 500 };
}

RotateImageThread::RotateImageThread(const TImageInfo &info, int nRotateType, int nIndexInList, int nTotal, QObject *pParent)
    : QThread(pParent), m_info(info), m_nRotateType(nRotateType), m_nIndexInList(nIndexInList), m_nTotal(nTotal)
{
    // The worker frees itself when its thread finishes, so PageEditor holds it only through a
    // QPointer.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

bool RotateImageThread::Rotate(TImageInfo &info, int nRotateType, const std::atomic<bool> *pCancel)
{
    if (!RotateBmp(info.strPath, nRotateType, pCancel))
        return false;
    if (nRotateType != Rotate_180)
        std::swap(info.nWidth, info.nHeight);
    return true;
}

void RotateImageThread::onReceiveCancel(bool isCancel)
{
    if (isCancel)
        m_bCancel = true;
}

bool RotateImageThread::WaitForTurn()
{
    for (;;) {
        if (m_bCancel)
            return false;
        // The test and the increment are one step.
        int n = g_nRotateImgThreadNum.load();
        while (n < kMaxWorking) {
            // On failure compare_exchange_weak reloads n, so the loop retries until it takes a
            // place or the count reaches four.
            if (g_nRotateImgThreadNum.compare_exchange_weak(n, n + 1))
                return true;
        }
        OutputString(QStringLiteral("msleep(500)"));
        // While all four places are taken, the cancel flag is checked every 500 ms.
        msleep(kWaitMs);
    }
}

void RotateImageThread::run()
{
    if (!WaitForTurn())
        return;
    const bool bOk = Rotate(m_info, m_nRotateType, &m_bCancel);
    // A page rotated just before the cancel is still reported, so that its
    // record follows the file.
    if (bOk || !m_bCancel)
        emit rotateProgressReady(bOk, m_info, m_nIndexInList, m_nTotal);
    // Gives the place back. This line is only reached after WaitForTurn took one.
    --g_nRotateImgThreadNum;
}
