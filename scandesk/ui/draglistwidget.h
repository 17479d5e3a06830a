// A list whose rows the user reorders by dragging. The list never moves rows
// itself: it reports (start row, drop row) and the owner moves them. Two
// modes: the page list (icons, the item text is the row's identity) and the
// check list (each row carries a ListCheckBox whose text is its identity).
#pragma once

#include <QListWidget>

class DragListWidget : public QListWidget {
    Q_OBJECT
public:
    // bCheckList false: page list; true: check list.
    explicit DragListWidget(bool bCheckList, QWidget *parent = nullptr);

    // First row whose identity text equals strText; -1 when none.
    int GetItemIndex(const QString &strText) const;
    void SetStart(int nRow) { m_nStart = nRow; }

signals:
    void itemDroped(int nStart, int nDrop);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QString IdentityOf(int nRow) const;
    void AcceptOwnDrag(QDragMoveEvent *event);
    // Runs a move drag carrying strText; reports the move when it completes.
    void RunDrag(const QString &strText);

    bool m_bCheckList;
    int m_nStart = -1;
    int m_nDrop = -1;
};
