// The crop overlay: its frame keeps a chosen ratio or a custom size, and the
// crop request is the frame's rectangle in picture pixels at the zoom shown.
#pragma once

#include "selectionoverlay.h"

class ShadowDialog : public SelectionOverlay {
    Q_OBJECT
public:
    explicit ShadowDialog(QWidget *pPictureLabel);

    void setRestraint(bool bRestraint);

signals:
    // Picture pixels, origin top left; the page operation clamps it.
    void cutImage_sig(int x, int y, int nWidth, int nHeight);

public slots:
    // Frame in the proportion a : b, as large as its width suggests and the
    // overlay's height allows; its top-left corner stays.
    void rescaleCutDialog(int a, int b);
    // Restraint on, and the ratio of the crop panel's item nIndex.
    void changeCutScale(int nIndex);
    // Frame at 0, 0 covering nWidth x nHeight picture pixels.
    void customCutScale(int nWidth, int nHeight);
    void cancelCutRestraint();
    // A new picture: the overlay takes the label's size, the frame all of it.
    void resetCutDialog();
    // Sends cutImage_sig for the frame at nZoom percent.
    void emitCutParameter(int nZoom);
};
