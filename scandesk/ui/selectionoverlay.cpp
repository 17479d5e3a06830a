// The shared part of the selection overlays.
#include "selectionoverlay.h"

#include "cutdialog.h"

#include <QPainter>

SelectionOverlay::SelectionOverlay(QWidget *pPictureLabel, double dOpacity)
    : QWidget(pPictureLabel), m_dOpacity(dOpacity)
{
    setWindowFlags(Qt::FramelessWindowHint);
    setGeometry(0, 0, pPictureLabel->width(), pPictureLabel->height());
    m_pFrame = new CutDialog(this);
    hide();
}

void SelectionOverlay::resize(int nOldWidth, const QSize &newSize)
{
    // Both sides scale by the width ratio: 800 to 1200 gives 1.5, so a 200 by 100 frame becomes
    // 300 by 150; an old width of 0 keeps the ratio at 1 and avoids dividing by zero.
    const float ratio = nOldWidth > 0 ? static_cast<float>(newSize.width()) / static_cast<float>(nOldWidth) : 1.0f;
    QWidget::resize(newSize);
    m_pFrame->resize(static_cast<int>(static_cast<float>(m_pFrame->width()) * ratio),
                     static_cast<int>(static_cast<float>(m_pFrame->height()) * ratio));
}

void SelectionOverlay::resizeCutDialog(int nWidth, int nHeight)
{
    m_pFrame->setGeometry(0, 0, nWidth, nHeight);
}

void SelectionOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The clip leaves out the frame's rectangle, so only the area around the frame is darkened.
    painter.setClipRegion(QRegion(rect()).subtracted(QRegion(m_pFrame->geometry())));
    painter.setOpacity(m_dOpacity);
    painter.fillRect(rect(), Qt::black);
}

void SelectionOverlay::ResetTo(int nDivisor)
{
    QWidget::resize(parentWidget()->size());
    // nDivisor must not be zero; a 600 by 400 overlay with divisor 2 gets a 300 by 200 frame.
    resizeCutDialog(width() / nDivisor, height() / nDivisor);
}
