// kest-scan's streaming mode: each page side, as soon as it is converted,
// written as one header line and its raw rows on a file descriptor, for a
// reader such as the SANE backend that cannot wait for the whole job.
#pragma once

#include <QString>

// Writes the page in the stream format and removes its BMP. strColor is the
// job's colour text (colour: 3 channels of 8 bits; grey: 1 of 8; black and
// white or halftone: 1 bit per pixel, 1 for black). False when the page
// cannot be read or the reader has gone away (errno EPIPE).
bool StreamPage(int nFd, const QString &strBmp, const QString &strColor, int nDpi);

// The --help paragraph that describes the stream.
QString StreamFormatHelp();
