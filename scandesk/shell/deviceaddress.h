// A scanner's network address as users type it: ADDRESS, ADDRESS:PORT or
// [IPv6]:PORT (a bare IPv6 address has no port). The port is for devices,
// such as simulators, that listen away from the standard ports.
#pragma once

#include <QString>

// Splits strText into host and port (0 when none is given). False when the
// text is empty, the brackets are broken or the port is not 1-65535.
bool SplitDeviceAddress(const QString &strText, QString &strHost, quint16 &nPort);
