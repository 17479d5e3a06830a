// The per-user data folder that holds scans, the log and the configuration.
#pragma once

#include <QString>

// Chooses and creates the data folder, sets g_strDataPath and
// g_strOpenDebugTxt. Returns false when no private folder could be had; the
// home folder itself is never used as the data folder.
bool CreateDataPath();

// Creates the empty debug flag file when it does not exist yet.
void CreateLogFlagFile();

// An existing folder is trusted only when it is a real folder of the calling
// user that nobody else can write to.
bool IsPrivateFolder(const QString &strPath);
