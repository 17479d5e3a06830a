// What the user reads: UI texts in the user's language. The UI text table
// stays the single source (its canonical Chinese texts are what presets and
// "Config.dat" store and compare); an English translation of it is loaded
// through Qt's translation system for every locale that is not Chinese.
// Combos show translated texts and keep the canonical text as item data.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

class QComboBox;

// Installs the English translation unless the locale is Chinese (removing
// any translation installed before); true when one is in force.
bool InstallUiTranslation(const QLocale &locale);

// Row n of the UI text table as the user reads it.
QString UiText(int n);

// Texts of the window that the numbered table lacks, kept in Chinese and
// translated like the table's rows.
enum class UiExtra {
    NoScannerYet,       // the scanner combo before any choice
    NothingFound,       // a network search that found no scanner
    PictureSizeItem,    // the crop ratio of the picture itself: "%1 * %2(...)"
    TiffCompression,    // the save dialog's caption of the TIFF compression choice
    TiffUncompressed,   // its items, in TiffCompression's order
    TiffDeflate,
    TiffLzw,
    TiffBitonalNote,    // its tool tip: how black-and-white pages are stored
};
QString UiExtraText(UiExtra text);
// The canonical (Chinese) wording of an extra text.
const char *UiExtraSource(UiExtra text);
// A canonical text as the user reads it (unknown texts come back as given).
QString UiDisplay(const QString &strCanonical);

// Combo items: translated text shown, canonical text kept.
void SetCanonicalItems(QComboBox *pCombo, const QStringList &canonical);
QString CanonicalText(const QComboBox *pCombo, int nIndex = -1);   // -1: current item
// Selects the item holding strCanonical; false (selection kept) when none.
bool SelectCanonical(QComboBox *pCombo, const QString &strCanonical);
