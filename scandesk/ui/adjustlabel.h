// The adjust panel: six tone sliders and reset/done buttons. No image
// operation stands behind them.
#pragma once

#include "editpanelbase.h"

class AdjustLabel : public EditPanelBase {
    Q_OBJECT
public:
    // Rows closer than the first layout's 35 px, so that the panel and its
    // buttons fit the centre pane of a window at its first size.
    enum { kHeight = 248 };

    explicit AdjustLabel(QWidget *pParent = nullptr);
};
