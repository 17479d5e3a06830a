// The straighten panel: an angle slider (-45 to 45 degrees) that previews
// the turn, and the done button that asks for the page to be rewritten.
#pragma once

#include "editpanelbase.h"

class QSlider;

class StraightenLabel : public EditPanelBase {
    Q_OBJECT
public:
    explicit StraightenLabel(QWidget *pParent = nullptr);

    int Angle() const;
    QString ValueText() const;

signals:
    // Preview of the angle (the centre pane redraws the picture turned).
    void Straighten_sig(int nDegree);
    // Rewrite the page turned by the angle; never sent for 0.
    void StraightenRotate_sig(int nDegree);

public slots:
    void valueChanged_Slider(int nValue);
    // Back to 0, which previews 0; the centre pane calls it for each new picture.
    void clicked_ResetBtn();
    void clicked_OKBtn();

private:
    QSlider *m_pSlider;
    QLabel *m_pValue;
};
