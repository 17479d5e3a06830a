/*
 * Shows one page image in a scroll area at a zoom percentage, a rotation and a straightening
 * angle, each redraw starting again from the loaded original rather than from the last shown
 * picture. SetImage loads the file, chooses a fitting zoom, resets rotation and straightening, and
 * then passes the picture size to the crop and wipe overlays, the editing panel and the zoom
 * slider. SliderChange, Rotate and Straighten each change one of the three view values and redraw.
 * The information and editing panels share the right-hand column through TogglePanel, and an event
 * filter on the image label turns mouse drags into scrolling.
 */
#include "mainwidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTransform>

#include "cutlabel.h"
#include "editlabel.h"
#include "informationlabel.h"
#include "panebackground.h"
#include "shadowdialog.h"
#include "straightenlabel.h"
#include "wipeimagedialog.h"

// The crop and wipe overlays are children of the image label, so they sit over the picture and
// scroll with it; the label itself is handed to the scroll area by setWidget below.
MainWidget::MainWidget(QWidget *parent)
    : QWidget(parent),
      m_pScroll(new QScrollArea(this)),
      m_pImageLabel(new QLabel),
      m_pInformation(new InformationLabel(this)),
      m_pEdit(new EditLabel),
      m_pEditScroll(new QScrollArea(this)),
      m_pCrop(new ShadowDialog(m_pImageLabel)),
      m_pWipe(new WipeImageDialog(m_pImageLabel))
{
    m_pScroll->setAlignment(Qt::AlignCenter);
    m_pScroll->setBackgroundRole(QPalette::Dark);
    m_pScroll->setWidget(m_pImageLabel);
    // This filter is what lets eventFilter turn drags on the picture into panning.
    m_pImageLabel->installEventFilter(this);
    // The editing panel fits the pane of a window at its first size; in a
    // smaller window it scrolls rather than losing its lower buttons.
    m_pEditScroll->setWidget(m_pEdit);
    m_pEditScroll->setWidgetResizable(true);
    m_pEditScroll->setFrameShape(QFrame::NoFrame);
    m_pEditScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The width is the panel's minimum plus a scroll bar's width, so a vertical bar, when it
    // appears, does not squeeze the panel; horizontal scrolling is off.
    m_pEditScroll->setFixedWidth(m_pEdit->minimumWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    auto *pLayout = new QHBoxLayout(this);
    // Stretch 1 gives all spare width to the page view, while the side panels keep their own
    // widths.
    pLayout->addWidget(m_pScroll, 1);
    pLayout->addWidget(m_pInformation);
    pLayout->addWidget(m_pEditScroll);
    // Both side panels start hidden; TogglePanel shows one at a time.
    m_pInformation->hide();
    m_pEditScroll->hide();
    WireEditing();
}

void MainWidget::WireEditing()
{
    connect(m_pEdit, &EditLabel::showCutDialog_sig, this, &MainWidget::showOrHideCutDialog);
    StraightenLabel *pStraighten = m_pEdit->Straightener();
    connect(pStraighten, &StraightenLabel::Straighten_sig, this, &MainWidget::Straighten);
    CutLabel *pCut = m_pEdit->Cutter();
    connect(pCut, &CutLabel::ClickCutDoneButton, this, &MainWidget::emitCutParameter);
    connect(pCut, &CutLabel::CutScale, m_pCrop, &ShadowDialog::changeCutScale);
    connect(pCut, &CutLabel::customCutScale, m_pCrop, &ShadowDialog::customCutScale);
    connect(pCut, &CutLabel::CancelCutRestraint, m_pCrop, &ShadowDialog::cancelCutRestraint);
    connect(pCut, &CutLabel::Reset_sig, m_pCrop, &ShadowDialog::resetCutDialog);
    connect(m_pCrop, &ShadowDialog::cutImage_sig, this, &MainWidget::cutImage_sig);
    connect(m_pWipe, &WipeImageDialog::fillWhite_sig, this, &MainWidget::fillWhite_sig);
}

void MainWidget::SetImage(QString strPath)
{
    // An empty path clears the view: the label shrinks to nothing and the overlays get an empty
    // size and are hidden.
    if (strPath.isEmpty()) {
        m_image = QImage();
        m_pImageLabel->clear();
        m_pImageLabel->resize(0, 0);
        m_pCrop->setPictureSize(QSize());
        m_pWipe->setPictureSize(QSize());
        m_pCrop->hide();
        m_pWipe->hide();
        return;
    }
    m_image.load(strPath);
    if (m_image.isNull())
        return;
    // Tall pages are fitted to the pane; others are shown at full size.
    const int nShown = qMin(m_image.height(), qMax(1, m_pScroll->viewport()->height()));
    // For example, a page 3000 pixels high in a 600-pixel viewport gets 600*100/3000 = 20 percent,
    // and a 400-pixel page gets 100. qMax keeps nShown at least 1 when the viewport has no height,
    // and qBound keeps the zoom at least 1 for extremely tall pages.
    m_nZoom = qBound(1, nShown * 100 / m_image.height(), 100);
    // 360 means upright, so a new page always starts unturned.
    m_nRotate = 360;
    m_nStraighten = 0;
    Redraw();
    // The overlays know the picture before the crop panel hears of it: its
    // first ratio choice switches the crop frame's restraint on.
    m_pCrop->setPictureSize(m_image.size());
    m_pWipe->setPictureSize(m_image.size());
    m_pCrop->resetCutDialog();
    m_pWipe->resetCutDialog();
    m_pEdit->setImageWH(m_image.width(), m_image.height());
    m_pEdit->Straightener()->clicked_ResetBtn();
    // If the slider passes the value back, SliderChange sees an equal zoom and returns without
    // redrawing.
    emit SetValueSlider_sig(m_nZoom);
}

void MainWidget::SliderChange(int nZoom)
{
    // Ignoring an unchanged zoom avoids a needless redraw and overlay rescale.
    if (nZoom == m_nZoom)
        return;
    // The old width is read before Redraw so the overlays can scale their frames from the old size
    // to the new one.
    const int nOldWidth = m_pImageLabel->width();
    m_nZoom = nZoom;
    Redraw();
    // With no image Redraw did nothing, so the overlays are left as they are.
    if (m_image.isNull())
        return;
    m_pCrop->resize(nOldWidth, m_pImageLabel->size());
    m_pWipe->resize(nOldWidth, m_pImageLabel->size());
}

void MainWidget::Rotate(int nDegrees)
{
    // Keeps the angle in 1 to 360: 360 plus 90 gives 90, 270 plus 90 gives 0 and so 360, and 90
    // minus 180 gives -90 and so 270.
    m_nRotate = (m_nRotate + nDegrees) % 360;
    if (m_nRotate <= 0)
        m_nRotate += 360;
    Redraw();
}

void MainWidget::Straighten(int nAngle)
{
    // The straightening angle replaces the previous one; it is not added to it.
    m_nStraighten = nAngle;
    Redraw();
}

void MainWidget::Redraw()
{
    if (m_image.isNull())
        return;
    // expandedTo keeps the target at least 1 by 1, since a small image at a low zoom, say 50
    // pixels wide at 1 percent, would otherwise scale to zero.
    const QSize size = m_image.size() * m_nZoom / 100;
    QImage shown = m_image.scaled(size.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Rotation is applied after scaling; an upright page with no straightening gives 360 % 360 = 0
    // and skips the transform, while 90 plus 5 turns by 95 degrees.
    const int nAngle = (m_nRotate + m_nStraighten) % 360;
    if (nAngle)
        shown = shown.transformed(QTransform().rotate(nAngle), Qt::SmoothTransformation);
    m_pImageLabel->setPixmap(QPixmap::fromImage(shown));
    // Sizing the label to the pixmap makes the scroll area's range match what is shown.
    m_pImageLabel->resize(shown.size());
}

void MainWidget::Information()
{
    TogglePanel(m_pInformation, m_pEditScroll);
}

void MainWidget::Edit()
{
    TogglePanel(m_pEditScroll, m_pInformation);
}

void MainWidget::TogglePanel(QWidget *pPanel, QWidget *pOther)
{
    // The two panels share the right-hand column: one at a time.
    const bool bShow = pPanel->isHidden();
    // The other panel is hidden first, so the column never holds both.
    if (bShow)
        pOther->hide();
    // A second request for the same panel hides it again.
    pPanel->setVisible(bShow);
}

void MainWidget::showOrHideCutDialog(int nShow)
{
    // The crop frame only appears when there is a picture under it.
    m_pCrop->setVisible(nShow > 0 && !m_image.isNull());
}

void MainWidget::emitCutParameter()
{
    // The current zoom goes with the request so the overlay can turn its on-screen frame into
    // picture pixels.
    if (!m_image.isNull())
        m_pCrop->emitCutParameter(m_nZoom);
}

void MainWidget::showOrHideWipeImgDlg(int nShow, int nWipeType)
{
    m_pWipe->showOrHideWipeImgDlg(nShow, nWipeType);
}

void MainWidget::showPrintDialog()
{
    if (m_image.isNull())
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPainter painter(&printer);
    const QRect area = painter.viewport();
    // The page is fitted to the printable area, keeping its proportions: a 2000 by 3000 image on a
    // 4800 by 6600 area becomes 4400 by 6600.
    const QSize size = m_image.size().scaled(area.size(), Qt::KeepAspectRatio);
    painter.setViewport(area.x(), area.y(), size.width(), size.height());
    // With the window set to the image's own rectangle, drawing at 0,0 maps the whole image onto
    // the fitted viewport.
    painter.setWindow(m_image.rect());
    painter.drawImage(0, 0, m_image);
}

bool MainWidget::eventFilter(QObject *pWatched, QEvent *event)
{
    // Dragging the page scrolls it.
    if (pWatched == m_pImageLabel) {
        if (event->type() == QEvent::MouseButtonPress) {
            // Global positions are used because the label moves under the mouse as it scrolls, so
            // positions local to it would shift during the drag.
            m_lastPos = static_cast<QMouseEvent *>(event)->globalPos();
        } else if (event->type() == QEvent::MouseMove) {
            const QPoint pos = static_cast<QMouseEvent *>(event)->globalPos();
            const QPoint delta = pos - m_lastPos;
            // Subtracting the movement makes the page follow the mouse: a drag 10 pixels to the
            // right lowers the horizontal scroll value by 10.
            m_pScroll->horizontalScrollBar()->setValue(m_pScroll->horizontalScrollBar()->value() - delta.x());
            m_pScroll->verticalScrollBar()->setValue(m_pScroll->verticalScrollBar()->value() - delta.y());
            m_lastPos = pos;
        }
    }
    // Events are never consumed here, so the label still receives them.
    return QWidget::eventFilter(pWatched, event);
}

void MainWidget::paintEvent(QPaintEvent *)
{
    // The pane is painted as a gradient from a grey at the top to a darker grey at the bottom.
    PaintPaneBackground(this, QColor(85, 85, 85), QColor(43, 43, 43));
}
