// The supported-scanner table: one row per model, with its USB identity, the
// protocol family that drives it and its capabilities.
#pragma once

#include <QString>
#include <QStringList>

struct TScannerInfo {
    char szModel[256];       // as the device reports it; case-sensitive key
    unsigned short wVid;
    unsigned short wPid;
    int nFamily;             // protocol family code 0..11
    unsigned char epIn;      // default bulk IN endpoint
    unsigned char epOut;     // default bulk OUT endpoint
    int nSourceCaps;         // 0 flatbed; 1 + feeder; 2 + two-sided feeder; 3 + manual duplex
    bool bA6;
    bool bA3;
};

extern const TScannerInfo g_ScannerInfo[];

bool isSuportScanner(const QString &strName);
bool isSuportScanner(unsigned short wVid, unsigned short wPid);
bool isSuportPushScan(unsigned short wVid, unsigned short wPid);
// Model name of the first row whose name occurs in strText; empty if none.
QString isSuportScanner_L(const QString &strText);
bool GetScannerInfo(const QString &strName, TScannerInfo &info);
QString GetScannerName(unsigned short wVid, unsigned short wPid);

// Models offered for manual network entry: every row except the USB-only ones.
QStringList GetManualEntryModels();
