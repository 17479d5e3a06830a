// The editing panel of the centre pane: the adjust, straighten and crop
// sub-panels, one shown at a time, and the buttons that switch them.
#pragma once

#include <QLabel>

class AdjustLabel;
class CutLabel;
class StraightenLabel;

class EditLabel : public QLabel {
    Q_OBJECT
public:
    explicit EditLabel(QWidget *pParent = nullptr);

    AdjustLabel *Adjuster() const { return m_pAdjust; }
    StraightenLabel *Straightener() const { return m_pStraighten; }
    CutLabel *Cutter() const { return m_pCut; }

signals:
    // 1 when the crop sub-panel is chosen (show the crop overlay), else 0.
    void showCutDialog_sig(int nShow);

public slots:
    void Adjust();
    void Straighten();
    void Cut();
    // The picture shown now, in pixels.
    void setImageWH(int nWidth, int nHeight);

protected:
    void paintEvent(QPaintEvent *pEvent) override;

private:
    void ShowOnly(QWidget *pPanel);

    AdjustLabel *m_pAdjust;
    StraightenLabel *m_pStraighten;
    CutLabel *m_pCut;
};
