// "Config.dat": the presets, the scanner history and the save dialog's
// choices kept between runs, in Qt's binary stream format (5.15, big-endian).
// No widgets: the top pane fills and applies a TConfigData.
#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

#include "scantypes.h"

// Format version stored first; any other value makes the file foreign.
extern const int g_nConfigVer;

// A (first, second) text pair: (name, address) of a scanner row, or
// (display name, folder path) of a save folder.
using TTextPair = QPair<QString, QString>;

struct TConfigData {
    QString strScanner;                 // current scanner name and address
    QString strScannerAddr;
    QList<TTextPair> scannerRows;       // the scanner dialog's table
    QString strPreSet;                  // current preset name
    QList<TPreSetPara> presets;         // without the push-scan-only merge flag
    QDate date;                         // day of writing
    int nFileIndex = 1;
    int nFolderCount = 0;               // entries of the save dialog's folder combo (without "other...")
    int nFolderIndex = 0;
    QList<TTextPair> folders;           // at most kMaxStoredFolders
    int nFormatIndex = 0;
    bool bSelectAll = false;
    bool bMerge = false;
    bool bOpenFolder = false;
    bool bDeleteAfterSave = false;
    // The save dialog's TIFF compression (TiffCompression's order: 0 none,
    // 1 Deflate, 2 LZW), stored after the fields above: a file without it
    // reads as 0, and readers of the older layout stop before it.
    int nTiffCompression = 0;
};

enum {
    kMaxStoredFolders = 5,
    // Bounds on what a file may hold; anything larger is taken as damage.
    kMaxScannerRows = 1000,
    kMaxPresets = 200,
    kMaxConfigTextChars = 4096,
    kMaxConfigFileBytes = 4 * 1024 * 1024,
    kMaxTiffCompression = 2,
};

// Reads the file; false when it is missing, foreign, damaged or exceeds the
// bounds above (the caller then uses the defaults). Nothing is kept from a
// file that fails.
bool ReadConfigFile(const QString &strPath, TConfigData &data);

// Replaces the file in one step (written beside it, then renamed over it),
// so an interrupted write leaves the old file whole.
bool WriteConfigFile(const QString &strPath, const TConfigData &data);

// Truncates the file to zero length (the next start uses the defaults).
void ResetConfigFile(const QString &strPath);
