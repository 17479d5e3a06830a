// Edits asked for on the command line, applied to each scanned page before
// it is saved: a quarter or half turn, a small straightening angle, a crop
// and a white border, in that order, with the window's own operations.
#pragma once

#include "scantypes.h"

#include <QString>

struct TPageEditPlan {
    int nRotate = 0;           // 0, 90, 180 or 270 degrees clockwise
    double dStraighten = 0;    // degrees, -45 to 45, positive clockwise
    bool bCrop = false;
    double dCropMm[4] = {};    // left, top, width, height in millimetres
    double dWipeBorderMm = 0;  // width of the border made white, millimetres

    bool IsEmpty() const { return !nRotate && dStraighten == 0 && !bCrop && dWipeBorderMm <= 0; }
};

// Reads one option's value into the plan: strOption is "rotate",
// "straighten", "crop" (X,Y,W,H) or "wipe-border". False with a one-line
// reason in *pError for a value out of range or not a number.
bool ParsePageEditOption(const QString &strOption, const QString &strValue, TPageEditPlan &plan, QString *pError);

// Applies the plan to the page at nDpi dots per inch; the record's width
// and height follow the page file. No wipe backup is left behind. False (the page as
// far as it got) when an operation fails or the crop lies outside the page.
bool ApplyPageEditPlan(TImageInfo &info, const TPageEditPlan &plan, int nDpi);
