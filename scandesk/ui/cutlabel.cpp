// The crop panel.
#include "cutlabel.h"

#include "uitranslation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>

namespace {
// A hidden size edit on the row at y 90 that accepts whole numbers from 1 to 9999.
QLineEdit *SizeEdit(QWidget *pParent, int x)
{
    auto *pEdit = new QLineEdit(pParent);
    pEdit->setGeometry(x, 90, 60, 20);
    pEdit->setValidator(new QIntValidator(1, 9999, pEdit));
    pEdit->hide();
    return pEdit;
}
} // namespace

CutLabel::CutLabel(QWidget *pParent) : EditPanelBase(pParent)
{
    AddText(UiText(58), QRect(5, 10, 270, 20), Qt::AlignCenter);
    m_pConstraint = new QCheckBox(UiText(59), this);
    m_pConstraint->setGeometry(10, 55, 60, 20);
    QPalette palette = m_pConstraint->palette();
    // Base is the fill of the check indicator, drawn dark grey here.
    palette.setColor(QPalette::Base, Qt::darkGray);
    m_pConstraint->setPalette(palette);
    m_pRatio = new QComboBox(this);
    m_pRatio->setGeometry(80, 55, 160, 20);
    // Ten ratio items from text ids 90..99 at indices 0..9. Once setComboBoxItem inserts the
    // picture item at index 0, these become 1..10, and Ratio_Custom (10) is then the item from
    // text id 99.
    for (int n = 90; n <= 99; ++n)
        m_pRatio->addItem(UiText(n));
    // The custom size row: width edit at x 60, an "x" at 130, height edit at 150, all hidden until
    // the custom item is chosen.
    m_pWidth = SizeEdit(this, 60);
    m_pTimes = AddText(QStringLiteral("x"), QRect(130, 90, 20, 20), Qt::AlignCenter);
    m_pTimes->hide();
    m_pHeight = SizeEdit(this, 150);
    QPushButton *pReset = AddButton(57, 50, 125);
    QPushButton *pCrop = AddButton(58, 160, 125);

    connect(pReset, &QPushButton::clicked, this, &CutLabel::Reset);
    connect(pCrop, &QPushButton::clicked, this, &CutLabel::CutDone);
    connect(m_pConstraint, &QCheckBox::stateChanged, this, &CutLabel::checkbox_changed);
    connect(m_pRatio, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CutLabel::combobox_changed);
    connect(m_pWidth, &QLineEdit::editingFinished, this, &CutLabel::edit_changed);
    connect(m_pHeight, &QLineEdit::editingFinished, this, &CutLabel::edit_changed);
}

void CutLabel::Reset()
{
    emit Reset_sig();
}

void CutLabel::CutDone()
{
    emit ClickCutDoneButton();
}

void CutLabel::ShowCustomEdits(bool bShow)
{
    m_pWidth->setVisible(bShow);
    m_pTimes->setVisible(bShow);
    m_pHeight->setVisible(bShow);
}

// The custom edits can be typed in only while the constraint is checked. Checking emits the
// current ratio index; unchecking drops the restraint.
void CutLabel::checkbox_changed(int nState)
{
    const bool bCustom = m_pRatio->currentIndex() == Ratio_Custom;
    if (nState == Qt::Checked) {
        if (bCustom) {
            m_pWidth->setReadOnly(false);
            m_pHeight->setReadOnly(false);
            m_pWidth->setStyleSheet(QStringLiteral("QLineEdit::readOnly{background-color:white;}"));
            m_pHeight->setStyleSheet(QStringLiteral("background-color:white"));
        }
        emit CutScale(m_pRatio->currentIndex());
    } else {
        if (bCustom) {
            m_pWidth->setReadOnly(true);
            m_pHeight->setReadOnly(true);
            m_pWidth->setStyleSheet(QStringLiteral("background-color:gray"));
            m_pHeight->setStyleSheet(QStringLiteral("background-color:gray"));
        }
        emit CancelCutRestraint();
    }
}

void CutLabel::combobox_changed(int nIndex)
{
    // If the box was unchecked, this emits stateChanged, so checkbox_changed emits CutScale for
    // the new index before the line below does.
    m_pConstraint->setChecked(true);
    if (nIndex == Ratio_Custom)
        ShowCustomEdits(true);
    else if (!m_pWidth->isHidden())
        ShowCustomEdits(false);
    emit CutScale(nIndex);
}

// The picture size becomes the upper bound that edit_changed allows. The first call inserts the
// picture item; later calls only rename it.
void CutLabel::setComboBoxItem(int nWidth, int nHeight)
{
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_pWidth->setText(QString::number(nWidth));
    m_pHeight->setText(QString::number(nHeight));
    // The picture's width and height fill the item text, for example 2000 and 3000.
    const QString strItem = UiExtraText(UiExtra::PictureSizeItem).arg(nWidth).arg(nHeight);
    if (m_bPictureItem) {
        m_pRatio->setItemText(Ratio_Picture, strItem);
        return;
    }
    m_bPictureItem = true;
    {
        // Inserting before the current item moves it; only the new selection counts.
        const QSignalBlocker blocker(m_pRatio);
        m_pRatio->insertItem(Ratio_Picture, strItem);
    }
    // After the blocked insert, the old item 0 sits at 1. Selecting 0 is therefore a real change,
    // and combobox_changed(0) runs, checking the box and emitting CutScale(0).
    m_pRatio->setCurrentIndex(Ratio_Picture);
}

void CutLabel::edit_changed()
{
    // Empty text reads as 0, which passes the bound check below.
    const int a = m_pWidth->text().toInt();
    const int b = m_pHeight->text().toInt();
    // A size within the picture is passed on; any larger side falls back to the whole picture. For
    // a 2000x3000 picture, 2500x1000 gives 2000x3000.
    if (a <= m_nWidth && b <= m_nHeight)
        emit customCutScale(a, b);
    else
        emit customCutScale(m_nWidth, m_nHeight);
}
