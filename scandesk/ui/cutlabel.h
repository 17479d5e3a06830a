// The crop panel: the ratio the crop frame keeps (the picture's own, paper
// ratios, square or a custom size in pixels), and the reset and crop
// buttons.
#pragma once

#include "editpanelbase.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

class CutLabel : public EditPanelBase {
    Q_OBJECT
public:
    explicit CutLabel(QWidget *pParent = nullptr);

    // Ratio items once a picture has been shown.
    enum { Ratio_Picture = 0, Ratio_Custom = 10 };

    QComboBox *RatioBox() const { return m_pRatio; }
    QCheckBox *ConstraintBox() const { return m_pConstraint; }
    QLineEdit *WidthEdit() const { return m_pWidth; }
    QLineEdit *HeightEdit() const { return m_pHeight; }

signals:
    void ClickCutDoneButton();
    // The frame is to keep ratio item nIndex.
    void CutScale(int nIndex);
    // The frame is to cover this many picture pixels.
    void customCutScale(int nWidth, int nHeight);
    void CancelCutRestraint();
    void Reset_sig();

public slots:
    void Reset();
    void CutDone();
    void checkbox_changed(int nState);
    void combobox_changed(int nIndex);
    // A new picture: its size becomes item 0 and the custom size.
    void setComboBoxItem(int nWidth, int nHeight);
    void edit_changed();

private:
    void ShowCustomEdits(bool bShow);

    QCheckBox *m_pConstraint;
    QComboBox *m_pRatio;
    QLineEdit *m_pWidth;
    QLineEdit *m_pHeight;
    QLabel *m_pTimes;
    int m_nWidth = 0;
    int m_nHeight = 0;
    bool m_bPictureItem = false;
};
