// The pages of a kest-scan job edited and saved: the edits of the command
// line on each page, then the page files moved into the output folder, or
// written through the window's save batch in the format asked for.
#pragma once

#include <QList>
#include <QString>

#include "kestscan_options.h"
#include "scantypes.h"

// The --format word of a save format's UI text (the file type a push
// command asks for); empty for a text no word names.
QString FormatWordOf(const QString &strFormatText);

// Edits and saves the pages (in page order); strWork is the job's private
// folder. nWritten counts the files written; false with a one-line reason
// in strError when a page could not be edited or saved (the files written
// until then stay).
bool SaveKestScanPages(const KestScanOptions &options, QList<TImageInfo> pages, const QString &strWork, int &nWritten,
                       QString &strError);
