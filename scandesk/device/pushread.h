// Reading push commands: one short read from each attached scanner that
// offers them, the device opened only for that read.
#pragma once

#include <QString>

#include <functional>

// Gets the model name and the bytes read (nLen > 0) of each command found.
using PushCommandVisit = std::function<void(const QString &strModel, const unsigned char *pCmd, int nLen)>;

// One pass over the attached scanners whose family polls for push commands.
void ReadPushCommands(const PushCommandVisit &visit);
