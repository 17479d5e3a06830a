// TIFF output through libtiff: one directory per page, uncompressed for BMP
// pages (the layout other programs read by default) or compressed without
// loss when asked, and JPEG-compressed for JPEG pages.
#pragma once

#include <QList>
#include <QString>

#include <atomic>
#include <functional>

#include "scantypes.h"

// How bitmap pages are stored: as they are, or compressed in a way every
// TIFF reader opens: CCITT Group 4 for 1-bit pages, Deflate or LZW for grey
// and colour pages.
enum class TiffCompression { None, Deflate, Lzw };

// The --tiff-compression word of each kind ("none", "deflate", "lzw"); false
// for another word.
bool TiffCompressionOf(const QString &strWord, TiffCompression &compression);

// Writes the pages in order into one TIFF at strTarget; with more than one
// page each directory carries SubfileType page and PageNumber (index, count).
// onPage(k) is called after page k was added; a set cancel flag stops between
// pages. False on any read or write failure.
bool SaveAllToTiff(const QList<TImageInfo> &pages, const QString &strTarget,
                   const std::function<void(int)> &onPage = {},
                   const std::atomic<bool> *pCancel = nullptr,
                   TiffCompression compression = TiffCompression::None);

// One page as a single-directory TIFF.
bool SaveAsTiff(const TImageInfo &page, const QString &strTarget,
                TiffCompression compression = TiffCompression::None);
