// The crop overlay.
#include "shadowdialog.h"

#include "cutdialog.h"

namespace {
// Width : height of the crop panel's ratio items 1 to 9 (A5 lies on its side).
const int kRatios[][2] = {{4, 6}, {5, 7}, {6, 8}, {8, 10}, {210, 297}, {210, 148}, {216, 279}, {216, 356}, {1, 1}};
}

ShadowDialog::ShadowDialog(QWidget *pPictureLabel) : SelectionOverlay(pPictureLabel, 0.7)
{
}

void ShadowDialog::setRestraint(bool bRestraint)
{
    Frame()->setRestraint(bRestraint);
}

void ShadowDialog::rescaleCutDialog(int a, int b)
{
    if (a <= 0 || b <= 0)
        return;
    int c = Frame()->width();
    // A frame narrower than 100 pixels is widened tenfold before the ratio is applied.
    if (c < 100)
        c *= 10;
    int d = b * c / a;
    // Example: the ratio 4 : 6 at width 300 asks for height 450; in a 400-high overlay the height
    // becomes 400 and the width 4 * 400 / 6 = 266.
    if (height() < d) {
        d = height();
        c = a * height() / b;
    }
    Frame()->resize(c, d);
}

void ShadowDialog::changeCutScale(int nIndex)
{
    if (PictureSize().isEmpty())
        return;
    setRestraint(true);
    // Item 0 takes the picture's own proportion; indices past 9 only turn the restraint on.
    if (nIndex == 0)
        rescaleCutDialog(PictureSize().width(), PictureSize().height());
    else if (nIndex >= 1 && nIndex <= 9)
        rescaleCutDialog(kRatios[nIndex - 1][0], kRatios[nIndex - 1][1]);
}

void ShadowDialog::customCutScale(int nWidth, int nHeight)
{
    if (PictureSize().isEmpty())
        return;
    // Picture pixels become overlay pixels: 1000 pixels of a 2000-wide picture in a 500-wide
    // overlay become 250.
    resizeCutDialog(nWidth * width() / PictureSize().width(), nHeight * height() / PictureSize().height());
}

void ShadowDialog::cancelCutRestraint()
{
    setRestraint(false);
}

void ShadowDialog::resetCutDialog()
{
    ResetTo(1);
}

void ShadowDialog::emitCutParameter(int nZoom)
{
    if (PictureSize().isEmpty())
        return;
    // A picture over a hundred times the pane's height shows at zoom 0.
    const int z = qMax(1, nZoom);
    const QRect f = Frame()->geometry();
    // Overlay pixels go back to picture pixels: at zoom 50, a frame x of 100 becomes 200.
    emit cutImage_sig(f.x() * 100 / z, f.y() * 100 / z, f.width() * 100 / z, f.height() * 100 / z);
}
