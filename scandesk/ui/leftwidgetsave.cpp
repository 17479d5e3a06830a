// The left pane's save side: the save dialog shown with the listed pages,
// its choice run as a save batch with a progress dialog, and the saved pages
// taken off the list when the user asked for it.
#include "leftwidget.h"

#include <QProgressDialog>
#include <QSet>

#include "autosave.h"
#include "appglobals.h"
#include "logging.h"
#include "savebatch.h"
#include "saveimagedialog.h"
#include "scanobj.h"
#include "uitext.h"
#include "uitranslation.h"
#include "xmessagebox.h"

void LeftWidget::WireSaving()
{
    connect(m_pSaveDialog, &SaveImageDialog::SaveImageSig, this, &LeftWidget::saveImageFile);
    connect(m_pSaveBatch, &SaveBatch::progress_sig, this, &LeftWidget::UpdateSaveProgress);
    connect(m_pSaveBatch, &SaveBatch::finished_sig, this,
            [this](int nResult, bool bDeleteAfter, const QStringList &savedPages, const QStringList &) {
                SaveFinished(nResult, bDeleteAfter, savedPages);
            });
}

void LeftWidget::ShowSaveDialog()
{
    if (m_pSaveBatch->IsRunning()) {
        XMessageBox(UiText(136), 0);
        return;
    }
    if (m_bBusy || m_names.isEmpty())
        return;
    if (g_bSDKWeb) {
        SDKWebAutoSave();
        return;
    }
    m_pSaveDialog->setFileList(m_names);
    m_pSaveDialog->show();
}

void LeftWidget::SDKWebAutoSave()
{
    SaveChoice choice;
    if (!EmbeddedSaveChoice(g_strSavePathSDKWeb, choice)) {
        OutputString(QStringLiteral("SDKWebAutoSave: no folder, name or format in %1").arg(g_strSavePathSDKWeb));
        XMessageBox(UiText(124), 0);
        return;
    }
    if (const int nText = StartSave(choice, m_records, true))
        XMessageBox(UiText(nText), 0);
}

void LeftWidget::saveImageFile(QString path, QString formatText, QString strLang, bool isCheckOpen, bool isCheckPdf,
                               bool isCheckDelete, QString strFileName)
{
    if (m_pSaveBatch->IsRunning() || m_bBusy) {
        XMessageBox(UiText(136), 0);
        return;
    }
    // The chosen names in the dialog's order; a name no longer listed (deleted
    // while the dialog was open) is skipped.
    QList<TImageInfo> pages;
    for (const QString &strName : m_pSaveDialog->ChosenNames()) {
        const int nRow = m_names.indexOf(strName);
        if (nRow >= 0)
            pages << m_records[nRow];
    }
    SaveChoice choice;
    choice.strFolder = path;
    choice.strFormat = formatText;
    choice.strLang = strLang;
    choice.bOpenFolder = isCheckOpen;
    choice.bMerge = isCheckPdf;
    choice.bDeleteAfter = isCheckDelete;
    choice.strFileName = strFileName;
    choice.tiffCompression = m_pSaveDialog->CurrentTiffCompression();
    const int nText = StartSave(choice, pages, false);
    if (nText == 0)
        return;
    if (nText == 124 || nText == 195) {
        XInformationBox(UiText(nText));
        m_pSaveDialog->show();
        return;
    }
    XMessageBox(UiText(nText), 0);
}

int LeftWidget::StartSave(const SaveChoice &choice, const QList<TImageInfo> &pages, bool bEmbedded)
{
    // Deleting and editing wait until every report is in.
    m_bBusy = true;
    const int nStart = m_pSaveBatch->Start(choice, pages, false, bEmbedded);
    if (nStart == SaveBatch::Started) {
        // Page numbering starts again after a save, though never within a
        // running job (its manual-duplex pages count on it).
        if (!m_scanIdle || m_scanIdle())
            g_nFileIndex = 1;
        m_pSaveProgress = OpenProgress(QStringLiteral("%1  %2/%3").arg(UiText(136)).arg(1).arg(pages.size()),
                                       pages.size(), [this] { m_pSaveBatch->Cancel(); });
        return 0;
    }
    m_bBusy = false;
    return nStart == SaveBatch::NothingToDo ? 0 : nStart;
}

void LeftWidget::UpdateSaveProgress(int nDone, int nTotal)
{
    if (!m_pSaveProgress)
        return;
    m_pSaveProgress->setMaximum(nTotal);
    m_pSaveProgress->setLabelText(QStringLiteral("%1  %2/%3").arg(UiText(136)).arg(nDone).arg(nTotal));
    m_pSaveProgress->setValue(nDone);
}

void LeftWidget::PushScanStart(const TPushJob &job)
{
    m_push = job;
    m_bPushJob = true;
    m_pagesBeforePush = QSet<QString>(m_names.cbegin(), m_names.cend());
}

void LeftWidget::PushScanEnd()
{
    if (!m_bPushJob)
        return;
    m_bPushJob = false;
    PushScanAutoSave();
}

void LeftWidget::PushScanAutoSave()
{
    if (g_bHasAbortScan)
        return;
    if (m_pSaveBatch->IsRunning() || m_bBusy) {
        OutputString(QStringLiteral("push scan: not saved, another save or edit is running"));
        return;
    }
    QList<TImageInfo> pages;
    for (int i = 0; i < m_records.size(); ++i)
        if (!m_pagesBeforePush.contains(m_names[i]))
            pages << m_records[i];
    if (pages.isEmpty())
        return;
    g_bPushScanSaving = true;
    pages = PushScanSaveOrder(pages, m_push.preset.strSource == GetString(38));
    SaveChoice choice = PushScanSaveChoice(m_pSaveDialog->CurrentFolder(), m_push.strFileType,
                                           m_pSaveDialog->IsOpenFolder(), m_pSaveDialog->IsDeleteAfter(),
                                           m_push.preset.bMerge, pages);
    choice.tiffCompression = m_pSaveDialog->CurrentTiffCompression();
    m_bBusy = true;
    m_bPushSave = true;
    const int nStart = m_pSaveBatch->Start(choice, pages, true);
    if (nStart == SaveBatch::Started) {
        m_pSaveProgress = OpenProgress(QStringLiteral("%1  %2/%3").arg(UiText(136)).arg(1).arg(pages.size()),
                                       pages.size(), [this] { m_pSaveBatch->Cancel(); });
        return;
    }
    m_bBusy = false;
    m_bPushSave = false;
    g_bPushScanSaving = false;
    if (nStart != SaveBatch::NothingToDo)
        XMessageBox(UiText(nStart), 0);
}

void LeftWidget::SaveFinished(int nResult, bool bDeleteAfter, const QStringList &savedPages)
{
    CloseProgress(m_pSaveProgress);
    m_bBusy = false;
    // A page counts as saved only when its file was written: closing asks
    // about the others before their files go.
    MarkSaved(savedPages);
    // Exactly the pages whose output was written leave the list.
    if (bDeleteAfter) {
        const QSet<QString> saved(savedPages.cbegin(), savedPages.cend());
        QList<int> rows;
        for (int i = 0; i < m_records.size(); ++i)
            if (saved.contains(m_records[i].strPath))
                rows << i;
        if (!rows.isEmpty())
            DeleteRows(rows);
    }
    // A push scan that saved says nothing; any other batch, and a push scan
    // whose save failed, says how it went.
    const bool bPushSave = m_bPushSave;
    m_bPushSave = false;
    g_bPushScanSaving = false;
    if (bPushSave && nResult >= 0)
        return;
    XInformationBox(UiText(SaveResultText(nResult)));
}
