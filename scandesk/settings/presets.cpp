#include "presets.h"

#include "scannertable.h"
#include "uitext.h"

namespace {
// Per-model options, matched by a part of the model name or by product id.
struct TModelOptionRow {
    const char *pszModelPart;   // null: match by product id
    unsigned short wPid;
    bool TScannerAbility::*pOption;
};

const TModelOptionRow kModelOptions[] = {
    {"MF-1030", 0, &TScannerAbility::bHalftone},
    {"MF-1020", 0, &TScannerAbility::bSkipBlank},
    {nullptr, 0x030c, &TScannerAbility::bSkipBlank},
    {"MF-1020", 0, &TScannerAbility::bNoBlankAt1200},
    {nullptr, 0x030c, &TScannerAbility::bLowDefaults},
    {"LX-450C", 0, &TScannerAbility::bPaperDependentDpi},
};

QStringList Texts(std::initializer_list<int> rows)
{
    QStringList texts;
    for (int n : rows)
        texts << GetString(n);
    return texts;
}

bool Is(const QString &strText, int nRow)
{
    return strText == GetString(nRow);
}

bool IsFamily(const TScannerAbility &ability, std::initializer_list<int> families)
{
    for (int n : families)
        if (ability.nFamily == n)
            return true;
    return false;
}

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

TScannerAbility GetScannerAbility(const QString &strModel, int nFlatbedType)
{
    TScannerAbility ability;
    ability.strModel = strModel;
    ability.nFlatbedType = nFlatbedType;
    TScannerInfo info;
    if (!GetScannerInfo(strModel, info))
        return ability;
    ability.nFamily = info.nFamily;
    ability.nSourceCaps = info.nSourceCaps;
    ability.bA6 = info.bA6;
    ability.bA3 = info.bA3;
    for (const TModelOptionRow &row : kModelOptions) {
        const bool bMatch = row.pszModelPart ? strModel.contains(QLatin1String(row.pszModelPart))
                                             : info.wPid == row.wPid;
        if (bMatch)
            ability.*row.pOption = true;
    }
    return ability;
}

QList<TPreSetPara> DefaultPresets()
{
    return {MakePreset(5, 11, 14, 19, 25), MakePreset(6, 141, 15, 19, 22), MakePreset(7, 12, 14, 19, 22),
            MakePreset(8, 12, 15, 19, 22), MakePreset(9, 141, 15, 19, 25), MakePreset(138, 12, 14, 19, 139)};
}

void ScannerDefaultThreshold(const TScannerAbility &ability, int &nGamma, int &nThreshold)
{
    nGamma = 18;
    nThreshold = 72;
    if (ability.bLowDefaults) {
        nGamma = 10;
        nThreshold = 170;
    } else if (IsFamily(ability, {2, 4, 5, 6})) {
        nThreshold = 180;
    } else if (IsFamily(ability, {7, 8})) {
        nGamma = 10;
        nThreshold = 180;
    } else if (IsFamily(ability, {9, 11})) {
        nGamma = 10;
    }
}

QStringList OfferedSources(const TScannerAbility &ability)
{
    QStringList sources;
    switch (ability.nSourceCaps) {
    case 0: sources = Texts({11}); break;
    case 2: sources = Texts({141, 11, 12, 13}); break;
    case 3: sources = Texts({141, 11, 12, 38}); break;
    default: sources = Texts({141, 11, 12}); break;
    }
    if (ability.nFamily != 3)
        sources.removeAll(GetString(141));
    else if (ability.nFlatbedType == 0 && sources.size() > 1)
        sources.removeAll(GetString(11));
    return sources;
}

QStringList OfferedColors()
{
    return Texts({14, 15, 16});
}

QStringList OfferedResolutions(const TScannerAbility &ability, const QString &strSource, const QString &strColor,
                               const QString &strArea)
{
    const bool bFlatbed = Is(strSource, 11);
    QStringList dpis = Texts({17, 18, 19});
    if (IsFamily(ability, {2, 6})) {
        dpis << GetString(128);
    } else if (IsFamily(ability, {4, 5})) {
        if (!(ability.bPaperDependentDpi && Is(strArea, 27)))
            dpis << GetString(20);
    } else if (ability.nFamily == 7) {
        dpis = bFlatbed ? Texts({17, 176, 19, 20, 21}) : Texts({176, 19, 20});
    } else if (ability.nFamily == 8) {
        dpis = Texts({18, 176, 19, 20});
    } else if (ability.nFamily == 3) {
        if (Is(strSource, 13)) {
            if (Is(strColor, 15))
                dpis << GetString(20);
            else if (Is(strColor, 16))
                dpis << Texts({20, 21});
        } else {
            dpis << GetString(20);
            if (!Is(strColor, 14))
                dpis << GetString(21);
        }
    } else if (bFlatbed) {
        dpis << Texts({20, 21});
    } else if (Is(strSource, 12) || Is(strSource, 141)) {
        dpis << GetString(20);
    }
    return dpis;
}

QStringList OfferedAreas(const TScannerAbility &ability, const QString &strSource)
{
    const bool bFlatbed = Is(strSource, 11);
    QStringList areas;
    if (ability.nFamily == 3) {
        areas = Texts({139});
        if (bFlatbed && ability.nFlatbedType == 3)
            areas << GetString(129);
        areas << Texts({22, 23, 29, 24, 26, 27, 28});
    } else if (ability.nFamily == 7) {
        areas = Texts({22, 23, 29, 24, 26});
        if (bFlatbed)
            areas << GetString(25);
        if (Is(strSource, 12) || Is(strSource, 13))
            areas << GetString(27);
    } else if (ability.nFamily == 8) {
        areas = Texts({129, 22, 23});
        if (bFlatbed) {
            areas << Texts({207, 24, 26, 27, 209, 210});
        } else {
            if (!Is(strSource, 141))
                areas << Texts({29, 208});
            areas << Texts({178, 179, 177});
        }
    } else {
        areas = Texts({22, 23});
        if (ability.bA6)
            areas << GetString(29);
        if (ability.bA3)
            areas << GetString(129);
        areas << GetString(24);
        if (bFlatbed)
            areas << Texts({25, 26});
        else {
            areas << GetString(26);
            if (!Is(strSource, 141) && !Is(strSource, 142))
                areas << Texts({27, 28});
        }
    }
    return areas;
}

QString KeepOffered(const QStringList &offered, const QString &strPrevious, const QStringList &fallbacks)
{
    if (offered.contains(strPrevious))
        return strPrevious;
    for (const QString &strFallback : fallbacks)
        if (offered.contains(strFallback))
            return strFallback;
    return offered.value(0);
}

bool CheckPreSet(const TScannerAbility &ability, TPreSetPara &para)
{
    const TPreSetPara before = para;
    // Sources.
    if (ability.nSourceCaps == 0 && !Is(para.strSource, 11)) {
        para.strSource = GetString(11);
        para.strArea = GetString(25);
    } else if (ability.nSourceCaps == 1 && Is(para.strSource, 13)) {
        para.strSource = GetString(12);
        para.strArea = GetString(22);
    }
    // Paper the model cannot take.
    if ((Is(para.strArea, 29) && !ability.bA6) || (Is(para.strArea, 129) && !ability.bA3))
        para.strArea = GetString(22);
    // Resolutions.
    if (IsFamily(ability, {2, 6}) && (Is(para.strResolution, 20) || Is(para.strResolution, 21))) {
        para.strResolution = GetString(128);
    } else if (IsFamily(ability, {4, 5})) {
        if (Is(para.strResolution, 21))
            para.strResolution = GetString(20);
        if (ability.bPaperDependentDpi && Is(para.strArea, 27) && Is(para.strResolution, 20))
            para.strResolution = GetString(19);
    } else if (IsFamily(ability, {7, 8})) {
        if (!OfferedResolutions(ability, para.strSource, para.strColor, para.strArea).contains(para.strResolution))
            para.strResolution = GetString(19);
        if (!OfferedAreas(ability, para.strSource).contains(para.strArea))
            para.strArea = GetString(22);
    }
    // Family 3 asks the device for its flatbed; the others have no auto-detect.
    if (ability.nFamily == 3) {
        if (Is(para.strSource, 11) && ability.nFlatbedType == 0)
            para.strSource = GetString(12);
        if (Is(para.strArea, 129) && ability.nFlatbedType != 3)
            para.strArea = GetString(22);
        if (Is(para.strArea, 25))
            para.strArea = GetString(139);
    } else if (Is(para.strArea, 139)) {
        para.strArea = GetString(22);
    }
    if (!(ability.bA3 && ability.nFamily != 3 && ability.nFamily != 8))
        para.bLandscape = false;

    return para.strSource != before.strSource || para.strArea != before.strArea ||
           para.strResolution != before.strResolution || para.bLandscape != before.bLandscape;
}

void RestoreDefaultPreset(const TScannerAbility &ability, TPreSetPara &para)
{
    para.strResolution = GetString(19);
    ScannerDefaultThreshold(ability, para.nGamma, para.nThreshold);
    para.bLandscape = para.bSkipBlank = para.bHalftone = para.bFlipBack = false;
    struct TRow { int nName, nSource, nColor, nArea; bool bAutoAreaOnFamily3; };
    static const TRow kRows[] = {
        {5, 11, 14, 25, false}, {6, 12, 15, 22, true}, {8, 12, 15, 22, true}, {274, 12, 15, 22, true},
        {7, 12, 14, 22, false}, {9, 11, 15, 25, false}, {138, 12, 14, 139, false},
    };
    for (const TRow &row : kRows) {
        if (!Is(para.strName, row.nName))
            continue;
        para.strSource = GetString(row.nSource);
        para.strColor = GetString(row.nColor);
        para.strArea = GetString(row.nArea);
        if (ability.nFamily == 3 && row.bAutoAreaOnFamily3)
            para.strArea = GetString(139);
        if (row.nName == 274)
            para.bSkipBlank = true;
    }
}

bool LandscapeAllowed(const TScannerAbility &ability, const QString &strArea)
{
    return ability.bA3 && !Is(strArea, 25) && !Is(strArea, 27) && !Is(strArea, 28) && !Is(strArea, 129);
}

QList<TPreSetPara> g_PreSetParaList;

int FindPreSet(const QString &strName)
{
    for (int i = 0; i < g_PreSetParaList.size(); ++i)
        if (g_PreSetParaList[i].strName == strName)
            return i;
    return -1;
}
