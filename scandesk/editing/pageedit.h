// Editing operations on one page BMP file. Each checks the file's headers
// before it reads a pixel, writes the new page beside the old one and moves
// it over the old name in one step; on failure the page stays as it was.
// Rectangles are image pixels, origin top left.
#pragma once

#include <QString>

#include <atomic>

// Keeps the part of the page inside the rectangle, clamped at the right and
// bottom edges. *pWidth and *pHeight receive the new size. False for a
// rectangle that starts outside the page or is empty.
bool CropBmp(const QString &strPath, int nLeft, int nTop, int nWidth, int nHeight, int *pNewWidth, int *pNewHeight);

// Turns the page by dDegree (clockwise on screen for positive angles) about
// its centre on a canvas of the same size; uncovered areas become white.
bool StraightenBmp(const QString &strPath, double dDegree);

enum RotateType {
    Rotate_CounterClockwise90 = 1,
    Rotate_Clockwise90 = 2,
    Rotate_180 = 3,
};

// Rotates the page; when pCancel becomes set the work stops, the partial new
// file is removed and the result is false.
bool RotateBmp(const QString &strPath, int nRotateType, const std::atomic<bool> *pCancel = nullptr);

enum WipeType {
    Wipe_Border = 0,    // everything outside the rectangle becomes white
    Wipe_Content = 1,   // the rectangle becomes white
};

// The backup taken before a page's first wipe: every ".bmp" of the path
// replaced by "_origin.bmp".
QString WipeBackupPath(const QString &strPath);

// Wipes to white in place, after making the backup when there is none; no
// wipe without a backup. Whole bytes are wiped, so 1-bit pages wipe in steps
// of 8 pixels.
bool WipeBmp(const QString &strPath, int nWipeType, int nLeft, int nTop, int nWidth, int nHeight);

// Moves the wipe backup over the page; false when there is none.
bool RestoreBmp(const QString &strPath);
