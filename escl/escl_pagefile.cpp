/*
 * Writes one scanned page to a file of the requested type by handing it to SaveImageThread. Start
 * saves the image as a BMP named after the target, fills the worker's parameters and starts it.
 * The worker's progress signal is queued back to this object's thread and lands in OnSaved, which
 * joins and deletes the worker, removes the BMP and emits Written. The destructor cancels and
 * joins a save that is still running.
 */
#include "escl_pagefile.h"

#include <QFile>

#include "appglobals.h"
#include "saveimagethread.h"
#include "uitext.h"

namespace {
// The UI text of a resolution, which the save code reads the page's dpi from.
QString ResolutionText(int nDpi)
{
    // Returns the first listed text whose resolution equals nDpi; any other dpi gets the text of
    // row 19.
    for (int nRow : {17, 18, 176, 19, 128, 20, 21}) {
        if (GetResolution(GetString(nRow)) == nDpi)
            return GetString(nRow);
    }
    return GetString(19);
}

// The save kind (UI text of the file type) of a MIME type.
QString KindOf(const QString &strFormat)
{
    if (strFormat == QLatin1String("image/png"))
        return GetString(108);
    if (strFormat == QLatin1String("application/pdf"))
        return GetString(110);
    // Any MIME type other than PNG and PDF takes this kind.
    return GetString(109);
}
} // namespace

EsclPageFile::EsclPageFile(QObject *parent) : QObject(parent) {}

EsclPageFile::~EsclPageFile()
{
    if (m_pThread) {
        m_pThread->onReceiveCancel(true);
        m_pThread->wait();
        delete m_pThread;
    }
    if (!m_strBmp.isEmpty())
        QFile::remove(m_strBmp);
}

bool EsclPageFile::Start(const QImage &page, int nDpi, const QString &strFormat, const QString &strTarget)
{
    // Example: a target of page1.pdf uses page1.pdf.bmp beside it.
    m_strBmp = strTarget + QStringLiteral(".bmp");
    if (!page.save(m_strBmp, "BMP")) {
        QFile::remove(m_strBmp);
        m_strBmp.clear();
        return false;
    }
    tagSaveImagePara para;
    para.strSource = m_strBmp;
    para.strTarget = strTarget;
    para.strKind = KindOf(strFormat);
    para.page.strPath = m_strBmp;
    para.page.strResolution = ResolutionText(nDpi);
    para.page.nWidth = page.width();
    para.page.nHeight = page.height();
    para.page.nDpi = static_cast<quint32>(nDpi);
    m_pThread = new SaveImageThread;
    m_pThread->SetSaveInfo(para);
    connect(m_pThread, &SaveImageThread::saveProgressReady, this,
            [this](int nIndex, int nResult) { OnSaved(nIndex, nResult); }, Qt::QueuedConnection);
    m_pThread->start();
    return true;
}

void EsclPageFile::OnSaved(int, int nResult)
{
    // Joined before deletion so the thread object is never destroyed while it still runs.
    m_pThread->wait();
    delete m_pThread;
    m_pThread = nullptr;
    QFile::remove(m_strBmp);
    m_strBmp.clear();
    // Only a result of 1 counts as written.
    emit Written(nResult == 1);
}
