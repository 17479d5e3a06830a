/*
 * Draws either a fill proportional to the value with a centred percentage, or, when minimum equals
 * maximum, a block one sixth of the width that a 350 ms timer moves along in steps.
 */
#include "progressbar.h"

#include <QPainter>

namespace {
const QColor kBackground(246, 241, 240);
const QColor kBar(70, 163, 255);
} // namespace

ProgressBar::ProgressBar(QWidget *parent) : QWidget(parent)
{
    m_timer.setInterval(350);
    connect(&m_timer, &QTimer::timeout, this, &ProgressBar::Tick);
}

void ProgressBar::setRange(int nMinimum, int nMaximum)
{
    m_nMinimum = nMinimum;
    m_nMaximum = nMaximum;
    m_nBusyPos = 0;
    // The timer only runs in busy mode, and the block restarts from the left on each range change.
    if (isBusy())
        m_timer.start();
    else
        m_timer.stop();
    update();
}

void ProgressBar::setValue(int nValue)
{
    m_nValue = nValue;
    // repaint draws at once rather than waiting for the event loop.
    repaint();
}

void ProgressBar::show()
{
    QWidget::show();
    if (isBusy())
        m_timer.start();
}

void ProgressBar::hide()
{
    m_timer.stop();
    QWidget::hide();
}

void ProgressBar::Tick()
{
    if (!isVisible())
        return;
    // With a width of 120, the block moves 0, 10, 20 … up to 120, then jumps back to 0.
    m_nBusyPos = m_nBusyPos < width() ? m_nBusyPos + width() / 12 : 0;
    update();
}

void ProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setBrush(kBackground);
    painter.drawRect(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBar);
    if (isBusy()) {
        painter.drawRect(QRect(QPoint(m_nBusyPos, 1), QPoint(m_nBusyPos + width() / 6, height() - 1)));
        return;
    }
    const int nSpan = m_nMaximum - m_nMinimum;
    const int nFill = m_nValue * width() / nSpan;
    painter.drawRect(QRect(QPoint(0, 1), QPoint(nFill, height() - 1)));
    // The text turns white once the fill covers more than half the bar, so it stays readable over
    // the fill.
    painter.setPen(QPen(nFill > width() / 2 ? Qt::white : Qt::black, 2));
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("%1%").arg(m_nValue * 100 / nSpan));
}
