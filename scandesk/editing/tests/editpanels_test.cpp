// The editing panels and selection overlays on Qt's offscreen platform:
// gestures on the frames and the requests in picture pixels they give at
// several zoom levels.
#include "adjustlabel.h"
#include "cutdialog.h"
#include "cutlabel.h"
#include "editlabel.h"
#include "shadowdialog.h"
#include "straightenlabel.h"
#include "uitext.h"
#include "wipeimagedialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSlider>

#include <gtest/gtest.h>

namespace {
void SendMouse(QWidget *pWidget, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, pWidget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(pWidget, &event);
}

// Hover at from (which picks the edges), press, one move by delta, release;
// from is in the frame's coordinates.
void Drag(CutDialog *pFrame, QPoint from, QPoint delta)
{
    SendMouse(pFrame, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    SendMouse(pFrame, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    SendMouse(pFrame, QEvent::MouseMove, from + delta, Qt::NoButton, Qt::LeftButton);
    SendMouse(pFrame, QEvent::MouseButtonRelease, from + delta, Qt::LeftButton, Qt::NoButton);
}

// A picture label showing a picture of the given size at nZoom percent,
// with both overlays set up as the centre pane does for a new picture.
struct Stage {
    // Builds the label at the zoomed size, for example 800 x 1000 at 50 giving 400 x 500. Both
    // overlays are children of the label, so the label deletes them when the Stage goes away; crop
    // and wipe are plain pointers that Stage does not own.
    Stage(QSize picture, int nZoom) : label(), crop(nullptr), wipe(nullptr)
    {
        label.resize(picture * nZoom / 100);
        crop = new ShadowDialog(&label);
        wipe = new WipeImageDialog(&label);
        // The static_casts give the braced list one element type so both overlays can share the
        // loop.
        for (SelectionOverlay *p : {static_cast<SelectionOverlay *>(crop), static_cast<SelectionOverlay *>(wipe)}) {
            p->setPictureSize(picture);
            p->show();
        }
        // The frames are reset only after the picture size is known. The tests then expect the
        // crop frame to fill the label and the wipe frame to take its top-left quarter.
        crop->resetCutDialog();
        wipe->resetCutDialog();
        label.show();
    }
    // label is declared before the two pointers, so it exists before the constructor body parents
    // the overlays to it.
    QLabel label;
    ShadowDialog *crop;
    WipeImageDialog *wipe;
};

// Asks the crop overlay to emit its request and reads the first four signal arguments as x, y,
// width and height. Anything but exactly one emission gives an empty QRect, so the comparison
// fails instead of reading a missing argument.
QRect CropRequest(Stage &stage, int nZoom)
{
    QSignalSpy spy(stage.crop, &ShadowDialog::cutImage_sig);
    stage.crop->emitCutParameter(nZoom);
    if (spy.count() != 1)
        return QRect();
    const QList<QVariant> &a = spy.at(0);
    return QRect(a.at(0).toInt(), a.at(1).toInt(), a.at(2).toInt(), a.at(3).toInt());
}

TEST(CropOverlayTest, DraggedAndResizedFrameGivesThePictureRectangleAtEachZoom)
{
    const QSize picture(1201, 1703);
    // At each zoom the label is resized, but the frame gestures are in label pixels and repeat
    // unchanged. Only the final request is divided by the zoom.
    for (int nZoom : {25, 50, 100, 150}) {
        Stage stage(picture, nZoom);
        CutDialog *pFrame = stage.crop->Frame();
        EXPECT_EQ(pFrame->geometry(), QRect(QPoint(0, 0), stage.label.size())) << nZoom;
        EXPECT_TRUE(pFrame->isVisible());
        // The frame keeps its place at the top-left when resized, which is why the first move
        // lands exactly at 37,21.
        stage.crop->resizeCutDialog(100, 120);

        // 50,60 lies inside a 100 x 120 frame and away from its edges, so the press moves the
        // frame. 99 and 119 below are the last column and row, so they grab the right and bottom
        // edges.
        Drag(pFrame, QPoint(50, 60), QPoint(37, 21));             // move
        EXPECT_EQ(pFrame->geometry(), QRect(37, 21, 100, 120));
        Drag(pFrame, QPoint(99, 60), QPoint(30, 0));              // right edge
        Drag(pFrame, QPoint(50, 119), QPoint(0, 15));             // bottom edge
        EXPECT_EQ(pFrame->geometry(), QRect(37, 21, 130, 135));
        // The expected geometry moves both the left and top edges out by 5 pixels, even though the
        // drag went 12 to the left.
        Drag(pFrame, QPoint(0, 0), QPoint(-12, -5));              // top-left corner, along its diagonal
        EXPECT_EQ(pFrame->geometry(), QRect(32, 16, 135, 140));
        Drag(pFrame, QPoint(0, 0), QPoint(8, -5));                // across it: nothing
        EXPECT_EQ(pFrame->geometry(), QRect(32, 16, 135, 140));

        // The request uses integer division by the zoom. At 150 the frame 32,16,135,140 becomes
        // 21,10,90,93, because 14000 / 150 truncates to 93.
        EXPECT_EQ(CropRequest(stage, nZoom), QRect(32 * 100 / nZoom, 16 * 100 / nZoom, 135 * 100 / nZoom, 140 * 100 / nZoom))
            << "zoom " << nZoom;
    }
}

// At zoom 50 each label pixel is two picture pixels: 10,20,100,200 becomes 20,40,200,400. At zoom
// 0 the same frame is multiplied by 100, giving 1000,2000,10000,20000. No clamp to the 800 x 1000
// picture is expected.
TEST(CropOverlayTest, ZoomFiftyExampleAndZoomZero)
{
    Stage stage(QSize(800, 1000), 50);
    stage.crop->Frame()->setGeometry(10, 20, 100, 200);
    EXPECT_EQ(CropRequest(stage, 50), QRect(20, 40, 200, 400));
    EXPECT_EQ(CropRequest(stage, 0), QRect(1000, 2000, 10000, 20000));   // zoom 0 counts as 1
}

// The frame at 250,150 with size 100 reaches 350 in a 400 x 300 overlay.
TEST(CropOverlayTest, FrameStaysInsideTheOverlay)
{
    Stage stage(QSize(400, 300), 100);
    CutDialog *pFrame = stage.crop->Frame();
    stage.crop->resizeCutDialog(100, 100);
    pFrame->move(250, 150);
    // A right edge pushed to 410 would leave the overlay, so the resize is refused as a whole
    // rather than stopped at 400.
    Drag(pFrame, QPoint(99, 50), QPoint(60, 0));   // right edge past the overlay: no change
    EXPECT_EQ(pFrame->geometry(), QRect(250, 150, 100, 100));
    Drag(pFrame, QPoint(50, 50), QPoint(200, 200));   // a move is clamped instead
    // The move is clamped to the overlay's limits: 400 - 100 = 300 and 300 - 100 = 200. The move
    // below is clamped the same way at 0,0.
    EXPECT_EQ(pFrame->geometry(), QRect(300, 200, 100, 100));
    Drag(pFrame, QPoint(50, 50), QPoint(-900, -900));
    EXPECT_EQ(pFrame->geometry(), QRect(0, 0, 100, 100));
}

TEST(CropOverlayTest, RestraintGrowsBothSidesAboutTheCentre)
{
    Stage stage(QSize(400, 400), 100);
    CutDialog *pFrame = stage.crop->Frame();
    stage.crop->setRestraint(true);
    stage.crop->Frame()->setGeometry(100, 100, 100, 100);
    // With restraint on, widening by 10 also heightens by 10, split 5 above and 5 below the
    // centre. So y goes from 100 to 95 and x stays put.
    Drag(pFrame, QPoint(99, 50), QPoint(10, 0));
    EXPECT_EQ(pFrame->geometry(), QRect(100, 95, 110, 110));
    // 109 is the new last column of the 110-wide frame. Growing by 11 splits 5 above and 6 below,
    // so y drops to 90 and the bottom moves from 205 to 211.
    Drag(pFrame, QPoint(109, 50), QPoint(11, 0));
    EXPECT_EQ(pFrame->geometry(), QRect(100, 90, 121, 121));
    // Corners are not restrained.
    Drag(pFrame, QPoint(120, 120), QPoint(4, 9));
    EXPECT_EQ(pFrame->geometry(), QRect(100, 90, 125, 125));
}

TEST(CropOverlayTest, RatiosOfThePanelItems)
{
    // 2480 x 3508 at 25 percent gives an overlay of 620 x 877. That height is the limit that the
    // later square choice runs into.
    Stage stage(QSize(2480, 3508), 25);   // overlay 620 x 877
    stage.crop->resizeCutDialog(300, 50);
    stage.crop->changeCutScale(5);   // A4
    // A ratio choice keeps the width of 300 and derives the height with integer math: 297 * 300 /
    // 210 = 424. The next choice gives 148 * 300 / 210 = 211.
    EXPECT_EQ(stage.crop->Frame()->size(), QSize(300, 297 * 300 / 210));
    stage.crop->changeCutScale(6);   // A5 lying
    EXPECT_EQ(stage.crop->Frame()->size(), QSize(300, 148 * 300 / 210));
    // Picking a ratio item turns restraint on; only the cancel call turns it off.
    EXPECT_TRUE(stage.crop->Frame()->Restraint());
    stage.crop->cancelCutRestraint();
    EXPECT_FALSE(stage.crop->Frame()->Restraint());

    stage.crop->resizeCutDialog(50, 50);
    stage.crop->changeCutScale(9);   // square from a narrow frame: ten times as wide
    EXPECT_EQ(stage.crop->Frame()->size(), QSize(500, 500));
    stage.crop->resizeCutDialog(95, 50);
    stage.crop->changeCutScale(9);   // 950 does not fit the height
    EXPECT_EQ(stage.crop->Frame()->size(), QSize(877, 877));

    // A custom size in picture pixels is shown at the current zoom and placed at the top-left:
    // 1240 x 1754 at 25 percent gives 310 x 438, with the half pixel dropped.
    stage.crop->customCutScale(1240, 1754);
    EXPECT_EQ(stage.crop->Frame()->geometry(), QRect(0, 0, 310, 438));
}

TEST(CropOverlayTest, ZoomScalesTheFrameAndKeepsItsPlace)
{
    Stage stage(QSize(800, 600), 100);
    stage.crop->Frame()->setGeometry(30, 40, 201, 101);
    // resize takes the old label width, so it is read before the label shrinks. The overlay scales
    // its frame by the ratio of the two widths.
    const int nOld = stage.label.width();
    stage.label.resize(400, 300);
    stage.crop->resize(nOld, QSize(400, 300));
    EXPECT_EQ(stage.crop->size(), QSize(400, 300));
    // Halving the zoom keeps the frame's position at 30,40 but halves its size, truncating: 201
    // becomes 100 and 101 becomes 50.
    EXPECT_EQ(stage.crop->Frame()->geometry(), QRect(30, 40, 100, 50));
}

TEST(WipeOverlayTest, MenuChoiceSendsTheFrameInPicturePixels)
{
    const QSize picture(1275, 1755);
    for (int nZoom : {20, 50, 100}) {
        for (int nType : {0, 1}) {
            Stage stage(picture, nZoom);
            WipeImageDialog *pWipe = stage.wipe;
            EXPECT_EQ(pWipe->Frame()->geometry(), QRect(0, 0, stage.label.width() / 2, stage.label.height() / 2));
            pWipe->showOrHideWipeImgDlg(1, nType);
            EXPECT_TRUE(pWipe->isVisible());
            // The drag starts inside the quarter-size frame at 0,0, so it moves the frame to
            // 25,31. The spy is created afterwards, so signals from the drag are not counted.
            Drag(pWipe->Frame(), QPoint(10, 10), QPoint(25, 31));
            QSignalSpy spy(pWipe, &WipeImageDialog::fillWhite_sig);
            pWipe->MenuChosen(GetString(nType == 0 ? 169 : 168));   // the other type's text: nothing
            EXPECT_EQ(spy.count(), 0);
            pWipe->MenuChosen(GetString(nType == 0 ? 168 : 169));
            ASSERT_EQ(spy.count(), 1);
            const QRect f = pWipe->Frame()->geometry();
            const QSize l = stage.label.size();
            // Each value is scaled by picture over label size with integer math. At zoom 20 the
            // label is 255 x 351, so 25 * 1275 / 255 = 125 and 31 * 1755 / 351 = 155. The 127 x
            // 175 frame becomes 635 x 875.
            const QList<QVariant> expected = {nType, 25 * picture.width() / l.width(), 31 * picture.height() / l.height(),
                                              f.width() * picture.width() / l.width(), f.height() * picture.height() / l.height()};
            EXPECT_EQ(spy.at(0), expected) << "zoom " << nZoom;
            // A successful choice hides the overlay again.
            EXPECT_FALSE(pWipe->isVisible());
        }
    }
}

TEST(WipeOverlayTest, CancelHidesAndNoPictureKeepsItHidden)
{
    Stage stage(QSize(100, 100), 100);
    QSignalSpy spy(stage.wipe, &WipeImageDialog::fillWhite_sig);
    stage.wipe->showOrHideWipeImgDlg(1, 1);
    // The cancel item hides the overlay without sending a wipe.
    stage.wipe->MenuChosen(GetString(36));
    EXPECT_FALSE(stage.wipe->isVisible());
    EXPECT_EQ(spy.count(), 0);
    // After the picture size is cleared, a request to show the overlay leaves it hidden.
    stage.wipe->setPictureSize(QSize());
    stage.wipe->showOrHideWipeImgDlg(1, 0);
    EXPECT_FALSE(stage.wipe->isVisible());
}

TEST(StraightenPanelTest, PreviewsEveryValueAndSendsOnlyNonZeroAngles)
{
    StraightenLabel panel;
    QSignalSpy preview(&panel, &StraightenLabel::Straighten_sig);
    QSignalSpy rotate(&panel, &StraightenLabel::StraightenRotate_sig);
    // OK at the starting angle of 0 sends no rotation; only previews follow the slider.
    panel.clicked_OKBtn();
    EXPECT_EQ(rotate.count(), 0);
    panel.findChild<QSlider *>()->setValue(-7);
    // The value text is the number, a space and a unit string from the text table.
    EXPECT_EQ(panel.ValueText(), QStringLiteral("-7 ") + GetString(69));
    ASSERT_EQ(preview.count(), 1);
    EXPECT_EQ(preview.at(0).at(0).toInt(), -7);
    panel.clicked_OKBtn();
    ASSERT_EQ(rotate.count(), 1);
    EXPECT_EQ(rotate.at(0).at(0).toInt(), -7);
    // Reset sends a preview of 0, so the shown page returns to unrotated.
    panel.clicked_ResetBtn();
    EXPECT_EQ(preview.last().at(0).toInt(), 0);
    panel.findChild<QSlider *>()->setValue(60);
    // QSlider clamps setValue to its range, so asking for 60 ends at 45. That matches the ±45
    // limit the page editor enforces.
    EXPECT_EQ(panel.Angle(), 45);
}

TEST(EditPanelTest, SwitchingPanelsShowsTheCropOverlayOnlyForCrop)
{
    EditLabel edit;
    edit.show();
    QSignalSpy spy(&edit, &EditLabel::showCutDialog_sig);
    edit.Cut();
    edit.Straighten();
    edit.Adjust();
    // Each panel switch emits once: 1 for the crop panel and 0 for the others, so leaving crop
    // hides its overlay.
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 1);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 0);
    EXPECT_EQ(spy.at(2).at(0).toInt(), 0);
    EXPECT_TRUE(edit.Adjuster()->isVisible());
    EXPECT_FALSE(edit.Cutter()->isVisible());
}

TEST(EditPanelTest, FirstPictureAddsItsSizeItemAndTicksTheConstraint)
{
    EditLabel edit;
    CutLabel *pCut = edit.Cutter();
    QSignalSpy scale(pCut, &CutLabel::CutScale);
    // The ratio box starts with 10 fixed items. The first picture inserts its own size as item 0
    // and selects it.
    EXPECT_EQ(pCut->RatioBox()->count(), 10);
    edit.setImageWH(2480, 3508);
    EXPECT_EQ(pCut->RatioBox()->count(), 11);
    EXPECT_EQ(pCut->RatioBox()->currentIndex(), 0);
    EXPECT_EQ(pCut->RatioBox()->itemText(0), QStringLiteral("2480 * 3508(原始)"));
    EXPECT_TRUE(pCut->ConstraintBox()->isChecked());
    ASSERT_GE(scale.count(), 1);
    // Selecting item 0 emits CutScale with that index, so the overlay follows the picture's own
    // ratio at once.
    EXPECT_EQ(scale.last().at(0).toInt(), 0);

    pCut->RatioBox()->setCurrentIndex(5);
    // Once the size item exists, a new picture only relabels it; the count stays at 11 and the
    // user's selection at 5 is kept.
    edit.setImageWH(1240, 1754);   // later pictures only rename item 0
    EXPECT_EQ(pCut->RatioBox()->count(), 11);
    EXPECT_EQ(pCut->RatioBox()->currentIndex(), 5);
    EXPECT_EQ(pCut->RatioBox()->itemText(0), QStringLiteral("1240 * 1754(原始)"));
}

TEST(EditPanelTest, CustomSizeLargerThanThePictureGivesThePictureSize)
{
    CutLabel cut;
    // setComboBoxItem supplies the picture size that caps custom values.
    cut.setComboBoxItem(2480, 3508);
    cut.RatioBox()->setCurrentIndex(CutLabel::Ratio_Custom);
    EXPECT_FALSE(cut.WidthEdit()->isHidden());
    QSignalSpy custom(&cut, &CutLabel::customCutScale);
    cut.WidthEdit()->setText(QStringLiteral("2600"));
    cut.HeightEdit()->setText(QStringLiteral("100"));
    // A width of 2600 is wider than the 2480 picture, so the request falls back to the whole
    // picture size, 2480 x 3508. The height of 100 typed alongside it is dropped too.
    cut.edit_changed();
    cut.WidthEdit()->setText(QStringLiteral("1000"));
    // 1000 x 100 fits the picture and is sent as typed.
    cut.edit_changed();
    ASSERT_EQ(custom.count(), 2);
    EXPECT_EQ(custom.at(0), (QList<QVariant>{2480, 3508}));
    EXPECT_EQ(custom.at(1), (QList<QVariant>{1000, 100}));

    QSignalSpy cancel(&cut, &CutLabel::CancelCutRestraint);
    cut.ConstraintBox()->setChecked(false);
    EXPECT_EQ(cancel.count(), 1);
    // Unticking the constraint emits CancelCutRestraint once and makes the width edit read-only.
    EXPECT_TRUE(cut.WidthEdit()->isReadOnly());
    cut.RatioBox()->setCurrentIndex(3);
    // The size edits are shown only while the custom item is selected.
    EXPECT_TRUE(cut.WidthEdit()->isHidden());
}
} // namespace
