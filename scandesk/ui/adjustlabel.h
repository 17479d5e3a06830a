// The adjust panel: six tone sliders and reset/done buttons. No image
// operation stands behind them.
#pragma once

#include "editpanelbase.h"

class AdjustLabel : public EditPanelBase {
    Q_OBJECT
public:
    explicit AdjustLabel(QWidget *pParent = nullptr);
};
