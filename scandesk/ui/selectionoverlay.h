// What the crop and wipe overlays share: a frameless child of the picture
// label, its size, holding one selection frame and darkening everything
// around the frame.
#pragma once

#include <QWidget>

class CutDialog;

class SelectionOverlay : public QWidget {
    Q_OBJECT
public:
    // dOpacity of the dark area around the frame. Hidden at start.
    SelectionOverlay(QWidget *pPictureLabel, double dOpacity);

    CutDialog *Frame() const { return m_pFrame; }

    // Size in pixels of the picture the label shows; empty while none is.
    void setPictureSize(const QSize &picture) { m_picture = picture; }
    QSize PictureSize() const { return m_picture; }

    using QWidget::resize;
    // The label was zoomed from nOldWidth to newSize: the overlay takes the
    // new size and the frame's size scales by the same ratio (its position
    // stays).
    void resize(int nOldWidth, const QSize &newSize);

public slots:
    // Frame at 0, 0 with the given size.
    void resizeCutDialog(int nWidth, int nHeight);

protected:
    // Overlay and frame for a new picture: the overlay takes the label's
    // size, the frame sits at 0, 0 with the overlay's size divided by nDivisor.
    void ResetTo(int nDivisor);

    void paintEvent(QPaintEvent *pEvent) override;

private:
    CutDialog *m_pFrame;
    double m_dOpacity;
    QSize m_picture;
};
