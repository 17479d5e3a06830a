// Process-wide state and small shared helpers of the scanning application.
#pragma once

#include <QString>

#include <atomic>

extern QString g_strFolderName;     // base of the data folder
extern QString g_strProcessName;    // name the instance guard looks for
extern QString g_strTitle;          // window and message-box title
extern QString g_strIconName;       // application icon resource
extern QString g_strDataPath;       // data folder in use
extern QString g_strOpenDebugTxt;   // debug flag file
extern QString g_strUserName;
extern QString g_strHostName;
extern QString g_strCurPrinterNm;   // scanner of the current or last job
extern bool g_bShowMainWindow;
extern bool g_bSDKWeb;              // embedded mode
extern QString g_strSavePathSDKWeb;
// A push-scan save is in progress: the push-scan monitor drops commands meanwhile.
extern std::atomic<bool> g_bPushScanSaving;

QString GetWindowTitle();

// Millimetre size of a paper named by its UI text; A4 for unknown names.
void GetPaperSize(const QString &strName, int &nWidth, int &nHeight);

// Dots per inch of a resolution UI text; 300 for unknown texts.
int GetResolution(const QString &strText);

// Blocks the calling thread without processing events.
void Sleep(int ms);

bool IsIpAddress(const QString &strText);
bool IsIpv6Address(const QString &strText);

// Address expressions shared by the address tests and the entry validators.
extern const char *const kIpv4Pattern;
extern const char *const kIpv6Pattern;

bool RemoveFile(const QString &strPath);

// Clears a buffer before it is released.
void memset0(void *pBuffer, int nIgnored, unsigned long nLength);
