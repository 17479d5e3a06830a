// The movable, resizable selection frame of the crop and wipe overlays.
// Dragging inside moves it (kept inside the overlay); dragging an edge or
// corner resizes it, and a step that would leave the overlay is dropped.
// With the restraint on, an edge drag changes both sides by the same
// number of pixels, the other one about its centre.
#pragma once

#include <QFrame>

class CutDialog : public QFrame {
    Q_OBJECT
public:
    // Placed at 20, 20 with half the parent's size.
    explicit CutDialog(QWidget *pParent);

    void setRestraint(bool bRestraint) { m_bRestraint = bRestraint; }
    bool Restraint() const { return m_bRestraint; }

    // The frame rectangle (in the parent's coordinates) after a drag step
    // from the reference point to mousePoint (in the frame's coordinates),
    // by the edge flags of the press.
    QRect getResizeGem(QRect oldGeo, QPoint mousePoint) const;

protected:
    void mousePressEvent(QMouseEvent *pEvent) override;
    void mouseReleaseEvent(QMouseEvent *pEvent) override;
    void mouseMoveEvent(QMouseEvent *pEvent) override;
    void moveEvent(QMoveEvent *pEvent) override;
    void resizeEvent(QResizeEvent *pEvent) override;
    void paintEvent(QPaintEvent *pEvent) override;

private:
    void UpdateEdges(QPoint pos);

    class QLabel *m_pInside;
    bool m_bRestraint = false;
    bool m_bPressed = false;
    QPoint m_pointRef;
    bool m_bLeft = false;
    bool m_bRight = false;
    bool m_bTop = false;
    bool m_bBottom = false;
};
