// The wipe overlay.
#include "wipeimagedialog.h"

#include "cutdialog.h"
#include "uitext.h"
#include "uitranslation.h"

#include <QAction>
#include <QMenu>

WipeImageDialog::WipeImageDialog(QWidget *pPictureLabel) : SelectionOverlay(pPictureLabel, 0.3)
{
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &WipeImageDialog::ShowContextMenu);
}

// Scales the frame from label coordinates to picture pixels; label 400x300, picture 2000x1500,
// frame at (40,30) sized 100x60 gives (200,150) sized 500x300.
QRect WipeImageDialog::WipeRect() const
{
    const QSize label = parentWidget()->size();
    // An empty label would make the divisions below divide by zero.
    if (label.isEmpty())
        return QRect();
    const QRect f = Frame()->geometry();
    const int W = PictureSize().width();
    const int H = PictureSize().height();
    // Multiplying before dividing keeps integer precision; dividing W by the label width first
    // would truncate the scale factor.
    return QRect(f.x() * W / label.width(), f.y() * H / label.height(), f.width() * W / label.width(),
                 f.height() * H / label.height());
}

void WipeImageDialog::showOrHideWipeImgDlg(int nShow, int nWipeType)
{
    m_nWipeType = nWipeType;
    setVisible(nShow > 0 && !PictureSize().isEmpty());
}

void WipeImageDialog::resetCutDialog()
{
    ResetTo(2);
}

void WipeImageDialog::ShowContextMenu(const QPoint &pos)
{
    if (PictureSize().isEmpty())
        return;
    QMenu menu(this);
    // The actions carry their canonical texts: the choice is read from them
    // whatever language the menu shows.
    const QString strWipe = GetString(m_nWipeType == 0 ? 168 : 169);
    menu.addAction(UiDisplay(strWipe))->setData(strWipe);
    menu.addAction(UiText(36))->setData(GetString(36));
    // exec returns null when the menu closes without a choice, and then nothing is done.
    if (const QAction *pChosen = menu.exec(mapToGlobal(pos)))
        MenuChosen(pChosen->data().toString());
}

void WipeImageDialog::MenuChosen(const QString &strText)
{
    if (strText == GetString(m_nWipeType == 0 ? 168 : 169)) {
        const QRect r = WipeRect();
        // The rectangle is taken when the choice is made, from the frame's geometry at that
        // moment.
        emit fillWhite_sig(m_nWipeType, r.x(), r.y(), r.width(), r.height());
        hide();
    } else if (strText == GetString(36)) {
        hide();
    }
}
