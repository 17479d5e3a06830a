// The saves that run without the save dialog: after a scan started on the
// device panel (push scan) and in embedded mode, where the command line names
// the file. The window and kest-scan hand the result to SaveBatch::Start.
#pragma once

#include <QList>
#include <QString>

#include "savebatch.h"
#include "scantypes.h"

// Pages of a push-scan job in save order. For a manual-duplex job the first
// half are fronts and the second half backs in reverse order; they are
// interleaved front 1, back 1, front 2, back 2, ...
QList<TImageInfo> PushScanSaveOrder(const QList<TImageInfo> &pages, bool bManualDuplex);

// The save of a push-scan job: the dialog's folder and boxes, the file type
// the device sent, the push preset's merge flag, OCR in Chinese and English,
// the first page's name as file name.
SaveChoice PushScanSaveChoice(const QString &strFolder, const QString &strFileType, bool bOpenFolder,
                              bool bDeleteAfter, bool bMerge, const QList<TImageInfo> &orderedPages);

// The save of embedded mode from the command line's save path: its folder,
// its suffix as format (PDF and OFD merge all pages), its base name. False
// when the path names no usable folder, name or format.
bool EmbeddedSaveChoice(const QString &strSavePath, SaveChoice &choice);
