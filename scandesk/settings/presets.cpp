/*
 * Supplies the scan presets and keeps them within what a scanner offers. DefaultPresets and
 * RestoreDefaultPreset fill presets from UI text rows, and ScannerDefaultThreshold gives the
 * per-scanner gamma and threshold. CheckPreSet first applies per-family rules, then snaps source,
 * area and resolution onto the lists from scanoffers, in that order because each list depends on
 * the settings before it. g_PreSetParaList holds the presets in combo order for FindPreSet to
 * search.
 */
#include "presets.h"

#include "uitext.h"

namespace {
// Each argument is a UI text row, not a value; fields other than the five texts keep TPreSetPara's
// defaults.
TPreSetPara MakePreset(int nName, int nSource, int nColor, int nResolution, int nArea)
{
    TPreSetPara para;
    para.strName = GetString(nName);
    para.strSource = GetString(nSource);
    para.strColor = GetString(nColor);
    para.strResolution = GetString(nResolution);
    para.strArea = GetString(nArea);
    return para;
}
} // namespace

QList<TPreSetPara> DefaultPresets()
{
    // Source row 141 is offered only on family 3, so CheckPreSet moves it elsewhere: a family 1
    // scanner offers rows 11 and 12, and KeepOffered with fallbacks 12, 11 turns 141 into 12.
    return {MakePreset(5, 11, 14, 19, 25), MakePreset(6, 141, 15, 19, 22), MakePreset(7, 12, 14, 19, 22),
            MakePreset(8, 12, 15, 19, 22), MakePreset(9, 141, 15, 19, 25), MakePreset(138, 12, 14, 19, 139)};
}

void ScannerDefaultThreshold(const TScannerAbility &ability, int &nGamma, int &nThreshold)
{
    // bLowDefaults is tested first, so it wins over any family rule. Example: family 7 without
    // bLowDefaults gives gamma 10 and threshold 180.
    nGamma = 18;
    nThreshold = 72;
    if (ability.bLowDefaults) {
        nGamma = 10;
        nThreshold = 170;
    } else if (IsFamilyOf(ability, {2, 4, 5, 6})) {
        nThreshold = 180;
    } else if (IsFamilyOf(ability, {7, 8})) {
        nGamma = 10;
        nThreshold = 180;
    } else if (IsFamilyOf(ability, {9, 11})) {
        nGamma = 10;
    }
}

QString KeepOffered(const QStringList &offered, const QString &strPrevious, const QStringList &fallbacks)
{
    // Example: offered {A, B}, previous C, fallbacks {B} returns B; with no fallback offered it
    // returns A, and an empty list gives an empty string.
    if (offered.contains(strPrevious))
        return strPrevious;
    for (const QString &strFallback : fallbacks)
        if (offered.contains(strFallback))
            return strFallback;
    return offered.value(0);
}

bool CheckPreSet(const TScannerAbility &ability, TPreSetPara &para)
{
    // Copy used only to detect changes; colour, gamma and the other flags are not altered here, so
    // they are not compared.
    const TPreSetPara before = para;
    // Sources.
    if (ability.nSourceCaps == 0 && !IsUiText(para.strSource, 11)) {
        para.strSource = GetString(11);
        para.strArea = GetString(25);
    } else if (ability.nSourceCaps == 1 && IsUiText(para.strSource, 13)) {
        para.strSource = GetString(12);
        para.strArea = GetString(22);
    }
    // Paper the model cannot take.
    if ((IsUiText(para.strArea, 29) && !ability.bA6) || (IsUiText(para.strArea, 129) && !ability.bA3))
        para.strArea = GetString(22);
    // Resolutions.
    if (IsFamilyOf(ability, {2, 6}) && (IsUiText(para.strResolution, 20) || IsUiText(para.strResolution, 21))) {
        para.strResolution = GetString(128);
    } else if (IsFamilyOf(ability, {4, 5})) {
        if (IsUiText(para.strResolution, 21))
            para.strResolution = GetString(20);
        if (ability.bPaperDependentDpi && IsUiText(para.strArea, 27) && IsUiText(para.strResolution, 20))
            para.strResolution = GetString(19);
    } else if (IsFamilyOf(ability, {7, 8})) {
        if (!OfferedResolutions(ability, para.strSource, para.strColor, para.strArea).contains(para.strResolution))
            para.strResolution = GetString(19);
        if (!OfferedAreas(ability, para.strSource).contains(para.strArea))
            para.strArea = GetString(22);
    }
    // Family 3 asks the device for its flatbed; the others have no auto-detect.
    if (ability.nFamily == 3) {
        // Without a device flatbed (type 0) source 11 moves to 12; area 129 needs flatbed type 3,
        // and area 25 becomes row 139, which only family 3 offers.
        if (IsUiText(para.strSource, 11) && ability.nFlatbedType == 0)
            para.strSource = GetString(12);
        if (IsUiText(para.strArea, 129) && ability.nFlatbedType != 3)
            para.strArea = GetString(22);
        if (IsUiText(para.strArea, 25))
            para.strArea = GetString(139);
    } else if (IsUiText(para.strArea, 139)) {
        para.strArea = GetString(22);
    }
    // Landscape survives only on bA3 models outside families 3 and 8.
    if (!(ability.bA3 && ability.nFamily != 3 && ability.nFamily != 8))
        para.bLandscape = false;
    // What the rules above leave outside the offers (a two-sided preset on a
    // scanner with manual duplex, a resolution of another source) would be
    // sent as it is: bring each setting to an offered one.
    para.strSource = KeepOffered(OfferedSources(ability), para.strSource, UiTexts({12, 11}));
    para.strArea = KeepOffered(OfferedAreas(ability, para.strSource), para.strArea, UiTexts({22, 25}));
    para.strResolution = KeepOffered(OfferedResolutions(ability, para.strSource, para.strColor, para.strArea),
                                     para.strResolution, UiTexts({19}));

    // True only when a field really differs from its value on entry; a rule that writes the same
    // text does not count.
    return para.strSource != before.strSource || para.strArea != before.strArea ||
           para.strResolution != before.strResolution || para.bLandscape != before.bLandscape;
}

void RestoreDefaultPreset(const TScannerAbility &ability, TPreSetPara &para)
{
    // Resolution, gamma, threshold and the four flags are reset for every name; source, colour and
    // area only for names found in kRows.
    para.strResolution = GetString(19);
    ScannerDefaultThreshold(ability, para.nGamma, para.nThreshold);
    para.bLandscape = para.bSkipBlank = para.bHalftone = para.bFlipBack = false;
    struct TRow { int nName, nSource, nColor, nArea; bool bAutoAreaOnFamily3; };
    static const TRow kRows[] = {
        {5, 11, 14, 25, false}, {6, 12, 15, 22, true}, {8, 12, 15, 22, true}, {274, 12, 15, 22, true},
        {7, 12, 14, 22, false}, {9, 11, 15, 25, false}, {138, 12, 14, 139, false},
    };
    for (const TRow &row : kRows) {
        if (!IsUiText(para.strName, row.nName))
            continue;
        para.strSource = GetString(row.nSource);
        para.strColor = GetString(row.nColor);
        para.strArea = GetString(row.nArea);
        if (ability.nFamily == 3 && row.bAutoAreaOnFamily3)
            para.strArea = GetString(139);
        // Row 274 is the only row that turns blank-page removal back on.
        if (row.nName == 274)
            para.bSkipBlank = true;
    }
}

bool LandscapeAllowed(const TScannerAbility &ability, const QString &strArea)
{
    // Example: a bA3 scanner with area 22 allows landscape; areas 25, 27, 28 and 129 never do, nor
    // does any area without bA3.
    return ability.bA3 && !IsUiText(strArea, 25) && !IsUiText(strArea, 27) && !IsUiText(strArea, 28) && !IsUiText(strArea, 129);
}

QList<TPreSetPara> g_PreSetParaList;

bool IsBuiltInPreset(const QString &strName)
{
    // Row 9, one of DefaultPresets, is not in this list.
    for (int n : {5, 6, 7, 8, 138}) {
        if (IsUiText(strName, n))
            return true;
    }
    return false;
}

bool SameSettings(const TPreSetPara &a, const TPreSetPara &b)
{
    return a.strSource == b.strSource && a.strColor == b.strColor && a.strResolution == b.strResolution &&
           a.strArea == b.strArea && a.nGamma == b.nGamma && a.nThreshold == b.nThreshold &&
           a.bLandscape == b.bLandscape && a.bSkipBlank == b.bSkipBlank && a.bHalftone == b.bHalftone &&
           a.bFlipBack == b.bFlipBack;
}

int FindPreSet(const QString &strName)
{
    // Exact text match; the first preset with that name wins if names repeat.
    for (int i = 0; i < g_PreSetParaList.size(); ++i)
        if (g_PreSetParaList[i].strName == strName)
            return i;
    return -1;
}
