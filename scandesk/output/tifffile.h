// TIFF output through libtiff: one directory per page, uncompressed for BMP
// pages and JPEG-compressed for JPEG pages.
#pragma once

#include <QList>
#include <QString>

#include <atomic>
#include <functional>

#include "scantypes.h"

// Writes the pages in order into one TIFF at strTarget; with more than one
// page each directory carries SubfileType page and PageNumber (index, count).
// onPage(k) is called after page k was added; a set cancel flag stops between
// pages. False on any read or write failure.
bool SaveAllToTiff(const QList<TImageInfo> &pages, const QString &strTarget,
                   const std::function<void(int)> &onPage = {},
                   const std::atomic<bool> *pCancel = nullptr);

// One page as a single-directory TIFF.
bool SaveAsTiff(const TImageInfo &page, const QString &strTarget);
