// Scan presets: the default list, what a scanner can do, the choices the
// settings dialog offers for it, and the rules that bring a stored preset
// back inside those abilities. Every text here is a UI text in its canonical
// (table) wording; no widgets.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "scantypes.h"

// What the chosen scanner can do, from the scanner table and the per-model
// option table.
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

// The six default presets in combo order (names UI texts 5-9, 138).
QList<TPreSetPara> DefaultPresets();

// The scanner's default gamma (x 10) and black-and-white threshold.
void ScannerDefaultThreshold(const TScannerAbility &ability, int &nGamma, int &nThreshold);

// Choices offered by the settings dialog; each a list of canonical UI texts.
QStringList OfferedSources(const TScannerAbility &ability);
QStringList OfferedColors();
QStringList OfferedResolutions(const TScannerAbility &ability, const QString &strSource,
                               const QString &strColor, const QString &strArea);
QStringList OfferedAreas(const TScannerAbility &ability, const QString &strSource);

// The text that stays selected: the previous one when offered, else the
// first of the fallbacks that is offered, else the list's first entry.
QString KeepOffered(const QStringList &offered, const QString &strPrevious, const QStringList &fallbacks);

// Brings a preset inside the scanner's abilities; true when anything changed.
bool CheckPreSet(const TScannerAbility &ability, TPreSetPara &para);

// "Restore defaults" for the preset shown in the settings dialog.
void RestoreDefaultPreset(const TScannerAbility &ability, TPreSetPara &para);

// Whether the landscape choice applies to an area on this scanner.
bool LandscapeAllowed(const TScannerAbility &ability, const QString &strArea);

// The presets in combo order; GUI thread only.
extern QList<TPreSetPara> g_PreSetParaList;
// Index of the named preset in g_PreSetParaList; -1 when absent.
int FindPreSet(const QString &strName);
