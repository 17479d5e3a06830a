// One resident instance per user: finding it and naming our own process.
#pragma once

// Pid of another running instance of the same user, or -1.
int GetPerPID();

// Owner (uid) of a process, or -1 when it cannot be found.
int GetUidByPid(int nPid);

// Privilege-drop hook: nothing to drop; returns 0.
int drop_root_privileges();

// Gives this process the name the guard of a later start looks for.
void SetOwnProcessName();
