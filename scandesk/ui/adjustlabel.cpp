// The adjust panel's layout.
#include "adjustlabel.h"

#include "uitranslation.h"

#include <QSlider>

// Each of the six rows gets a right-aligned caption and a slider beside it. The rows are 27 px
// apart from y 50, so the sixth row (i = 5) starts at 185 and its 25 px caption ends at 210. That
// leaves room above the buttons at kHeight - 30 = 218.
AdjustLabel::AdjustLabel(QWidget *pParent) : EditPanelBase(pParent)
{
    setStyleSheet(QStringLiteral(
        "QSlider::handle:horizontal{border: 1px solid #5c5c5c;background: #C0C0C0;height: 16px;width: 6px;margin: -7px -2px;}"
        "QSlider::groove:horizontal{border: 2px solid #999999;height: 0px;margin: 0px 0;left: 0px; right: 0px;}"
        "QLabel{color:rgb(255,255,255);}"));
    AddText(UiText(60), QRect(0, 10, 270, 25), Qt::AlignCenter);
    // Exposure, contrast, brightness, saturation, temperature, tint.
    for (int i = 0; i < 6; ++i) {
        const int y = 50 + 27 * i;
        auto *pCaption = new QLabel(UiText(61 + i), this);
        pCaption->setGeometry(0, y, 115, 25);
        pCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *pSlider = new QSlider(Qt::Horizontal, this);
        pSlider->setGeometry(135, y, 115, 12);
        // Each slider runs from -100 to 100 and starts at 0, the middle of its range.
        pSlider->setRange(-100, 100);
        pSlider->setValue(0);
    }
    AddButton(57, 50, kHeight - 30);
    AddButton(37, 160, kHeight - 30);
}
