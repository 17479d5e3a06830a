// kest-scan --capabilities: what every model of the scanner table offers
// (sources, resolutions per colour mode, scan areas in millimetres) and the
// supported scanners attached to USB, as tab-separated lines for programs
// such as the SANE backend.
#pragma once

#include <QString>

// Prints the lines on standard output.
void PrintCapabilities();

// The --help paragraph that describes the lines.
QString CapabilitiesHelp();
