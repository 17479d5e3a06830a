// Command-line page edits.
#include "pageeditplan.h"

#include "pagebmp.h"
#include "pageedit.h"
#include "rotateimagethread.h"

#include <QFile>
#include <QStringList>

#include <cmath>

namespace {
// Stores the reason when the caller passed somewhere to put it, and returns false so a failure
// takes one statement.
bool Fail(QString *pError, const QString &strWhy)
{
    if (pError)
        *pError = strWhy;
    return false;
}

// Converts millimetres to pixels rounded to nearest. For example, 10 mm at 300 dpi is 118.11,
// giving 118.
int ToPixels(double dMm, int nDpi)
{
    return static_cast<int>(std::lround(dMm * nDpi / 25.4));
}
} // namespace

bool ParsePageEditOption(const QString &strOption, const QString &strValue, TPageEditPlan &plan, QString *pError)
{
    bool bOk = false;
    if (strOption == QLatin1String("rotate")) {
        const int n = strValue.toInt(&bOk);
        // Only the three quarter-turn values pass, so 0 or 45 are refused.
        if (!bOk || (n != 90 && n != 180 && n != 270))
            return Fail(pError, QStringLiteral("--rotate takes 90, 180 or 270"));
        plan.nRotate = n;
    } else if (strOption == QLatin1String("straighten")) {
        const double d = strValue.toDouble(&bOk);
        // The range test is negated so that NaN, which fails every comparison, is refused too.
        if (!bOk || !(d >= -45 && d <= 45))
            return Fail(pError, QStringLiteral("--straighten takes degrees from -45 to 45"));
        plan.dStraighten = d;
    } else if (strOption == QLatin1String("crop")) {
        const QStringList parts = strValue.split(QLatin1Char(','));
        // Needs exactly four comma-separated numbers. The loop stops at the first one that is not
        // a number, not finite, negative, or 10000 mm or more.
        bool bAll = parts.size() == 4;
        for (int i = 0; bAll && i < 4; ++i) {
            plan.dCropMm[i] = parts[i].trimmed().toDouble(&bOk);
            bAll = bOk && std::isfinite(plan.dCropMm[i]) && plan.dCropMm[i] >= 0 && plan.dCropMm[i] < 10000;
        }
        // X and Y may be 0, but the width and height must be positive.
        if (!bAll || plan.dCropMm[2] <= 0 || plan.dCropMm[3] <= 0)
            return Fail(pError, QStringLiteral("--crop takes X,Y,W,H in millimetres, W and H above 0"));
        plan.bCrop = true;
    } else if (strOption == QLatin1String("wipe-border")) {
        plan.dWipeBorderMm = strValue.toDouble(&bOk);
        // Infinity, NaN, 0 and below, and 1000 mm and above are all refused.
        if (!bOk || !std::isfinite(plan.dWipeBorderMm) || plan.dWipeBorderMm <= 0 || plan.dWipeBorderMm >= 1000)
            return Fail(pError, QStringLiteral("--wipe-border takes millimetres above 0"));
    } else {
        return Fail(pError, QStringLiteral("unknown edit option --%1").arg(strOption));
    }
    return true;
}

bool ApplyPageEditPlan(TImageInfo &info, const TPageEditPlan &plan, int nDpi)
{
    // The width and height come from the file, so the later steps and the record match the page as
    // stored.
    if (nDpi <= 0 || !ReadBmpSize(info.strPath, &info.nWidth, &info.nHeight))
        return false;
    if (plan.nRotate) {
        // 90 maps to a clockwise quarter turn and 270 to a counter-clockwise one.
        const int nType = plan.nRotate == 90 ? Rotate_Clockwise90 : plan.nRotate == 180 ? Rotate_180 : Rotate_CounterClockwise90;
        // Rotate also swaps the record's width and height for quarter turns, and the crop and wipe
        // below depend on that.
        if (!RotateImageThread::Rotate(info, nType))
            return false;
    }
    if (plan.dStraighten != 0 && !StraightenBmp(info.strPath, plan.dStraighten))
        return false;
    // Rounding can make a small width or height 0 pixels, so qMax keeps it at 1. For example, 0.1
    // mm at 100 dpi rounds to 0 and becomes 1.
    if (plan.bCrop &&
        !CropBmp(info.strPath, ToPixels(plan.dCropMm[0], nDpi), ToPixels(plan.dCropMm[1], nDpi), qMax(1, ToPixels(plan.dCropMm[2], nDpi)),
                 qMax(1, ToPixels(plan.dCropMm[3], nDpi)), &info.nWidth, &info.nHeight))
        return false;
    if (plan.dWipeBorderMm > 0) {
        const int nBorder = ToPixels(plan.dWipeBorderMm, nDpi);
        const QString strBackup = WipeBackupPath(info.strPath);
        // Whether a backup existed is noted before the wipe, because WipeBmp makes one when there
        // is none.
        const bool bHadBackup = QFile::exists(strBackup);
        // For example, a 2480 x 3508 page with a 118-pixel border keeps the rectangle at (118,
        // 118) of size 2244 x 3272.
        const int nWidth = info.nWidth - 2 * nBorder;
        const int nHeight = info.nHeight - 2 * nBorder;
        // A border wider than half the page leaves nothing: the page turns white.
        const bool bOk = nWidth > 0 && nHeight > 0 ? WipeBmp(info.strPath, Wipe_Border, nBorder, nBorder, nWidth, nHeight)
                                                   : WipeBmp(info.strPath, Wipe_Content, 0, 0, info.nWidth, info.nHeight);
        // Only a backup made by this wipe is removed. One that existed before stays.
        if (!bHadBackup)
            QFile::remove(strBackup);
        if (!bOk)
            return false;
    }
    return true;
}
