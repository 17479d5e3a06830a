// Selection frame gestures.
#include "cutdialog.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <cstdlib>

namespace {
// kEdge: a press within 4 px of a border counts as grabbing that edge. kMinSize: the least width
// and height, in pixels, a resize may leave.
enum { kEdge = 4, kMinSize = 20 };
}

CutDialog::CutDialog(QWidget *pParent) : QFrame(pParent)
{
    setWindowFlags(Qt::FramelessWindowHint);
    // Tracking delivers move events with no button down, so UpdateEdges can set the cursor while
    // hovering.
    setMouseTracking(true);
    setMinimumSize(kMinSize, kMinSize);
    // The label fills the frame (resized in resizeEvent) but lets mouse events through to the
    // frame.
    m_pInside = new QLabel(this);
    m_pInside->setAttribute(Qt::WA_TranslucentBackground);
    m_pInside->setAttribute(Qt::WA_TransparentForMouseEvents);
    // pParent is dereferenced here, so it must not be null.
    setGeometry(20, 20, pParent->width() / 2, pParent->height() / 2);
}

void CutDialog::UpdateEdges(QPoint pos)
{
    // For a frame 200 px wide, x = 197 gives |197 - 199| = 2 ≤ 4, so m_bRight is set. Both a left
    // and a right flag can be set only when the frame is at most 8 px wide.
    m_bLeft = std::abs(pos.x()) <= kEdge;
    m_bRight = std::abs(pos.x() - (width() - 1)) <= kEdge;
    m_bTop = std::abs(pos.y()) <= kEdge;
    m_bBottom = std::abs(pos.y() - (height() - 1)) <= kEdge;
    const bool bHorizontal = m_bLeft || m_bRight;
    const bool bVertical = m_bTop || m_bBottom;
    // No edge means move; one axis gives a straight resize cursor; a corner gives the diagonal
    // that matches it.
    if (!bHorizontal && !bVertical)
        setCursor(Qt::SizeAllCursor);
    else if (!bHorizontal)
        setCursor(Qt::SizeVerCursor);
    else if (!bVertical)
        setCursor(Qt::SizeHorCursor);
    else if ((m_bLeft && m_bTop) || (m_bRight && m_bBottom))
        setCursor(Qt::SizeFDiagCursor);
    else
        setCursor(Qt::SizeBDiagCursor);
}

QRect CutDialog::getResizeGem(QRect oldGeo, QPoint mousePoint) const
{
    // dx and dy are measured from the press point, or from where the last right/bottom step moved
    // the reference.
    const int dx = mousePoint.x() - m_pointRef.x();
    const int dy = mousePoint.y() - m_pointRef.y();
    int x1, y1, x2, y2;
    oldGeo.getCoords(&x1, &y1, &x2, &y2);
    const bool bHorizontal = m_bLeft || m_bRight;
    const bool bVertical = m_bTop || m_bBottom;
    if (bHorizontal && bVertical) {
        // A corner follows only movements along its own diagonal.
        const bool bFalling = (m_bLeft && m_bTop) || (m_bRight && m_bBottom);
        // A top-left or bottom-right corner needs dx and dy of the same sign, both nonzero. The
        // other two corners need opposite signs; anything else leaves the frame unchanged.
        if (bFalling ? dx * dy < 1 : dx * dy >= 0)
            return oldGeo;
        // The corner moves the same distance on both axes, the smaller of the two. For example,
        // bottom-right with dx = 5 and dy = 3 moves x2 and y2 by 3 each.
        const int r = qMin(std::abs(dx), std::abs(dy));
        const int sx = dx > 0 ? r : -r;
        const int sy = dy > 0 ? r : -r;
        (m_bLeft ? x1 : x2) += sx;
        (m_bTop ? y1 : y2) += sy;
        return QRect(QPoint(x1, y1), QPoint(x2, y2));
    }
    if (m_bTop)
        y1 += dy;
    if (m_bBottom)
        y2 += dy;
    if (m_bLeft)
        x1 += dx;
    if (m_bRight)
        x2 += dx;
    // The change on one axis is spread over the other, split about its centre. Dragging the right
    // edge by 10 gives dw = 10, so y1 -= 5 and y2 += 5. An odd dh = 7 gives x1 -= 3 and x2 += 4.
    if (m_bRestraint) {
        const int dw = (x2 - x1) - (oldGeo.right() - oldGeo.left());
        const int dh = (y2 - y1) - (oldGeo.bottom() - oldGeo.top());
        x1 -= dh / 2;
        x2 += dh - dh / 2;
        y1 -= dw / 2;
        y2 += dw - dw / 2;
    }
    return QRect(QPoint(x1, y1), QPoint(x2, y2));
}

void CutDialog::mousePressEvent(QMouseEvent *pEvent)
{
    // Edge flags are not set here; they are the ones left by the last hover move, and they stay
    // fixed during the drag.
    m_pointRef = pEvent->pos();
    m_bPressed = pEvent->button() == Qt::LeftButton;
}

void CutDialog::mouseReleaseEvent(QMouseEvent *)
{
    m_bPressed = false;
}

void CutDialog::mouseMoveEvent(QMouseEvent *pEvent)
{
    const QPoint pos = pEvent->pos();
    // While no left button is held, a move only updates the hover edges and the cursor.
    if (!m_bPressed) {
        UpdateEdges(pos);
        return;
    }
    const QWidget *pOverlay = parentWidget();
    if (!m_bLeft && !m_bRight && !m_bTop && !m_bBottom) {
        // Moves are clamped to the overlay. With overlay width 500 and frame width 200, a wanted x
        // of 350 becomes 300.
        int x = this->x() + pos.x() - m_pointRef.x();
        int y = this->y() + pos.y() - m_pointRef.y();
        if (x + width() > pOverlay->width())
            x = pOverlay->width() - width();
        else if (x < 0)
            x = 0;
        if (y + height() > pOverlay->height())
            y = pOverlay->height() - height();
        else if (y < 0)
            y = 0;
        move(x, y);
        return;
    }
    const QRect next = getResizeGem(geometry(), pos);
    const QRect overlay(0, 0, pOverlay->width(), pOverlay->height());
    // A step that would leave the overlay or shrink below 20 px is dropped whole, not clipped.
    if (!overlay.contains(next) || next.width() < kMinSize || next.height() < kMinSize)
        return;
    setGeometry(next);
    // Only right and bottom drags reset the reference. A left or top step moves the frame's origin
    // with the cursor, so the cursor's local position stays near the old reference; resetting it
    // there would count the step twice.
    if (m_bRight)
        m_pointRef.setX(pos.x());
    if (m_bBottom)
        m_pointRef.setY(pos.y());
}

void CutDialog::moveEvent(QMoveEvent *)
{
    // The parent repaints so that it follows the frame's new place.
    parentWidget()->update();
}

void CutDialog::resizeEvent(QResizeEvent *)
{
    m_pInside->resize(size());
    parentWidget()->update();
}

// Draws a grey dashed border (5 px on, 3 off) on the outermost pixel rows and columns.
void CutDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QPen pen(Qt::gray, 1, Qt::CustomDashLine);
    pen.setDashPattern({5, 3});
    painter.setPen(pen);
    const int r = width() - 1;
    const int b = height() - 1;
    painter.drawLine(0, 0, r, 0);
    painter.drawLine(0, 0, 0, b);
    painter.drawLine(r, 0, r, b);
    painter.drawLine(0, b, r, b);
}
