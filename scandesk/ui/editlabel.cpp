// The editing panel.
#include "editlabel.h"

#include "adjustlabel.h"
#include "cutlabel.h"
#include "straightenlabel.h"
#include "uitranslation.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>

namespace {
constexpr int kPanelTop = 15;
constexpr int kSmallPanelHeight = 170;   // straighten and crop, bottom-aligned with adjust
constexpr int kSwitchY = kPanelTop + AdjustLabel::kHeight + 10;
constexpr int kSwitchWidth = 86;         // three in a row across the 270 px of the panels
constexpr int kSwitchHeight = 25;
} // namespace

EditLabel::EditLabel(QWidget *pParent) : QLabel(pParent)
{
    // Everything fits the centre pane of a window at its first size
    // (1024 x 600, about 300 px high): the sub-panels are compact and the
    // three switches share one row under them.
    setMinimumHeight(kSwitchY + kSwitchHeight + 5);
    m_pAdjust = new AdjustLabel(this);
    m_pAdjust->setGeometry(15, kPanelTop, 270, AdjustLabel::kHeight);
    const int nSmallTop = kPanelTop + AdjustLabel::kHeight - kSmallPanelHeight;
    m_pStraighten = new StraightenLabel(this);
    m_pStraighten->setGeometry(15, nSmallTop, 270, kSmallPanelHeight);
    m_pStraighten->hide();
    m_pCut = new CutLabel(this);
    m_pCut->setGeometry(15, nSmallTop, 270, kSmallPanelHeight);
    m_pCut->hide();

    const struct {
        int nText;
        void (EditLabel::*slot)();
    } switches[] = {{60, &EditLabel::Adjust}, {67, &EditLabel::Straighten}, {58, &EditLabel::Cut}};
    QList<QPushButton *> buttons;
    int nWidth = kSwitchWidth;   // wider where a translation needs it
    for (const auto &s : switches) {
        auto *pButton = new QPushButton(UiText(s.nText), this);
        connect(pButton, &QPushButton::clicked, this, s.slot);
        nWidth = qMax(nWidth, pButton->fontMetrics().horizontalAdvance(pButton->text()) + 16);
        buttons << pButton;
    }
    int x = 15;
    for (QPushButton *pButton : buttons) {
        pButton->setGeometry(x, kSwitchY, nWidth, kSwitchHeight);
        x += nWidth + 6;
    }
    setMinimumWidth(qMax(300, x + 9));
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
