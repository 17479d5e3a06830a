/*
 * Derives what each model offers as lists of UI texts. GetScannerAbility reads the scanner table
 * and then sets per-model flags from kModelOptions; the Offered functions turn an ability plus the
 * settings already chosen into lists, and FindUnoffered checks a preset against them in source,
 * area, resolution order. Texts are compared exactly against GetString, so every list and check
 * depends on the loaded UI texts.
 */
#include "scanoffers.h"

#include "scannertable.h"
#include "uitext.h"

namespace {
// Per-model options, matched by a part of the model name or by product id.
struct TModelOptionRow {
    const char *pszModelPart;   // null: match by product id
    unsigned short wPid;
    // Pointer to the bool member that a matching row sets to true.
    bool TScannerAbility::*pOption;
};

// A model may match several rows and gains every matching flag; rows only set flags, never clear
// them.
const TModelOptionRow kModelOptions[] = {
    {"MF-1030", 0, &TScannerAbility::bHalftone},
    {"MF-1020", 0, &TScannerAbility::bSkipBlank},
    {nullptr, 0x030c, &TScannerAbility::bSkipBlank},
    {"MF-1020", 0, &TScannerAbility::bNoBlankAt1200},
    {nullptr, 0x030c, &TScannerAbility::bLowDefaults},
    {"LX-450C", 0, &TScannerAbility::bPaperDependentDpi},
};
} // namespace

QStringList UiTexts(std::initializer_list<int> rows)
{
    QStringList texts;
    for (int n : rows)
        texts << GetString(n);
    return texts;
}

bool IsUiText(const QString &strText, int nRow)
{
    return strText == GetString(nRow);
}

bool IsFamilyOf(const TScannerAbility &ability, std::initializer_list<int> families)
{
    for (int n : families)
        if (ability.nFamily == n)
            return true;
    return false;
}

TScannerAbility GetScannerAbility(const QString &strModel, int nFlatbedType)
{
    TScannerAbility ability;
    ability.strModel = strModel;
    ability.nFlatbedType = nFlatbedType;
    TScannerInfo info;
    // Unknown model: the defaults remain, but strModel and nFlatbedType are still filled.
    if (!GetScannerInfo(strModel, info))
        return ability;
    ability.nFamily = info.nFamily;
    ability.nSourceCaps = info.nSourceCaps;
    ability.bA6 = info.bA6;
    ability.bA3 = info.bA3;
    for (const TModelOptionRow &row : kModelOptions) {
        // Name rows match any model containing the part as a substring; id rows compare the
        // table's product id.
        const bool bMatch = row.pszModelPart ? strModel.contains(QLatin1String(row.pszModelPart))
                                             : info.wPid == row.wPid;
        if (bMatch)
            ability.*row.pOption = true;
    }
    return ability;
}

QStringList OfferedSources(const TScannerAbility &ability)
{
    QStringList sources;
    switch (ability.nSourceCaps) {
    case 0: sources = UiTexts({11}); break;
    case 2: sources = UiTexts({141, 11, 12, 13}); break;
    case 3: sources = UiTexts({141, 11, 12, 38}); break;
    default: sources = UiTexts({141, 11, 12}); break;
    }
    // Row 141 stays only on family 3. Family 3 without a flatbed drops row 11 unless it is the
    // only entry; e.g. caps 2 with flatbed type 0 gives 141, 12, 13.
    if (ability.nFamily != 3)
        sources.removeAll(GetString(141));
    else if (ability.nFlatbedType == 0 && sources.size() > 1)
        sources.removeAll(GetString(11));
    return sources;
}

QStringList OfferedColors()
{
    return UiTexts({14, 15, 16});
}

QStringList OfferedResolutions(const TScannerAbility &ability, const QString &strSource, const QString &strColor,
                               const QString &strArea)
{
    const bool bFlatbed = IsUiText(strSource, 11);
    // Rows 17, 18, 19 are the base; families 7 and 8 replace it, the others extend it.
    QStringList dpis = UiTexts({17, 18, 19});
    if (IsFamilyOf(ability, {2, 6})) {
        dpis << GetString(128);
    } else if (IsFamilyOf(ability, {4, 5})) {
        if (!(ability.bPaperDependentDpi && IsUiText(strArea, 27)))
            dpis << GetString(20);
    } else if (ability.nFamily == 7) {
        dpis = bFlatbed ? UiTexts({17, 176, 19, 20, 21}) : UiTexts({176, 19, 20});
    } else if (ability.nFamily == 8) {
        dpis = UiTexts({18, 176, 19, 20});
    } else if (ability.nFamily == 3) {
        // Source 13 adds row 20 for colour 15 and 20, 21 for colour 16; other sources always add
        // 20, and 21 unless the colour is 14.
        if (IsUiText(strSource, 13)) {
            if (IsUiText(strColor, 15))
                dpis << GetString(20);
            else if (IsUiText(strColor, 16))
                dpis << UiTexts({20, 21});
        } else {
            dpis << GetString(20);
            if (!IsUiText(strColor, 14))
                dpis << GetString(21);
        }
    } else if (bFlatbed) {
        dpis << UiTexts({20, 21});
    } else if (IsUiText(strSource, 12) || IsUiText(strSource, 141)) {
        dpis << GetString(20);
    }
    return dpis;
}

QStringList OfferedAreas(const TScannerAbility &ability, const QString &strSource)
{
    const bool bFlatbed = IsUiText(strSource, 11);
    QStringList areas;
    // Row 139 leads the family 3 list; 129 joins only on a flatbed of type 3.
    if (ability.nFamily == 3) {
        areas = UiTexts({139});
        if (bFlatbed && ability.nFlatbedType == 3)
            areas << GetString(129);
        areas << UiTexts({22, 23, 29, 24, 26, 27, 28});
    } else if (ability.nFamily == 7) {
        areas = UiTexts({22, 23, 29, 24, 26});
        if (bFlatbed)
            areas << GetString(25);
        if (IsUiText(strSource, 12) || IsUiText(strSource, 13))
            areas << GetString(27);
    } else if (ability.nFamily == 8) {
        areas = UiTexts({129, 22, 23});
        if (bFlatbed) {
            areas << UiTexts({207, 24, 26, 27, 209, 210});
        } else {
            if (!IsUiText(strSource, 141))
                areas << UiTexts({29, 208});
            areas << UiTexts({178, 179, 177});
        }
    } else {
        // Here row 29 needs bA6 and 129 needs bA3; feeder sources other than 141 and 142 add 27
        // and 28.
        areas = UiTexts({22, 23});
        if (ability.bA6)
            areas << GetString(29);
        if (ability.bA3)
            areas << GetString(129);
        areas << GetString(24);
        if (bFlatbed)
            areas << UiTexts({25, 26});
        else {
            areas << GetString(26);
            if (!IsUiText(strSource, 141) && !IsUiText(strSource, 142))
                areas << UiTexts({27, 28});
        }
    }
    return areas;
}

TOfferMiss FindUnoffered(const TScannerAbility &ability, const TPreSetPara &para)
{
    TOfferMiss miss;
    const QStringList sources = OfferedSources(ability);
    // Lists are built from the preset's own source and area even when those are unoffered; only
    // the first miss is reported, and kind None with an empty list means everything fits.
    const QStringList areas = OfferedAreas(ability, para.strSource);
    const QStringList dpis = OfferedResolutions(ability, para.strSource, para.strColor, para.strArea);
    if (!sources.contains(para.strSource))
        miss = {OfferKind::Source, sources};
    else if (!areas.contains(para.strArea))
        miss = {OfferKind::Area, areas};
    else if (!dpis.contains(para.strResolution))
        miss = {OfferKind::Resolution, dpis};
    return miss;
}
