/*
 * Keeps the scanned pages as a thumbnail list with two parallel lists, m_records and m_names, that
 * every insert, move and delete changes at the same row. Arriving pages are counted against the
 * scanned total to end the waiting report. Deletions start a RemoveImageThread per page and hold
 * the rows busy until all have reported; m_savedPaths and g_bHasSavePicture track whose output is
 * current.
 */
#include "leftwidget.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidgetItem>
#include <QPainter>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

#include "appglobals.h"
#include "draglistwidget.h"
#include "logging.h"
#include "pageeditor.h"
#include "panebackground.h"
#include "removeimagethread.h"
#include "savebatch.h"
#include "saveimagedialog.h"
#include "scanobj.h"
#include "topwidget.h"
#include "uitranslation.h"
#include "xmessagebox.h"

int g_nHasAddImageIndex = 0;
bool g_bHasSavePicture = true;
bool g_bPushScan = false;
LeftWidget *g_pLeftWidget = nullptr;

namespace {
// Files the scan engine names, with any suffix: "yyyy-MM-dd-HH:mm:ss_NNN...".
const QRegularExpression kPageFile(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}-\\d{2}:\\d{2}:\\d{2}_\\d+"));

// The number after the last underscore, -1 when that is not an integer: "page_7" gives 7,
// "page_7b" gives -1; with no underscore the whole name is parsed.
int PageNumber(const QString &strName)
{
    bool bOk = false;
    const int n = strName.mid(strName.lastIndexOf(QLatin1Char('_')) + 1).toInt(&bOk);
    return bOk ? n : -1;
}
} // namespace

// m_pSaveDialog is declared before m_pSaveBatch, so it already exists when the save batch is given
// it; the list runs in page-list mode, where an item's text is the page name.
LeftWidget::LeftWidget(QWidget *parent)
    : QWidget(parent), m_pList(new DragListWidget(false, this)), m_pSaveDialog(new SaveImageDialog(this)),
      m_pSaveBatch(new SaveBatch(m_pSaveDialog, g_strDataPath, this)), m_pEditor(new PageEditor(this))
{
    setMinimumWidth(220);
    auto *pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pList);
    m_pList->setToolTip(UiText(172));
    connect(m_pList, &QListWidget::itemClicked, this, &LeftWidget::itemClicked_ListWidget);
    connect(m_pList, &DragListWidget::itemDroped, this, &LeftWidget::ImageListItemDroped);
    WireSaving();
    WireEditing();
}

QIcon LeftWidget::PageIcon(const QImage &page)
{
    if (page.isNull())
        return QIcon();
    // A thin frame, so that a white page shows on the light list.
    QPixmap thumb = QPixmap::fromImage(page.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    QPainter painter(&thumb);
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(thumb.rect().adjusted(0, 0, -1, -1));
    painter.end();
    return QIcon(thumb);
}

QString LeftWidget::PageName(const QString &strPath)
{
    const QString strFile = QFileInfo(strPath).fileName();
    // Only a lower-case ".bmp" is removed: "a.bmp" gives "a", while "a.BMP" and "a.jpg" stay
    // whole.
    return strFile.endsWith(QLatin1String(".bmp")) ? strFile.chopped(4) : strFile;
}

int LeftWidget::InsertRow(const tagTImageInfo &info) const
{
    // A manual-duplex back page goes right after the front page it belongs to.
    if (info.nInsertPage > 0) {
        // Searches from the end for the page numbered one below nInsertPage: for 4 the new page
        // goes right after the last "..._3"; with no such page, or nInsertPage 0, it is appended.
        for (int i = m_names.size() - 1; i >= 0; --i)
            if (PageNumber(m_names[i]) == info.nInsertPage - 1)
                return i + 1;
    }
    return m_names.size();
}

void LeftWidget::AddImage(QVariant var)
{
    OutputString(QStringLiteral("LeftWidget::AddImage()<-------"));
    const tagTImageInfo info = var.value<tagTImageInfo>();
    if (info.bKeep) {
        const QString strName = PageName(info.strPath);
        auto *pItem = new QListWidgetItem(PageIcon(QImage(info.strPath)), strName);
        pItem->setToolTip(strName);
        pItem->setSizeHint(QSize(180, 120));
        const int nRow = InsertRow(info);
        m_pList->insertItem(nRow, pItem);
        m_pList->scrollToBottom();
        // Record and name go in at the item's row, keeping the three lists aligned.
        m_records.insert(nRow, info);
        m_names.insert(nRow, strName);
        MarkUnsaved(info.strPath);
        // The newest page is shown as it arrives, unless an edit or a save
        // holds the rows.
        if (!m_bBusy) {
            m_pList->setCurrentRow(nRow, QItemSelectionModel::ClearAndSelect);
            ShowRow(nRow);
        }
    }
    CountArrivedPage();
    OutputString(QStringLiteral("LeftWidget::AddImage()------>"));
}

void LeftWidget::PageLost(QString strFile)
{
    OutputString(QStringLiteral("page not converted: %1").arg(strFile));
    CountArrivedPage();
}

void LeftWidget::CountArrivedPage()
{
    ++g_nHasAddImageIndex;
    if (!m_bWaiting)
        return;
    // With 3 pages scanned, the second arrival reports page 3 as next; the third reaches the
    // total, ends the wait and reports ScanStatus_OK.
    if (g_nHasAddImageIndex >= g_nHasScanImageIndex) {
        m_bWaiting = false;
        emit ScanStatus_sig(ScanStatus_OK, 0);
    } else {
        emit ScanStatus_sig(TopWidget::kReportPageOf, g_nHasAddImageIndex + 1);
    }
}

void LeftWidget::itemClicked_ListWidget(QListWidgetItem *)
{
    ShowRow(m_pList->currentRow());
}

void LeftWidget::ShowRow(int nRow)
{
    // Any row outside the records, such as -1 once the last page is gone, clears the editor, the
    // image and the information with an empty record.
    if (nRow < 0 || nRow >= m_records.size()) {
        m_pEditor->setCurrentPage(-1, tagTImageInfo());
        emit SetImage_sig(QString());
        emit SetImageInfo_sig(QVariant::fromValue(tagTImageInfo()));
        return;
    }
    m_pList->setCurrentRow(nRow);
    m_pEditor->setCurrentPage(nRow, m_records[nRow]);
    emit SetImage_sig(m_records[nRow].strPath);
    emit SetImageInfo_sig(QVariant::fromValue(m_records[nRow]));
}

void LeftWidget::ImageListItemDroped(int nFrom, int nTo)
{
    const int nCount = m_pList->count();
    // Ignores a drop on the start row, out-of-range rows, and a drag of the last row onto itself
    // or beyond, which would change nothing.
    if (nFrom == nTo || nFrom < 0 || nTo < 0 || nFrom >= nCount || (nFrom == nCount - 1 && nTo >= nFrom))
        return;
    // The selected pages move together, in their selection order.
    QList<int> rows;
    for (QListWidgetItem *pItem : m_pList->selectedItems())
        rows << m_pList->row(pItem);
    if (!rows.contains(nFrom))
        rows = {nFrom};
    QList<QListWidgetItem *> items;
    QList<tagTImageInfo> records;
    QStringList names;
    for (int nRow : rows) {
        items << m_pList->item(nRow);
        records << m_records[nRow];
        names << m_names[nRow];
    }
    QList<int> descending = rows;
    // Taken out from the highest row down, so each removal leaves the lower row numbers valid;
    // takeItem keeps the items for reinsertion.
    std::sort(descending.begin(), descending.end(), std::greater<int>());
    for (int nRow : descending) {
        m_pList->takeItem(nRow);
        m_records.removeAt(nRow);
        m_names.removeAt(nRow);
    }
    // The drop row applies to the shortened list, clamped to its end: in 5 rows, moving row 1 to
    // row 4 leaves 4 rows, then inserts it at the end.
    int nAt = std::min(nTo, static_cast<int>(m_names.size()));
    m_pList->clearSelection();
    for (int i = 0; i < items.size(); ++i, ++nAt) {
        m_pList->insertItem(nAt, items[i]);
        m_records.insert(nAt, records[i]);
        m_names.insert(nAt, names[i]);
        items[i]->setSelected(true);
    }
    m_pList->setCurrentItem(items.first(), QItemSelectionModel::Current);
    // Edits address the page by its new row.
    const int nCurrent = m_pList->currentRow();
    m_pEditor->setCurrentPage(nCurrent, m_records.value(nCurrent));
    // A file merged before holds the pages in their old order.
    m_savedPaths.clear();
    g_bHasSavePicture = false;
}

void LeftWidget::MarkSaved(const QStringList &paths)
{
    for (const QString &strPath : paths)
        m_savedPaths.insert(strPath);
    // Recomputed over all records, so MarkSaved({}) after a deletion can set the flag again when
    // only saved pages remain; an empty list counts as saved.
    g_bHasSavePicture = std::all_of(m_records.cbegin(), m_records.cend(),
                                    [this](const tagTImageInfo &info) { return m_savedPaths.contains(info.strPath); });
}

void LeftWidget::MarkUnsaved(const QString &strPath)
{
    m_savedPaths.remove(strPath);
    g_bHasSavePicture = false;
}

void LeftWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete)
        DeleteSelectedItems();
    else
        QWidget::keyPressEvent(event);
}

void LeftWidget::DeleteSelectedItems()
{
    if (m_bBusy)
        return;
    QList<int> rows;
    for (QListWidgetItem *pItem : m_pList->selectedItems())
        rows << m_pList->row(pItem);
    if (rows.isEmpty() || XMessageBox(UiText(78), 1) != 1)
        return;
    DeleteRows(rows);
}

void LeftWidget::DeleteAllItem()
{
    // Refused while rows are busy, while the top pane is not idle, while pages are still arriving,
    // or when the list is empty.
    if (m_bBusy || (m_scanIdle && !m_scanIdle()) || m_bWaiting || m_pList->count() == 0)
        return;
    if (XMessageBox(UiText(79), 1) != 1)
        return;
    QList<int> rows;
    for (int i = 0; i < m_pList->count(); ++i)
        rows << i;
    DeleteRows(rows);
}

void LeftWidget::DeleteRows(QList<int> rows)
{
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    m_bBusy = true;
    m_nRemoved = 0;
    // No cancel button, as the cancel text is empty; m_bBusy holds the rows until the last removal
    // reports.
    m_pProgress = new QProgressDialog(UiText(283), QString(), 0, rows.size(), this);
    m_pProgress->setWindowTitle(UiDisplay(g_strTitle));
    m_pProgress->setMinimumDuration(0);
    m_pProgress->setAttribute(Qt::WA_DeleteOnClose);
    // Rows after the first deleted one that stay: the selection lands there.
    const int nLastItems = m_pList->count() - rows.last() - 1 - (rows.size() - 1);
    for (int nRow : rows)
        DeleteItem(m_names[nRow], rows.size(), nLastItems);
}

void LeftWidget::DeleteItem(const QString &strName, int nTotal, int nLastItems)
{
    // Looked up by name because each deletion shifts the later rows; a name already gone is
    // skipped.
    const int nRow = m_names.indexOf(strName);
    if (nRow < 0)
        return;
    delete m_pList->takeItem(nRow);
    const QString strPath = m_records[nRow].strPath;
    m_records.removeAt(nRow);
    m_names.removeAt(nRow);
    m_savedPaths.remove(strPath);
    MarkSaved({});
    auto *pWorker = new RemoveImageThread(strPath, nTotal, nLastItems);
    connect(pWorker, &RemoveImageThread::removeProgressReady, this, &LeftWidget::UpdateRemoveProgress);
    pWorker->start();
}

void LeftWidget::UpdateRemoveProgress(int nTotal, int nLastItems)
{
    int nDone;
    {
        QMutexLocker locker(&m_mutex);
        nDone = ++m_nRemoved;
    }
    if (m_pProgress) {
        m_pProgress->setLabelText(QStringLiteral("%1  %2/%3").arg(UiText(283)).arg(nDone).arg(nTotal));
        m_pProgress->setValue(nDone);
    }
    // Only the report that brings the count to the total closes the dialog, frees the rows and
    // shows a page.
    if (nDone < nTotal)
        return;
    if (m_pProgress)
        m_pProgress->close();
    m_pProgress = nullptr;
    m_bBusy = false;
    const int nCount = m_pList->count();
    ShowRow(nCount == 0 ? -1 : std::min(nCount - 1, nCount - nLastItems));
}

QProgressDialog *LeftWidget::OpenProgress(const QString &strLabel, int nTotal, std::function<void()> onCancel)
{
    auto *pDialog = new QProgressDialog(strLabel, UiText(36), 0, nTotal, this);
    pDialog->setWindowTitle(UiDisplay(g_strTitle));
    pDialog->setWindowModality(Qt::WindowModal);
    pDialog->setFixedSize(300, 120);
    pDialog->setMinimumDuration(0);
    // Neither closes nor resets at the maximum; the caller closes it through CloseProgress, which
    // also clears the pointer it holds.
    pDialog->setAutoClose(false);
    pDialog->setAutoReset(false);
    pDialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(pDialog, &QProgressDialog::canceled, this, std::move(onCancel));
    pDialog->setValue(0);
    return pDialog;
}

void LeftWidget::CloseProgress(QProgressDialog *&pDialog)
{
    if (!pDialog)
        return;
    // Closing is not a cancel.
    pDialog->disconnect(this);
    pDialog->close();
    pDialog = nullptr;
}

void LeftWidget::DeleteAllItem2()
{
    QStringList paths;
    for (const tagTImageInfo &info : m_records)
        paths << info.strPath;
    const QDir folder(g_strDataPath);
    // Hidden files are included; every engine-named file in the data folder goes, listed or not,
    // and removeDuplicates keeps a listed one from being removed twice.
    for (const QString &strFile : folder.entryList(QDir::Files | QDir::Hidden))
        if (kPageFile.match(strFile).hasMatch())
            paths << folder.filePath(strFile);
    paths.removeDuplicates();
    for (const QString &strPath : paths)
        (new RemoveImageThread(strPath, 0, 0))->start();
    m_pList->clear();
    m_records.clear();
    m_names.clear();
    m_savedPaths.clear();
    ShowRow(-1);
}

void LeftWidget::paintEvent(QPaintEvent *)
{
    PaintPaneBackground(this, QColor(246, 241, 240), QColor(246, 241, 240));
}
