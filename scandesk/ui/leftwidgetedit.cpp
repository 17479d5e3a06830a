// The left pane's editing side: rotate, crop, straighten, wipe and restore
// requests handed to the page editor, its rotation progress shown, and each
// changed page's record, thumbnail and view brought up to date.
#include "leftwidget.h"

#include <QListWidgetItem>
#include <QMap>
#include <QPixmap>
#include <QProgressDialog>

#include "draglistwidget.h"
#include "pageeditor.h"
#include "uitranslation.h"

void LeftWidget::WireEditing()
{
    connect(m_pEditor, &PageEditor::PageChanged_sig, this, &LeftWidget::ChangeItem);
    connect(m_pEditor, &PageEditor::RotateStarted_sig, this, [this](int nTotal) {
        // Rows must keep their places until every rotation has reported.
        m_bBusy = true;
        m_pRotateProgress = OpenProgress(UiText(115), nTotal, [this] {
            m_pEditor->OnProgressCancel();
            CloseProgress(m_pRotateProgress);
            m_bBusy = false;
        });
    });
    connect(m_pEditor, &PageEditor::RotateProgress_sig, this, [this](int nFinished, int) {
        if (m_pRotateProgress)
            m_pRotateProgress->setValue(nFinished);
    });
    connect(m_pEditor, &PageEditor::RotateFinished_sig, this, [this] {
        CloseProgress(m_pRotateProgress);
        m_bBusy = false;
    });
}

void LeftWidget::RotateSelectedItems()
{
    if (m_bBusy)
        return;
    QMap<int, TImageInfo> pages;
    for (QListWidgetItem *pItem : m_pList->selectedItems()) {
        const int nRow = m_pList->row(pItem);
        if (nRow >= 0 && nRow < m_records.size())
            pages.insert(nRow, m_records[nRow]);
    }
    // A current page without a selection (the keyboard's) is turned alone.
    const int nCurrent = m_pList->currentRow();
    if (pages.isEmpty() && nCurrent >= 0 && nCurrent < m_records.size())
        pages.insert(nCurrent, m_records[nCurrent]);
    if (!pages.isEmpty())
        m_pEditor->RotatePages(pages, 1);
}

void LeftWidget::RotateAll(int nRotateType)
{
    if (m_bBusy || m_records.isEmpty())
        return;
    QMap<int, TImageInfo> pages;
    for (int i = 0; i < m_records.size(); ++i)
        pages.insert(i, m_records[i]);
    m_pEditor->RotatePages(pages, nRotateType);
}

void LeftWidget::StraightenRotate(int nDegree)
{
    if (!m_bBusy)
        m_pEditor->StraightenRotate(nDegree);
}

void LeftWidget::Crop(int nLeft, int nTop, int nWidth, int nHeight)
{
    if (!m_bBusy)
        m_pEditor->Crop(nLeft, nTop, nWidth, nHeight);
}

void LeftWidget::fillImgWhite(int nWipeType, int x, int y, int nWidth, int nHeight)
{
    if (!m_bBusy)
        m_pEditor->fillImgWhite(nWipeType, x, y, nWidth, nHeight);
}

void LeftWidget::recoveryImg()
{
    if (!m_bBusy)
        m_pEditor->recoveryImg();
}

void LeftWidget::ChangeItem(int nIndex, const TImageInfo &info, const QImage &thumbnail)
{
    // A late report of a cancelled batch may name a row that moved since.
    if (nIndex < 0 || nIndex >= m_records.size() || m_records[nIndex].strPath != info.strPath)
        return;
    m_records[nIndex] = info;
    if (QListWidgetItem *pItem = m_pList->item(nIndex))
        pItem->setIcon(PageIcon(thumbnail));
    MarkUnsaved(info.strPath);
    if (nIndex == m_pList->currentRow())
        ShowRow(nIndex);
}
