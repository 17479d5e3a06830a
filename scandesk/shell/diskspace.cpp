/*
 * Decides whether the file system holding a folder has room for another page. FolderHasSpace
 * measures it with statfs and passes the block count and the bytes free to unprivileged users to
 * DiskSpaceSuffices, which applies the thresholds and logs the free size. A statfs failure lets
 * the page through.
 */
#include "diskspace.h"

#include <QFile>

#include <sys/statfs.h>

#include "logging.h"

namespace {
constexpr unsigned long long kMiB = 1ull << 20;
constexpr unsigned long long kGiB = 1ull << 30;
const QString kWho = QStringLiteral("HasEnoughDiskSpace");
} // namespace

bool DiskSpaceSuffices(unsigned long long nBlocks, unsigned long long nFreeBytes, float fNeedMB)
{
    if (nBlocks == 0)
        return true;
    if (nFreeBytes > kGiB) {
        OutputString(QStringLiteral("%1: available size is %2 GB.").arg(kWho).arg(double(nFreeBytes) / kGiB, 0, 'g'));
        return true;
    }
    if (nFreeBytes <= kMiB) {
        OutputString(QStringLiteral("No enough space left at disk, return false."));
        return false;
    }
    const double fFreeMB = double(nFreeBytes) / kMiB;
    OutputString(QStringLiteral("%1: available size is %2 MB.").arg(kWho).arg(fFreeMB, 0, 'g'));
    // Example: 5 MiB free and a need of 3 MB gives 5 > 6, which is false, so the page is refused;
    // a need of 2 MB passes.
    if (fFreeMB > 2.0 * fNeedMB)
        return true;
    OutputString(QStringLiteral("No enough space left at disk, return false."));
    return false;
}

bool FolderHasSpace(const QString &strFolder, float fNeedMB)
{
    // The folder the pages go to, not "/": it may be on another file system.
    struct statfs st;
    if (::statfs(QFile::encodeName(strFolder).constData(), &st) != 0) {
        OutputString(QStringLiteral("%1: statfs failed!\n").arg(kWho));
        return true;
    }
    // The product is taken in 64 bits, so a large file system cannot overflow it.
    return DiskSpaceSuffices(st.f_blocks, static_cast<unsigned long long>(st.f_bavail) * st.f_bsize, fNeedMB);
}
