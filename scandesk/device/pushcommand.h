// The command a scanner offers when its scan button is pressed, and its
// translation into the preset and file type of the scan it asks for.
#pragma once

#include <QString>

#include "scantypes.h"

// Bytes asked for per read, and the least a command must have to be taken.
enum { PUSH_COMMAND_READ = 10, PUSH_COMMAND_MIN = 8 };

struct TPushJob {
    TPreSetPara preset;     // UI texts; bMerge: one file for the whole job
    QString strFileType;    // UI text of the file type the device asked for
};

// Translates `nLen` bytes read from a scanner of family `nFamily` with USB
// product id `wPid`. Fields the command leaves alone (the merge flag for the
// single-page types, the family-11 flip-back) keep their value in `previous`.
// Returns false, after logging why, for a command that must be dropped; `job`
// is then untouched, so a dropped command changes nothing.
bool TranslatePushCommand(const unsigned char *pCmd, int nLen, int nFamily, unsigned short wPid,
                          const TPreSetPara &previous, TPushJob &job);
