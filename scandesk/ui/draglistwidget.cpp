/*
 * Lets the user drag a row to another place in the same list, but only reports the move. The start
 * row is noted, the drop handler records the target row, and itemDroped(start, drop) is emitted
 * after QDrag::exec returns with a move. In the icon mode, rows are found by item text and the
 * drag starts through startDrag. In the check list, each row's identity is its ListCheckBox's
 * text, and mouseMoveEvent starts the drag once a box reports being pressed. Drops from any other
 * source are refused, and the drop handler accepts without calling the base class, so the rows
 * themselves stay where they are.
 */
#include "draglistwidget.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

#include "listcheckbox.h"

DragListWidget::DragListWidget(bool bCheckList, QWidget *parent) : QListWidget(parent), m_bCheckList(bCheckList)
{
    // Only the plain list gets the icon grid and extended selection; the check list keeps the
    // list-view defaults.
    if (!m_bCheckList) {
        setViewMode(QListView::IconMode);
        setIconSize(QSize(96, 96));
        setResizeMode(QListView::Adjust);
        setMinimumWidth(96);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setSpacing(10);
    }
    // The view mode and the movement switch dragging as they see fit: the
    // drag settings come last.
    setMovement(QListView::Static);
    setDragEnabled(true);
    setDefaultDropAction(Qt::MoveAction);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(true);
}

// Returns an empty string for a row that does not exist.
QString DragListWidget::IdentityOf(int nRow) const
{
    QListWidgetItem *pItem = item(nRow);
    if (!pItem)
        return QString();
    if (m_bCheckList) {
        if (auto *pBox = qobject_cast<ListCheckBox *>(itemWidget(pItem)))
            return pBox->text();
    }
    return pItem->text();
}

// Returns the first row whose identity matches, so duplicate texts all map to the first one; -1 if
// none matches.
int DragListWidget::GetItemIndex(const QString &strText) const
{
    for (int i = 0; i < count(); ++i)
        if (IdentityOf(i) == strText)
            return i;
    return -1;
}

void DragListWidget::mousePressEvent(QMouseEvent *event)
{
    if (!m_bCheckList && event->button() == Qt::LeftButton) {
        QListWidgetItem *pItem = itemAt(event->pos());
        // Notes the start row on a left press in the icon list; a press on empty space gives -1.
        m_nStart = pItem ? GetItemIndex(pItem->text()) : -1;
    }
    QListWidget::mousePressEvent(event);
}

void DragListWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (m_bCheckList) {
        // Clearing the pressed flag makes one press start only one drag. exec in RunDrag blocks
        // until the drop ends.
        for (int i = 0; i < count(); ++i) {
            auto *pBox = qobject_cast<ListCheckBox *>(itemWidget(item(i)));
            if (!pBox || !pBox->isPressed())
                continue;
            m_nStart = i;
            pBox->clearPressed();
            setCurrentRow(i);
            m_nDrop = -1;
            RunDrag(pBox->text());
            break;
        }
    }
    QListWidget::mouseMoveEvent(event);
}

void DragListWidget::startDrag(Qt::DropActions)
{
    // The check list starts its drags in mouseMoveEvent, so Qt's own drag start is ignored there.
    if (m_bCheckList || !currentItem())
        return;
    const QString strText = currentItem()->text();
    m_nStart = GetItemIndex(strText);
    if (m_nStart != -1)
        RunDrag(strText);
}

void DragListWidget::RunDrag(const QString &strText)
{
    // m_nDrop is reset first, so a drop target left from an earlier drag is never reported.
    m_nDrop = -1;
    auto *pMime = new QMimeData;
    pMime->setText(strText);
    auto *pDrag = new QDrag(this);
    pDrag->setMimeData(pMime);
    // Emits only for an accepted move in which both the start and the drop row are known.
    if (pDrag->exec(Qt::MoveAction, Qt::MoveAction) == Qt::MoveAction && m_nStart >= 0 && m_nDrop >= 0)
        emit itemDroped(m_nStart, m_nDrop);
}

void DragListWidget::AcceptOwnDrag(QDragMoveEvent *event)
{
    // Rows move only within this very list.
    if (event->source() == this) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DragListWidget::dragEnterEvent(QDragEnterEvent *event)
{
    AcceptOwnDrag(event);
}

void DragListWidget::dragMoveEvent(QDragMoveEvent *event)
{
    AcceptOwnDrag(event);
}

void DragListWidget::dropEvent(QDropEvent *event)
{
    if (event->source() != this || event->mimeData()->text().isEmpty() || count() == 0) {
        event->ignore();
        return;
    }
    QListWidgetItem *pItem = itemAt(event->pos());
    // A drop below the last item counts as the last row; with 5 rows that is row 4.
    m_nDrop = pItem ? GetItemIndex(IdentityOf(row(pItem))) : count() - 1;
    event->setDropAction(Qt::MoveAction);
    event->accept();
}
