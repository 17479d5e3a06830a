// Editing requests of the page list.
#include "pageeditor.h"

#include "logging.h"
#include "pageedit.h"
#include "rotateimagethread.h"

#include <QMutexLocker>

PageEditor::PageEditor(QObject *pParent) : QObject(pParent)
{
    // TImageInfo travels in rotateProgressReady from worker threads, and queued delivery needs the
    // type registered.
    qRegisterMetaType<TImageInfo>("TImageInfo");
}

PageEditor::~PageEditor()
{
    // Workers still waiting for a place see the cancel and return. The loop then waits for each
    // thread still alive.
    emit SendCancel_sig(true);
    for (const QPointer<RotateImageThread> &pWorker : qAsConst(m_workers)) {
        // A QPointer turns null once its worker has deleted itself after finishing.
        if (pWorker) {
            pWorker->wait();
            delete pWorker.data();
        }
    }
}

QImage PageEditor::Thumbnail(const QString &strPath)
{
    const QImage image(strPath);
    // A file Qt cannot read yields a null image instead of a thumbnail.
    if (image.isNull())
        return image;
    return image.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void PageEditor::setCurrentPage(int nIndex, const TImageInfo &info)
{
    m_nCurrent = nIndex;
    m_current = info;
}

bool PageEditor::CanEdit() const
{
    // An edit needs a current page (index not -1) and no running rotation batch.
    return m_nCurrent >= 0 && !m_bBusy;
}

void PageEditor::ReportPage(int nIndex, const TImageInfo &info)
{
    // Keeps the stored record in step when the changed page is the current one, so later edits use
    // its new size.
    if (nIndex == m_nCurrent)
        m_current = info;
    emit PageChanged_sig(nIndex, info, Thumbnail(info.strPath));
}

bool PageEditor::Crop(int nLeft, int nTop, int nWidth, int nHeight)
{
    if (!CanEdit())
        return false;
    OutputString(QStringLiteral("Crop()<------"));
    // The crop works on a copy, so m_current takes the new width and height only through
    // ReportPage after success.
    TImageInfo info = m_current;
    const bool bOk = CropBmp(info.strPath, nLeft, nTop, nWidth, nHeight, &info.nWidth, &info.nHeight);
    if (bOk)
        ReportPage(m_nCurrent, info);
    OutputString(QStringLiteral("Crop()----->"));
    return bOk;
}

bool PageEditor::StraightenRotate(int nDegree)
{
    // Zero is refused as a no-op, and the range check enforces the -45 to 45 limit.
    if (!CanEdit() || nDegree == 0 || nDegree < -45 || nDegree > 45)
        return false;
    OutputString(QStringLiteral("StraightenRotate()<------"));
    const bool bOk = StraightenBmp(m_current.strPath, nDegree);
    if (bOk)
        ReportPage(m_nCurrent, m_current);
    OutputString(QStringLiteral("StraightenRotate()----->"));
    return bOk;
}

void PageEditor::fillImgWhite(int nWipeType, int x, int y, int nWidth, int nHeight)
{
    if (!CanEdit())
        return;
    OutputString(QStringLiteral("fillImgWhite------>"));
    if (WipeBmp(m_current.strPath, nWipeType, x, y, nWidth, nHeight))
        ReportPage(m_nCurrent, m_current);
    OutputString(QStringLiteral("fillImgWhite()<-----"));
}

void PageEditor::recoveryImg()
{
    if (!CanEdit())
        return;
    OutputString(QStringLiteral("recoveryImg------>"));
    if (RestoreBmp(m_current.strPath))
        ReportPage(m_nCurrent, m_current);
    OutputString(QStringLiteral("<------recoveryImg"));
}

bool PageEditor::RotatePages(const QMap<int, TImageInfo> &pages, int nRotateType)
{
    if (m_bBusy || pages.isEmpty())
        return false;
    // Both flags are set before any worker starts, so CanEdit refuses the other edits during the
    // batch.
    m_bBusy = true;
    m_bRotating = true;
    {
        QMutexLocker lock(&m_mutex);
        m_nFinished = 0;
    }
    // Drops pointers to workers of earlier batches that have already deleted themselves.
    m_workers.removeAll(nullptr);
    const int nTotal = pages.size();
    emit RotateStarted_sig(nTotal);
    for (auto it = pages.constBegin(); it != pages.constEnd(); ++it) {
        // Each worker carries the page's list index (the map key) and the batch size, and both
        // come back with its result.
        auto *pWorker = new RotateImageThread(it.value(), nRotateType, it.key(), nTotal);
        connect(pWorker, &RotateImageThread::rotateProgressReady, this, &PageEditor::UpdateRotateProgress);
        connect(this, &PageEditor::SendCancel_sig, pWorker, &RotateImageThread::onReceiveCancel);
        m_workers.append(pWorker);
        pWorker->start();
    }
    return true;
}

void PageEditor::UpdateRotateProgress(bool bRotateResult, const TImageInfo &info, int nIndexInList, int nTotal)
{
    // After a cancel m_bRotating is false, so late results are not counted. A page that did rotate
    // is still reported below.
    if (m_bRotating) {
        int nFinished;
        {
            QMutexLocker lock(&m_mutex);
            nFinished = ++m_nFinished;
        }
        if (nFinished <= nTotal)
            emit RotateProgress_sig(nFinished, nTotal);
        // With 3 pages, the third result emits progress 3/3, then closes the batch and clears the
        // busy flag.
        if (nFinished == nTotal) {
            m_bBusy = false;
            m_bRotating = false;
            emit RotateFinished_sig();
        }
    }
    if (bRotateResult)
        ReportPage(nIndexInList, info);
}

void PageEditor::OnProgressCancel()
{
    // The flags are cleared without waiting for the workers, so new edits are allowed while they
    // wind down.
    emit SendCancel_sig(true);
    m_bBusy = false;
    m_bRotating = false;
}
