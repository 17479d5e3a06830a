// Editing the page BMP files in place: a new size in the stored headers, and
// replacing a page by a new file.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include "bmpfile.h"

// PageBmp, its reader ReadBmp and BmpStride come from the page file code of
// the writers, so that saving and editing accept the same files.

// Gives the image a new size: stride, header width, height, image size and
// the file-size field (which holds the pixel-data size in these files);
// the pixel buffer is resized and zeroed.
void SetBmpSize(PageBmp &image, int nWidth, int nHeight);

// Opens strPath + strSuffix for the new page and writes headers and colour
// table; false (logged) when it cannot be created.
bool BeginBmp(const QString &strPath, const QString &strSuffix, const PageBmp &image, QFile &dst);

// Closes dst (whose rows the caller wrote) and moves it over strPath in one
// step, so the page is never missing; on any failure the new file is
// removed and the old page stays.
bool CommitBmp(QFile &dst, const QString &strPath);

// Closes and removes an unfinished new file.
void AbandonBmp(QFile &dst);

// BeginBmp, the image's own pixels, CommitBmp.
bool ReplaceBmp(const QString &strPath, const QString &strSuffix, const PageBmp &image);
