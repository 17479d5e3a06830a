// The wipe overlay: its context menu offers the wipe of its type (border or
// fill white) for the frame's rectangle in picture pixels.
#pragma once

#include "selectionoverlay.h"

class WipeImageDialog : public SelectionOverlay {
    Q_OBJECT
public:
    explicit WipeImageDialog(QWidget *pPictureLabel);

    // 0 border ("去黑边"), 1 fill white ("抹白").
    void setWipeType(int nWipeType) { m_nWipeType = nWipeType; }
    int WipeType() const { return m_nWipeType; }

    // The frame's rectangle in picture pixels, by the picture label's size.
    QRect WipeRect() const;

signals:
    void fillWhite_sig(int nWipeType, int x, int y, int nWidth, int nHeight);

public slots:
    // Stores the type; shows the overlay for nShow > 0, else hides it.
    // Without a picture it stays hidden.
    void showOrHideWipeImgDlg(int nShow, int nWipeType);
    // A new picture: the overlay takes the label's size, the frame half of it.
    void resetCutDialog();
    // The context menu at pos (overlay coordinates).
    void ShowContextMenu(const QPoint &pos);
    // The menu's choice by its text: the wipe sends fillWhite_sig, both
    // choices hide the overlay, anything else changes nothing.
    void MenuChosen(const QString &strText);

private:
    int m_nWipeType = 0;
};
