// Whether the data folder's file system can take another page.
#pragma once

#include <QString>

// The rule on the free space of a file system: one that reports no blocks
// (a pseudo file system) and one with more than 1 GiB free always suffice;
// 1 MiB or less never does; otherwise the free MiB must exceed twice the need.
bool DiskSpaceSuffices(unsigned long long nBlocks, unsigned long long nFreeBytes, float fNeedMB);

// Applies the rule to the file system that holds strFolder. When it cannot
// be measured the page is allowed.
bool FolderHasSpace(const QString &strFolder, float fNeedMB);
