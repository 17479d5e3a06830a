// The debug log: lines appended to "scandeskLog.txt" in the data folder while
// the flag file "scandesk.conf" starts with "OpenDebug=true".
#pragma once

#include <QByteArray>
#include <QString>

// Appends one line when logging is on; level 0 writes nothing. Thread-safe.
void OutputString(const QString &strMsg, int nLevel = 1);

// Logs the bytes as lower-case hex pairs, each followed by a blank.
void OutputString_Hex(const QByteArray &bytes);

// Whether the flag file currently switches logging on (read on every call).
bool IsLogEnabled();
