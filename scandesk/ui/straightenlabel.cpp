// The straighten panel.
#include "straightenlabel.h"

#include "uitranslation.h"

#include <QPushButton>
#include <QSlider>

StraightenLabel::StraightenLabel(QWidget *pParent) : EditPanelBase(pParent)
{
    AddText(UiText(67), QRect(0, 10, 270, 25), Qt::AlignCenter);
    AddText(UiText(68), QRect(0, 65, 80, 25), Qt::AlignRight | Qt::AlignVCenter);
    m_pSlider = new QSlider(Qt::Horizontal, this);
    m_pSlider->setGeometry(90, 70, 130, 12);
    m_pSlider->setRange(-45, 45);
    m_pSlider->setValue(0);
    m_pValue = AddText(QStringLiteral("0 %1").arg(UiText(69)), QRect(80, 85, 130, 25), Qt::AlignCenter);
    QPushButton *pReset = AddButton(57, 50, 130);
    QPushButton *pDone = AddButton(37, 160, 130);
    // The value is set before these connections, so building the panel sends no preview.
    connect(m_pSlider, &QSlider::valueChanged, this, &StraightenLabel::valueChanged_Slider);
    connect(pReset, &QPushButton::clicked, this, &StraightenLabel::clicked_ResetBtn);
    connect(pDone, &QPushButton::clicked, this, &StraightenLabel::clicked_OKBtn);
}

int StraightenLabel::Angle() const
{
    return m_pSlider->value();
}

QString StraightenLabel::ValueText() const
{
    return m_pValue->text();
}

void StraightenLabel::valueChanged_Slider(int nValue)
{
    // The label shows the number followed by UiText(69), the same form as the text set for 0 at
    // construction.
    m_pValue->setText(QStringLiteral("%1 %2").arg(nValue).arg(UiText(69)));
    emit Straighten_sig(nValue);
}

void StraightenLabel::clicked_ResetBtn()
{
    // If the slider already holds 0, setting 0 emits no valueChanged, so no preview is sent.
    m_pSlider->setValue(0);
}

void StraightenLabel::clicked_OKBtn()
{
    // An angle of 0 would leave the page unchanged, so nothing is requested for it.
    if (m_pSlider->value() != 0)
        emit StraightenRotate_sig(m_pSlider->value());
}
