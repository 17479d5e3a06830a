// What each model offers: its document sources, colour modes, resolutions
// and scan areas, from the scanner table and the per-model option table.
// The window's settings dialog and preset check, kest-scan's option check
// and --capabilities (and through it the SANE backend) all ask these
// functions, so a model offers the same everywhere. No widgets: callable
// from any thread once the UI texts are loaded.
#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>

#include "scantypes.h"

// What the chosen scanner can do.
struct TScannerAbility {
    QString strModel;
    int nFamily = 1;
    int nSourceCaps = 1;     // 0 flatbed; 1 + feeder; 2 + two-sided feeder; 3 + manual duplex
    bool bA6 = false;
    bool bA3 = false;
    int nFlatbedType = 0;    // family 3 only: 0 none, 3 an A3 flatbed (asked from the device)
    // Per-model options.
    bool bHalftone = false;          // offers the halftone choice
    bool bSkipBlank = false;         // offers blank-page removal
    bool bNoBlankAt1200 = false;     // no blank-page removal at 1200 dpi
    bool bLowDefaults = false;       // defaults gamma 1.0 and threshold 170
    bool bPaperDependentDpi = false; // no 600 dpi with Legal
};

// Abilities of a model; a model missing from the table counts as family 1
// with a one-sided feeder and neither A6 nor A3.
TScannerAbility GetScannerAbility(const QString &strModel, int nFlatbedType = 0);

// Choices offered for a scan; each a list of canonical UI texts.
QStringList OfferedSources(const TScannerAbility &ability);
QStringList OfferedColors();
QStringList OfferedResolutions(const TScannerAbility &ability, const QString &strSource,
                               const QString &strColor, const QString &strArea);
QStringList OfferedAreas(const TScannerAbility &ability, const QString &strSource);

// The first setting of a job the scanner does not offer, checked in the
// order source, area, resolution (each list depends on the ones before).
enum class OfferKind { None, Source, Area, Resolution };
struct TOfferMiss {
    OfferKind kind = OfferKind::None;
    QStringList offered;     // what the scanner offers in its place (UI texts)
};
TOfferMiss FindUnoffered(const TScannerAbility &ability, const TPreSetPara &para);
inline bool IsOffered(const TScannerAbility &ability, const TPreSetPara &para)
{
    return FindUnoffered(ability, para).kind == OfferKind::None;
}

// The UI texts of the given table rows, and whether a text is that row's.
QStringList UiTexts(std::initializer_list<int> rows);
bool IsUiText(const QString &strText, int nRow);
bool IsFamilyOf(const TScannerAbility &ability, std::initializer_list<int> families);
