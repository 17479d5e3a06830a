/*
 * Lays out a horizontal tool bar of fixed height 103 px whose buttons and menu items act on
 * nothing themselves; each click only emits a signal for other panes to handle. The zoom slider
 * and its percentage label are kept in step: a user's change updates the label and emits
 * SliderChange_sig. SetValueSlider changes both from outside without emitting anything back.
 * AddButton appends each button to the layout made first in the constructor, so the order of the
 * calls is the left-to-right order on screen.
 */
#include "bottomwidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QToolButton>

#include "panebackground.h"
#include "uitranslation.h"

BottomWidget::BottomWidget(QWidget *parent)
    : QWidget(parent), m_pSlider(new QSlider(Qt::Horizontal, this)), m_pZoomLabel(new QLabel(this))
{
    setFixedHeight(103);
    // The layout must exist before the first AddButton call, which adds to layout().
    auto *pLayout = new QHBoxLayout(this);
    // Tight spacing: the English texts are wider, and the pane must still fit
    // a window of the first width (1024 px).
    pLayout->setSpacing(2);

    // Add asks for the top widget with flag 1.
    connect(AddButton(41, QStringLiteral("bm_Add")), &QToolButton::clicked, this,
            [this] { emit ShowTopWidget_sig(1); });
    connect(AddButton(42, QStringLiteral("bm_Delete")), &QToolButton::clicked, this,
            &BottomWidget::DeleteSelectedItems_sig);

    QToolButton *pBatch = AddButton(43, QStringLiteral("bm_Batch"));
    // A click opens the menu at once, with no separate arrow part to press.
    pBatch->setPopupMode(QToolButton::InstantPopup);
    pBatch->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    auto *pMenu = new QMenu(pBatch);
    pMenu->setStyleSheet(QStringLiteral("QMenu { background-color: rgb(103,106,109); color: white; }"
                                        "QMenu::item:selected { background-color: rgb(65,65,65); }"));
    // Batch menu entries: text id, icon name, and the kind passed to RotateAll_sig. Kinds 1 and 3
    // share the LeftRotate icon.
    const struct { int nText; const char *pszIcon; int nKind; } batch[] = {
        {51, "LeftRotate", 1}, {52, "RightRotate", 2}, {89, "LeftRotate", 3},
    };
    for (const auto &action : batch)
        connect(pMenu->addAction(QIcon(QStringLiteral(":/res/res/%1.bmp").arg(QLatin1String(action.pszIcon))),
                                 UiText(action.nText)),
                &QAction::triggered, this, [this, nKind = action.nKind] { emit RotateAll_sig(nKind); });
    connect(pMenu->addAction(QIcon(QStringLiteral(":/res/res/Delete.bmp")), UiText(53)), &QAction::triggered, this,
            &BottomWidget::DeleteAllItem_sig);
    pBatch->setMenu(pMenu);

    // An nText of -1 gives an icon-only button, so these two get tooltips instead of a caption.
    QToolButton *pZoomMin = AddButton(-1, QStringLiteral("bm_ZoomMin"));
    pZoomMin->setToolTip(UiText(49));
    // The range 1..100 starts at 50, matching the "50%" the label is given below.
    m_pSlider->setRange(1, 100);
    m_pSlider->setValue(50);
    m_pSlider->setFixedWidth(160);
    pLayout->addWidget(m_pSlider);
    QToolButton *pZoomMax = AddButton(-1, QStringLiteral("bm_ZoomMax"));
    pZoomMax->setToolTip(UiText(50));
    m_pZoomLabel->setFixedWidth(120);
    m_pZoomLabel->setText(QStringLiteral("50%"));
    pLayout->addWidget(m_pZoomLabel);
    // Both ends go through setValue, so the valueChanged handler below updates the label and emits
    // SliderChange_sig. For example, zoom-min gives "1%".
    connect(pZoomMin, &QToolButton::clicked, this, [this] { m_pSlider->setValue(1); });
    connect(pZoomMax, &QToolButton::clicked, this, [this] { m_pSlider->setValue(100); });
    // Handles only changes that are not blocked; SetValueSlider updates the label itself.
    connect(m_pSlider, &QSlider::valueChanged, this, [this](int nValue) {
        m_pZoomLabel->setText(QStringLiteral("%1%").arg(nValue));
        emit SliderChange_sig(nValue);
    });

    QToolButton *pRotate = AddButton(45, QStringLiteral("bm_Rotate"));
    pRotate->setToolTip(UiText(116));
    connect(pRotate, &QToolButton::clicked, this, &BottomWidget::RotateCurrent_sig);
    connect(AddButton(46, QStringLiteral("bm_Edit")), &QToolButton::clicked, this, &BottomWidget::Edit_sig);
    connect(AddButton(47, QStringLiteral("bm_Info")), &QToolButton::clicked, this, &BottomWidget::Information_sig);
    connect(AddButton(113, QStringLiteral("bm_Print")), &QToolButton::clicked, this, &BottomWidget::ShowPrintDialog);
    connect(AddButton(103, QStringLiteral("bm_Send")), &QToolButton::clicked, this,
            &BottomWidget::ShowSaveDialog_sig);
    // The wipe and restore buttons are switched off in this release.
    if (kWipeButtons) {
        connect(AddButton(168, QStringLiteral("bm_WipeBorder")), &QToolButton::clicked, this,
                [this] { emit ShowWipeImgDlg_sig(1, 0); });
        connect(AddButton(169, QStringLiteral("bm_FillWhite")), &QToolButton::clicked, this,
                [this] { emit ShowWipeImgDlg_sig(1, 1); });
        connect(AddButton(170, QStringLiteral("bm_Origin")), &QToolButton::clicked, this,
                &BottomWidget::recoveryImg_sig);
    }
    // The stretch takes the spare width, keeping the buttons packed at the left.
    pLayout->addStretch(1);
}

QToolButton *BottomWidget::AddButton(int nText, const QString &strIcon)
{
    // Each button gets a 40 px icon from the resource path ":/res/res/<name>.bmp" and is added to
    // the layout in call order.
    auto *pButton = new QToolButton(this);
    pButton->setIcon(QIcon(QStringLiteral(":/res/res/%1.bmp").arg(strIcon)));
    pButton->setIconSize(QSize(40, 40));
    pButton->setAutoRaise(true);
    // A negative text id leaves the button without text and in its default icon-only style.
    if (nText >= 0) {
        pButton->setText(UiText(nText));
        pButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    }
    layout()->addWidget(pButton);
    return pButton;
}

// Sets the zoom from outside without echoing it back as SliderChange_sig. An equal value returns
// at once.
void BottomWidget::SetValueSlider(int nValue)
{
    if (m_pSlider->value() == nValue)
        return;
    // The blocker suppresses valueChanged, so the lambda that normally sets the label does not
    // run. The label is therefore written by hand next.
    const QSignalBlocker blocker(m_pSlider);
    m_pSlider->setValue(nValue);
    m_pZoomLabel->setText(QStringLiteral("%1%").arg(nValue));
}

void BottomWidget::paintEvent(QPaintEvent *)
{
    // Both colours are the same grey, so the pane gets a flat background.
    PaintPaneBackground(this, QColor(184, 184, 184), QColor(184, 184, 184));
}
