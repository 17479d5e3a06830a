// Wiping part of a page to white in place, and restoring the page from the
// backup taken before its first wipe.
#include "pageedit.h"

#include "pagebmp.h"
#include "logging.h"

#include <QFile>

#include <cstdio>
#include <cstring>

namespace {
// Copies the page to its backup unless one exists; a partial copy is removed.
bool EnsureBackup(const QString &strPath)
{
    const QString strBackup = WipeBackupPath(strPath);
    // An existing backup is kept, so it holds the page as it was before its first wipe, and later
    // wipes never overwrite it.
    if (QFile::exists(strBackup))
        return true;
    if (QFile::copy(strPath, strBackup))
        return true;
    // The copy does not overwrite an existing file, so a partial copy is removed; otherwise the
    // next call would take it as a valid backup.
    QFile::remove(strBackup);
    OutputString(QStringLiteral("copy backup false"));
    return false;
}
} // namespace

QString WipeBackupPath(const QString &strPath)
{
    // Every ".bmp" in the path is replaced, so "scan.bmp" gives "scan_origin.bmp".
    return QString(strPath).replace(QStringLiteral(".bmp"), QStringLiteral("_origin.bmp"));
}

bool WipeBmp(const QString &strPath, int nWipeType, int nLeft, int nTop, int nWidth, int nHeight)
{
    PageBmp image;
    if (!ReadBmp(strPath, image))
        return false;
    if ((nWipeType != Wipe_Border && nWipeType != Wipe_Content) || nLeft < 0 || nTop < 0 ||
        nLeft >= image.nWidth || nTop >= image.nHeight || nWidth <= 0 || nHeight <= 0)
        return false;
    if (nWidth > image.nWidth - nLeft)
        nWidth = image.nWidth - nLeft;
    if (nHeight > image.nHeight - nTop)
        nHeight = image.nHeight - nTop;
    // Rows are stored bottom-up. For a page 100 high, top 10 and height 20 give nBottom 70, which
    // covers stored rows 70 to 89, the image rows 29 down to 10.
    const int nBottom = image.nHeight - nHeight - nTop;   // stored rows below the rectangle

    // Byte measures; 1-bit pages keep every byte the rectangle touches.
    int nLeftBytes, nInnerBytes;
    if (image.nBits == 1) {
        // Example: on a 1-bit page, left 10 and width 5 give 2 left bytes and 1 inner byte.
        nLeftBytes = (nLeft + 7) / 8;
        nInnerBytes = (nWidth + 7) / 8;
    } else {
        nLeftBytes = nLeft * (image.nBits / 8);
        nInnerBytes = nWidth * (image.nBits / 8);
    }
    const int nStride = image.nStride;
    // Keeps the inner span inside the stride, so no memset runs past the end of the row.
    nInnerBytes = qMin(nInnerBytes, nStride - nLeftBytes);

    // The backup is taken after the checks but before any pixel changes, so a failed write still
    // leaves the page recoverable.
    if (!EnsureBackup(strPath))
        return false;

    for (int i = 0; i < image.nHeight; ++i) {
        char *pRow = image.pixels.data() + static_cast<qsizetype>(i) * nStride;
        const bool bInside = i >= nBottom && i < nBottom + nHeight;
        if (nWipeType == Wipe_Content) {
            if (bInside)
                std::memset(pRow + nLeftBytes, 0xFF, static_cast<size_t>(nInnerBytes));
        } else if (!bInside) {
            // Border mode whitens whole rows outside the rectangle. Inside it, it whitens the
            // bytes on either side of the rectangle, including the row's padding.
            std::memset(pRow, 0xFF, static_cast<size_t>(nStride));
        } else {
            std::memset(pRow, 0xFF, static_cast<size_t>(nLeftBytes));
            std::memset(pRow + nLeftBytes + nInnerBytes, 0xFF, static_cast<size_t>(nStride - nLeftBytes - nInnerBytes));
        }
    }

    QFile file(strPath);
    if (!file.open(QIODevice::ReadWrite)) {
        OutputString(QStringLiteral("srcFile.open false"));
        return false;
    }
    // Only the pixel array is written back, at its offset after the header and colour table; the
    // size is unchanged, so the header stays valid.
    if (!file.seek(BMP_HEADER_SIZE + image.colorTable.size()) ||
        file.write(image.pixels) != image.pixels.size() || !file.flush()) {
        OutputString(QStringLiteral("write false"));
        return false;
    }
    return true;
}

bool RestoreBmp(const QString &strPath)
{
    const QString strBackup = WipeBackupPath(strPath);
    if (!QFile::exists(strBackup))
        return false;
    // One step, so that the page is never missing.
    if (std::rename(QFile::encodeName(strBackup).constData(), QFile::encodeName(strPath).constData()) != 0) {
        OutputString(QStringLiteral("RemoveFile(strSrcFileName) false."));
        return false;
    }
    return true;
}
