/*
 * Toggles a check-list row as soon as the left button goes down and records where, so the owner
 * can read pressPoint and isPressed to begin a drag.
 */
#include "listcheckbox.h"

#include <QMouseEvent>

ListCheckBox::ListCheckBox(const QString &strText, QWidget *pOwner, QWidget *parent)
    : QCheckBox(strText, parent), m_pOwner(pOwner)
{
}

void ListCheckBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QCheckBox::mousePressEvent(event);
        return;
    }
    m_pressPoint = event->pos();
    m_bPressed = true;
    toggle();
    event->accept();
}

void ListCheckBox::mouseReleaseEvent(QMouseEvent *event)
{
    m_bPressed = false;
    event->accept();
}
