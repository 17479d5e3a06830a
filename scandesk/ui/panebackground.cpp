/*
 * Fills the whole widget with a top-to-bottom gradient between the two colours; the pen is off, so
 * no outline is drawn.
 */
#include "panebackground.h"

#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

void PaintPaneBackground(QWidget *pPane, const QColor &top, const QColor &bottom)
{
    QPainter painter(pPane);
    QLinearGradient gradient(0, 0, 0, pPane->height());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRect(pPane->rect());
}
