/*
 * Shows six caption and value rows in a grid and fills the values from a page record passed as a
 * QVariant. The constructor keeps the value labels in m_values in row order; SetImageInfo writes
 * its texts in that order and Values reads them back.
 */
#include "informationlabel.h"

#include <QGridLayout>
#include <QLabel>

#include "scantypes.h"
#include "uitext.h"
#include "uitranslation.h"

InformationLabel::InformationLabel(QWidget *parent) : QWidget(parent)
{
    setMinimumWidth(300);
    auto *pLayout = new QGridLayout(this);
    int nRow = 0;
    for (int nCaption : {30, 31, 32, 33, 54, 55}) {
        auto *pCaption = new QLabel(UiText(nCaption), this);
        auto *pValue = new QLabel(this);
        for (QLabel *pLabel : {pCaption, pValue})
            pLabel->setStyleSheet(QStringLiteral("color: rgb(230, 230, 230);"));
        pLayout->addWidget(pCaption, nRow, 0);
        pLayout->addWidget(pValue, nRow++, 1);
        m_values << pValue;
    }
    // An empty stretching row below the last one keeps the rows at the top.
    pLayout->setRowStretch(nRow, 1);
}

QStringList InformationLabel::Values() const
{
    QStringList values;
    for (const QLabel *pLabel : m_values)
        values << pLabel->text();
    return values;
}

void InformationLabel::SetImageInfo(QVariant var)
{
    const tagTImageInfo info = var.value<tagTImageInfo>();
    // A record without a path clears every value.
    if (info.strPath.isEmpty()) {
        for (QLabel *pLabel : m_values)
            pLabel->clear();
        return;
    }
    const double fPixels = double(info.nWidth) * info.nHeight;
    // Estimated raw size: one bit per pixel unless the colour text equals GetString(14), three
    // bytes, or GetString(15), one byte; 2480 x 3508 px at three bytes is 26,099,520 bytes, shown
    // as 24.89 MB.
    double fBytes = fPixels / 8;
    if (info.strColor == GetString(14))
        fBytes = fPixels * 3;
    else if (info.strColor == GetString(15))
        fBytes = fPixels;
    const QStringList values = {
        UiDisplay(info.strSource), UiDisplay(info.strColor), UiDisplay(info.strResolution), UiDisplay(info.strArea),
        QStringLiteral("%1px * %2px").arg(info.nWidth).arg(info.nHeight),
        QStringLiteral("%1 MB").arg(fBytes / 1048576, 0, 'f', 2),
    };
    for (int i = 0; i < m_values.size(); ++i)
        m_values[i]->setText(values[i]);
}
