// Scan presets: the default list, the scanner defaults and the rules that
// bring a stored preset back inside what the scanner offers (scanoffers.h). Every text here is a UI text in its canonical
// (table) wording; no widgets.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "scanoffers.h"
#include "scantypes.h"

// The six default presets in combo order (names UI texts 5-9, 138).
QList<TPreSetPara> DefaultPresets();

// The scanner's default gamma (x 10) and black-and-white threshold.
void ScannerDefaultThreshold(const TScannerAbility &ability, int &nGamma, int &nThreshold);

// The text that stays selected: the previous one when offered, else the
// first of the fallbacks that is offered, else the list's first entry.
QString KeepOffered(const QStringList &offered, const QString &strPrevious, const QStringList &fallbacks);

// Brings a preset inside the scanner's abilities; true when anything changed.
bool CheckPreSet(const TScannerAbility &ability, TPreSetPara &para);

// "Restore defaults" for the preset shown in the settings dialog.
void RestoreDefaultPreset(const TScannerAbility &ability, TPreSetPara &para);

// Whether the landscape choice applies to an area on this scanner.
bool LandscapeAllowed(const TScannerAbility &ability, const QString &strArea);

// The presets this package brings whose names say what they are for (all
// of the defaults but the custom one).
bool IsBuiltInPreset(const QString &strName);
// Whether two presets scan alike (names and the push-only merge flag aside).
bool SameSettings(const TPreSetPara &a, const TPreSetPara &b);

// The presets in combo order; GUI thread only.
extern QList<TPreSetPara> g_PreSetParaList;
// Index of the named preset in g_PreSetParaList; -1 when absent.
int FindPreSet(const QString &strName);
