// The editing panel.
#include "editlabel.h"

#include "adjustlabel.h"
#include "cutlabel.h"
#include "straightenlabel.h"
#include "uitranslation.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>

EditLabel::EditLabel(QWidget *pParent) : QLabel(pParent)
{
    setMinimumWidth(300);
    m_pAdjust = new AdjustLabel(this);
    m_pAdjust->setGeometry(15, 15, 270, 320);
    m_pStraighten = new StraightenLabel(this);
    m_pStraighten->setGeometry(15, 165, 270, 170);
    m_pStraighten->hide();
    m_pCut = new CutLabel(this);
    m_pCut->setGeometry(15, 165, 270, 170);
    m_pCut->hide();

    const struct {
        int nText;
        int y;
        void (EditLabel::*slot)();
    } buttons[] = {{60, 350, &EditLabel::Adjust}, {67, 390, &EditLabel::Straighten}, {58, 430, &EditLabel::Cut}};
    for (const auto &b : buttons) {
        auto *pButton = new QPushButton(UiText(b.nText), this);
        pButton->setGeometry(15, b.y, 270, 25);
        connect(pButton, &QPushButton::clicked, this, b.slot);
    }
}

void EditLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(85, 85, 85));
    gradient.setColorAt(1, QColor(43, 43, 43));
    painter.fillRect(rect(), gradient);
}

void EditLabel::ShowOnly(QWidget *pPanel)
{
    for (QWidget *p : {static_cast<QWidget *>(m_pAdjust), static_cast<QWidget *>(m_pStraighten), static_cast<QWidget *>(m_pCut)})
        p->setVisible(p == pPanel);
}

void EditLabel::Adjust()
{
    ShowOnly(m_pAdjust);
    emit showCutDialog_sig(0);
}

void EditLabel::Straighten()
{
    ShowOnly(m_pStraighten);
    emit showCutDialog_sig(0);
}

void EditLabel::Cut()
{
    ShowOnly(m_pCut);
    emit showCutDialog_sig(1);
}

void EditLabel::setImageWH(int nWidth, int nHeight)
{
    m_pCut->setComboBoxItem(nWidth, nHeight);
}
