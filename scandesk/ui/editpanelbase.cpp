// Painting of the editing sub-panels.
#include "editpanelbase.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>

#include "uitranslation.h"

EditPanelBase::EditPanelBase(QWidget *pParent) : QLabel(pParent)
{
    // White text for labels and check boxes inside the panel, so the text made by AddText shows on
    // the dark gradient drawn in paintEvent.
    setStyleSheet(QStringLiteral("QLabel{color:rgb(255,255,255);}QCheckBox{color:rgb(255,255,255);}"));
}

void EditPanelBase::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(53, 53, 53));
    gradient.setColorAt(1, QColor(43, 43, 43));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    // The pen is off while filling, so the 6 px rounded shape has no outline.
    painter.drawRoundedRect(rect(), 6, 6);
    painter.setPen(QPen(QColor(62, 62, 62), 2));
    // Drawn after the fill so the 2 px line sits on top of the gradient.
    painter.drawLine(0, 40, width(), 40);
}

QLabel *EditPanelBase::AddText(const QString &strText, const QRect &geometry, Qt::Alignment align)
{
    auto *pTitle = new QLabel(strText, this);
    pTitle->setGeometry(geometry);
    pTitle->setAlignment(align);
    return pTitle;
}

QPushButton *EditPanelBase::AddButton(int nText, int x, int y)
{
    auto *pButton = new QPushButton(UiText(nText), this);
    // The size stays 80 x 20 whatever the text's length, unlike EditLabel's switches, which widen
    // for a long translation.
    pButton->setGeometry(x, y, 80, 20);
    return pButton;
}
