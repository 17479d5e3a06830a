// One resident instance per user: finding it and naming our own process.
#pragma once

// Pid of another running instance of the same user, or -1, in which case this
// process has become the instance that later starts find. Instances meet
// through a lock file in the user's runtime folder (XDG_RUNTIME_DIR), so a
// test that gives its processes a runtime folder of their own never meets the
// user's instance.
int GetPerPID();

// Owner (uid) of a process, or -1 when it cannot be found.
int GetUidByPid(int nPid);

// Privilege-drop hook: nothing to drop; returns 0.
int drop_root_privileges();

// Gives this process the name users see in the process list.
void SetOwnProcessName();
